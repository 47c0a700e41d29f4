// The keyboard window's input selection: the channel popup forces the first
// input destination's channel, the port popup gives its thru a port (and a
// channel that port carries), and a click picks one of the two by where it
// lands.
#include "windows/input_select.h"

#include <gtest/gtest.h>

#include "core/note_names.h"
#include "core/standin_app.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/popup_menus.h"

namespace {

class InputSelect : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(0, 0, 800, 600, "Kestel");
    SetStandInFrameWindow(frame_);
    TbPortCurrentSet(TbPortCreateForWindow(frame_, nullptr, 0));
    savedOptions_ = gNoteNameOptions;
    gNoteNameOptions = kNoteNameStandardPopups;  // popups a test can answer
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 16), noErr);
    queue_.thru.forcedChannel = kThruChannelKept;
    gMidiInputList = &queue_;
    // Two listed ports: the second carries channels 5 to 8 only.
    const Handle table = TbHandleNewZeroed(kPortTableCapacity * int32_t(sizeof(MidiPort)));
    ASSERT_NE(table, 0u);
    InitPortTableEntries(table, 0);
    MakePortEntry(table, 0, "Synth A", 0, 0xFFFF, 0);
    MakePortEntry(table, 1, "Synth B", 0, 0x00F0, 1);
    gMidiPorts = table;
    gMidiPortCount = uint8_t(kPortTableCapacity);
    gListedPortCount = 2;
    gDestinationPopupMask = kPopupMidiPorts | kPopupClosedPorts;
  }
  void TearDown() override {
    gMidiInputList = nullptr;
    TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gListedPortCount = 0;
    gDestinationPopupMask = 0;
    gNoteNameOptions = savedOptions_;
    SetStandInFrameWindow(0);
    WinTest::TearDown();
  }

  HWND frame_ = 0;
  uint8_t savedOptions_ = 0;
  InputRingSlot slots_[16] = {};
  MidiInputQueue queue_ = {};
};

TEST_F(InputSelect, TheChannelPopupForcesTheChannelAndTurnsThruOn) {
  WinMenuAnswerNextPopup(10);
  ChooseInputChannel();
  EXPECT_EQ(queue_.thru.forcedChannel, 9);
  EXPECT_TRUE(queue_.inputFlags & kInputThruOn);
}

TEST_F(InputSelect, ThePortPopupGivesTheThruAPortAndAChannelItCarries) {
  queue_.thru.forcedChannel = 2;
  WinMenuAnswerNextPopup(2);  // "Synth B"
  EditInputThru();
  EXPECT_EQ(queue_.thru.port, 1);
  EXPECT_EQ(queue_.thru.send, SendShortToPortIndex);
  EXPECT_EQ(queue_.thru.forcedChannel, 4);  // channel 3 is not on the port: its first channel, 5
  EXPECT_TRUE(queue_.inputFlags & kInputThruOn);
}

TEST_F(InputSelect, AClickChoosesByItsHalfOfTheArea) {
  const Rect area = {100, 200, 120, 300};  // top, left, bottom, right
  struct Case {
    Point where;
    uint8_t channel;  // forced afterwards
    bool thruPort;    // the port popup ran
  };
  const Case cases[] = {
      {{110, 210}, 0, false},
      {{110, 290}, kThruChannelKept, true},
      {{90, 210}, kThruChannelKept, false},  // outside: nothing
  };
  for (const Case& c : cases) {
    queue_.thru.send = nullptr;
    queue_.thru.forcedChannel = kThruChannelKept;
    WinMenuAnswerNextPopup(1);
    ClickInputSelect(c.where, area);
    EXPECT_EQ(queue_.thru.forcedChannel, c.channel) << c.where.h;
    EXPECT_EQ(queue_.thru.send != nullptr, c.thruPort) << c.where.h;
    WinMenuAnswerNextPopup(0);  // an answer no popup took is given up
  }
}

}  // namespace
