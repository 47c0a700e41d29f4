// Choosing a program-name list from its popup: the lists of the current
// destination (only its channel's when asked, with "--" for none when
// asked), a list chosen for an output kept in it, bound to the destination
// and its bank select sent on the output's channel.
#include "ui/program_list_popups.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi/clock/midi_packet.h"
#include "midi/files/program_names.h"
#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/program_name_lists.h"
#include "model/audio_hooks.h"
#include "platform/win/manager/menu.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/popup_window_fixture.h"

namespace {

constexpr uint8_t kPort = 3, kChannel = 4;

std::vector<std::vector<uint8_t>> gSent;
void RecordPacket(const MidiPacket* packet, uint8_t port) {
  gSent.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}

class ProgramListPopups : public PopupWindowTest {
 protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    gNoteNameOptions = kNoteNameStandardPopups;
    savedEngine_ = gAudioEngine;
    gAudioEngine.DeliverToRewireChannel = RecordPacket;
    gSent.clear();
  }
  void TearDown() override {
    gAudioEngine = savedEngine_;
    FreeProgramNameList(&gProgramNameList, true);
    PopupWindowTest::TearDown();
  }
  // A list of the destination's port with the channels of the mask.
  static int32_t AddList(uint8_t port, uint16_t mask, const char* name, uint16_t bank) {
    gProgramDestinationType = kDeviceTypeRewire;
    gProgramDestinationPort = port;
    int32_t index = -1;
    EXPECT_FALSE(AddProgramNameEntry(mask, &index, P(name).data()));
    EXPECT_EQ(SetStandardBankSelect(index, bank), noErr);
    return index;
  }

  AudioEngineHooks savedEngine_{};
};

TEST_F(ProgramListPopups, TheDestinationsListsAreOfferedAndAnOutputKeepsTheOneChosen) {
  const int32_t every = AddList(kPort, 0xFFFF, "Every channel", 1);
  const int32_t first = AddList(kPort, 0x0001, "Channel one", 131);
  AddList(kPort + 1, 0xFFFF, "Elsewhere", 2);
  ProgramEntries(gProgramNameList)[first].bound = 0;
  gProgramDestinationPort = kPort;
  gProgramChannel = kChannel;

  // Only this channel's: "--", then the list of every channel.
  bool changed = false;
  WinMenuAnswerNextPopup(2);
  EXPECT_EQ(RunProgramListPopup(0, true, true, &changed), every);
  EXPECT_TRUE(changed);
  WinMenuAnswerNextPopup(1);
  EXPECT_EQ(RunProgramListPopup(0, true, true, &changed), -1);
  EXPECT_TRUE(changed);
  WinMenuAnswerNextPopup(3);  // past the items: nothing chosen
  EXPECT_EQ(RunProgramListPopup(0, true, true, &changed), -1);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(gSent.empty());

  OutputChannel output{};
  output.slotType[0] = kDeviceTypeRewire;
  output.slotPort[0] = kPort;
  output.slotChannel[0] = kChannel;
  WinMenuAnswerNextPopup(2);
  AssignProgramListToOutput(&output);
  const ProgramNameEntry& chosen = ProgramEntries(gProgramNameList)[first];
  EXPECT_EQ(output.programListId, chosen.listId);
  EXPECT_EQ(chosen.bound, 1);
  EXPECT_EQ(chosen.port, kPort);
  const std::vector<std::vector<uint8_t>> expected = {{kPort, 0xB4, 0, 1}, {kPort, 0xB4, 32, 3}};
  EXPECT_EQ(gSent, expected);
}

}  // namespace
