// The remote control's output fader commands on outputs that play through a
// MIDI port: the new level or pan reaches the port as the output's volume
// controller or controller 10 on the output's channel, through the loopback
// port the outputs play on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/wiring.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "platform/midi.h"
#include "tests/model/track_song_fixture.h"
#include "windows/mixer_values.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr char kLoop1[] = "Kestel Loopback 1";
constexpr uint8_t kKnob = 20;
constexpr int32_t kMiddle = 64;

class RemoteOutputs : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    MakeSong(3);
    MidiLoopbackSetPresent(0, true);
    MidiDevicesPoll();
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    CountMidiDevices();
    ASSERT_EQ(OpenMidiOutputs(), 0);
    ReconcilePortTable(false);
    for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
      if (port->hash == 0) break;
      if (port->hash == HashDeviceName(kLoop1, false)) port_ = i;
    }
    ASSERT_GE(port_, 0);
    // Three MIDI outputs on channels 3, 6 and 10, an aux bus and the master.
    MakeOutputs(3, 1);
    for (int32_t i = 0; i < 3; ++i) InitOutputRecord(&gOutputs[i], kChannels[i], kDeviceTypeMidiPort, port_, nullptr, 0);
    for (int32_t i = 0; i < 3; ++i) {
      gCurrentOutputIndex = i;
      StoreStripLevel(kMiddle, true);
      if (uint8_t* pan = GetStripPanAddress(true)) *pan = kMiddle;
    }
    gCurrentOutputIndex = 0;
    SetMasterVolume(127, false);
    gMixerPage = 0;
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    InputEvent stale = {};
    while (TakeRemoteCommandRecord(&stale)) {
    }
    MidiLoopbackClearSent(0);
  }
  void TearDown() override {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    SetMasterVolume(127, false);
    CloseMidiDevices();
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gMidiPortCount = 0;
    gListedPortCount = 0;
    MidiDevicesPoll();
    for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(&gOutputs[i]);
    TrackSong::TearDown();
  }
  // One entry on controller kKnob for the command and output; the knob
  // turned to `value` and the command run.
  static void Turn(uint16_t command, int32_t output, bool relative, uint8_t value) {
    gGlobalRemoteList.clear();
    ASSERT_EQ(AddRemoteControlEntry(0xB0, kKnob, kRemoteAnyData, command, output << kRemoteArgumentNumberShift,
                                    kRemoteListGlobal),
              noErr);
    uint8_t* entry = gGlobalRemoteList.data();
    if (relative) entry[kRemoteFlagsAt] |= kRemoteRelativeInput;
    for (size_t at : {kRemoteInLowAt, kRemoteInHighAt, kRemoteOutLowAt, kRemoteOutHighAt}) SetRemoteField32(entry, at, 0);
    SetDefaultRemoteRanges(entry);
    InputEvent event = {};
    event.status = 0xB0;
    event.data1 = kKnob;
    event.data2 = value;
    ASSERT_EQ(MatchRemoteControl(nullptr, &event), 0);
    RunRemoteCommands();
  }
  static Bytes Received() {
    if (!MidiLoopbackWaitSent(0, 1, 5000)) return {};
    MidiLoopbackMessage message;
    Bytes last;
    while (MidiLoopbackNextSent(0, &message)) last = message.bytes;
    return last;
  }
  static constexpr int32_t kChannels[3] = {2, 5, 9};
  int32_t port_ = -1;
};

TEST_F(RemoteOutputs, FaderCommandsReachAMidiPortOutputAsItsControllers) {
  struct Case {
    const char* what;
    uint16_t command;
    int32_t output;
    bool relative;
    uint8_t value;
    Bytes sent;
  };
  // A relative input above 64 counts down: 67 is -3.
  const Case cases[] = {
      {"Output Vol. 100 on output 2", kRcOutputVolume, 1, false, 100, {0xB5, 7, 100}},
      {"Output Pan 10 on output 3", kRcOutputPan, 2, false, 10, {0xB9, 10, 10}},
      {"Output Vol. (+/-) down 3 on output 1", kRcOutputVolumeStep, 0, true, 67, {0xB2, 7, kMiddle - 3}},
      {"Output Pan (+/-) up 5 on output 2", kRcOutputPanStep, 1, true, 5, {0xB5, 10, kMiddle + 5}},
  };
  // The same whichever page the mixer shows: a send page's values are not
  // the port's.
  for (const int32_t page : {0, 1}) {
    for (const Case& c : cases) {
      for (int32_t i = 0; i < 3; ++i) {
        gCurrentOutputIndex = i;
        StoreStripLevel(kMiddle, true);
        if (uint8_t* pan = GetStripPanAddress(true)) *pan = kMiddle;
      }
      gCurrentOutputIndex = 0;
      gMixerPage = page;
      MidiLoopbackClearSent(0);
      Turn(c.command, c.output, c.relative, c.value);
      EXPECT_EQ(Received(), c.sent) << c.what << " on mixer page " << page;
    }
  }
  gMixerPage = 0;
}

}  // namespace
