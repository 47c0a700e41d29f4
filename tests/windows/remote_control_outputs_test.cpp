// The remote control's output fader commands on outputs that play through a
// MIDI port: the new level or pan reaches the port as the output's volume
// controller or controller 10 on the output's channel, through the loopback
// port the outputs play on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/sysex_text.h"
#include "docs/companion_files.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_time_display.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/wiring.h"
#include "model/device_types.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "model/track_names.h"
#include "model/outputs_table_records.h"
#include "platform/memory.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/win/manager/window.h"
#include "tests/model/track_song_fixture.h"
#include "ui/window_records.h"
#include "windows/mixer_values.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_displays.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_window.h"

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

namespace {

// A display entry on the port: its message (F0 first) with the "VV" byte
// at `place` (counting the F0) and the characters it shows.
void AddDisplayEntry(const Bytes& message, int32_t place, uint8_t characters, uint8_t port, uint8_t flags = 0) {
  ASSERT_EQ(AddRemoteControlEntry(kRemoteFeedbackFirst | 1, 30, kRemoteAnyData, kRemoteSysex,
                                  int32_t(message.size()) << kRemoteArgumentNumberShift, kRemoteListGlobal),
            noErr);
  uint8_t* entry = gGlobalRemoteList.data() + gGlobalRemoteList.size() - kRemoteEntrySize;
  std::copy(message.begin(), message.end(), entry + kRemoteDisplayMessageAt);
  entry[kRemoteDisplayValueAt] = uint8_t(place >> 8);
  entry[kRemoteDisplayValueAt + 1] = uint8_t(place & 0xFF);
  entry[kRemoteDisplayCharactersAt] = characters;
  entry[kRemoteFeedbackPortAt] = port;
  entry[kRemoteFlagsAt] = flags;
}

// The text as the display's characters: seven bits each, at most `most`.
Bytes DisplayCharacters(const std::string& text, size_t most) {
  Bytes out;
  for (size_t i = 0; i < std::min(text.size(), most); ++i) out.push_back(uint8_t(text[i] & 0x7F));
  return out;
}

}  // namespace

// The record a display entry's message makes: the bytes after the F0 in a
// SysEx record of their size; none for a count outside 1..24 or a message
// that does not start with F0.
TEST_F(RemoteOutputs, ADisplayEntrysMessageMakesASysExRecordOfItsSize) {
  struct Case {
    Bytes message;
    int32_t count;  // the argument's number
    bool made;
  };
  const Bytes longest = [] {
    Bytes b(24, 0x11);
    b.front() = 0xF0;
    b.back() = 0xF7;
    return b;
  }();
  const Case cases[] = {
      {{0xF0, 0x43, 0x10, 0x00, 0xF7}, 5, true}, {{0xF0, 0x00, 0xF7}, 3, true}, {{0xF0}, 1, true},
      {longest, 24, true},                       {{0xF0, 0xF7}, 0, false},    {longest, 25, false},
      {{0x43, 0x10, 0xF7}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    RemoteControlEntry entry{};
    std::copy(c.message.begin(), c.message.end(), entry.bytes + kRemoteDisplayMessageAt);
    SetRemoteField32(entry.bytes, kRemoteArgumentAt, c.count << kRemoteArgumentNumberShift);
    const Handle record = BuildSysExFromRemoteEntry(entry.bytes);
    ASSERT_EQ(record != 0, c.made);
    if (record == 0) continue;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(record));
    const auto* head = reinterpret_cast<const SysexMessageHead*>(bytes);
    const int32_t count = c.count - 1;
    const int32_t size = int32_t(sizeof(SysexMessageHead)) + count + (count & 1) + kSysexTailSize;
    EXPECT_EQ(TbHandleSize(record), size);
    EXPECT_EQ(head->status, kEventKindSysex);
    EXPECT_EQ(int32_t(head->totalSize), size);
    EXPECT_EQ(int32_t(head->messageLength), count);
    EXPECT_EQ(Bytes(bytes + sizeof *head, bytes + sizeof *head + count), Bytes(c.message.begin() + 1, c.message.end()));
    EXPECT_EQ(CheckedEventLength(reinterpret_cast<const TrackEvent*>(bytes), bytes + size), size);
    TbHandleDispose(record);
  }
}

// The displays show the current track's name, "TRK " and its number and
// the song position, each entry as many characters as it shows in place of
// its "VV" byte, on its port; a disabled entry, one without a port and one
// whose message cannot be sent stay silent. The idle step sends only a
// changed text; at quit the displays say the program has ended.
TEST_F(RemoteOutputs, DisplayEntriesShowTheTextInPlaceOfTheirValueByte) {
  gRemoteShownList = kRemoteListGlobal;
  gGlobalRemoteList.clear();
  const uint8_t port = uint8_t(port_);
  AddDisplayEntry({0xF0, 0x43, 0x10, 0x00, 0x01, 0xF7}, 3, 9, port);
  AddDisplayEntry({0xF0, 0x43, 0x10, 0x00, 0xF7}, 3, 9, port, kRemoteDisabled);
  AddDisplayEntry({0xF0, 0x43, 0x10, 0x00, 0xF7}, 3, 9, kRemoteNoPort);
  AddDisplayEntry({0xF0, 0x43, 0x10, 0x00, 0xF7}, 9, 9, port);  // "VV" past the message
  SetCurrentTrackIndex(1);
  const std::string name = "Bass";
  Str255 pascal = {uint8_t(name.size())};
  std::memcpy(pascal + 1, name.data(), name.size());
  SetTrackName(gCurrentTrack, pascal);
  gSongPosition.tick = 1 + 2 * 4 * 384 + 384 + 5;  // bar 3, beat 2, clock 5
  const std::string text = name + " TRK " + std::to_string(gCurrentTrackNumber + 1) + " 3:02:005";
  EXPECT_EQ(RemoteDisplayText(false), text);
  auto message = [](const std::string& shown) {
    Bytes m = {0xF0, 0x43, 0x10};
    const Bytes chars = DisplayCharacters(shown, 9);
    m.insert(m.end(), chars.begin(), chars.end());
    m.insert(m.end(), {0x01, 0xF7});
    return m;
  };
  auto receive = [](int32_t count) {
    std::vector<Bytes> out;
    if (!MidiLoopbackWaitSent(0, count, 5000)) return out;
    MidiLoopbackMessage m;
    while (MidiLoopbackNextSent(0, &m)) out.push_back(m.bytes);
    return out;
  };
  MidiLoopbackClearSent(0);
  EXPECT_EQ(SendRemoteDisplayText(text), 1);
  EXPECT_EQ(receive(1), (std::vector<Bytes>{message(text)}));
  // The idle step: sent once, not again while nothing changed, then again
  // for another position.
  MidiLoopbackClearSent(0);
  RefreshRemoteDisplays();
  RefreshRemoteDisplays();
  gSongPosition.tick = 1;
  RefreshRemoteDisplays();
  const std::string atStart = name + " TRK " + std::to_string(gCurrentTrackNumber + 1) + " 1:01:000";
  EXPECT_EQ(receive(2), (std::vector<Bytes>{message(text), message(atStart)}));
  MidiLoopbackClearSent(0);
  ShowExitOnRemoteDisplays();
  const std::string exited = RemoteDisplayText(true);
  EXPECT_EQ(exited.substr(exited.size() - 7), ":Exited");
  EXPECT_EQ(exited.rfind(std::string(gAppName) + " ", 0), 0u);
  EXPECT_EQ(receive(1), (std::vector<Bytes>{message(exited)}));
  gGlobalRemoteList.clear();
}

// While the Jukebox window is shown with a current item, the displays show
// that item's title, its place in the list and the time display (the list's
// total here); hidden, or without a current item, the song's track line
// again.
TEST_F(RemoteOutputs, TheDisplaysFollowTheJukeboxWhileItsWindowIsShown) {
  ClearJukeboxList();
  const int32_t lengths[] = {65, 130, 200};
  for (int32_t i = 0; i < 3; ++i) {
    FileSpec spec{};
    const std::string path = "/nonexistent/tune" + std::to_string(i) + ".wav";
    ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
    ASSERT_EQ(AddJukeboxEntry(&spec, FourCC("WAVE"), lengths[i], false, nullptr, 0, -1, nullptr), noErr);
  }
  const int32_t savedMode = gJukeboxTimeMode;
  WindowRecord* savedWindow = gJukeboxWindow;
  WindowRecord record{};
  record.window = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, 0, 0, 0, nullptr);
  ASSERT_NE(record.window, 0u);
  gJukeboxWindow = &record;
  gJukeboxTimeMode = kJukeboxTimeTotal;
  gJukeboxPosition = 1;
  SetCurrentTrackIndex(0);
  gSongPosition.tick = 1;
  const std::string songLine = RemoteDisplayText(false);
  EXPECT_EQ(songLine.find("tune"), std::string::npos);

  ShowWindow(record.window, SW_SHOW);
  const int32_t total = lengths[0] + lengths[1] + lengths[2];
  char time[16];
  std::snprintf(time, sizeof time, "%d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  EXPECT_EQ(RemoteDisplayText(false), std::string("tune1.wav 2 of 3 ") + time);
  gJukeboxPosition = kJukeboxNoPosition;
  EXPECT_EQ(RemoteDisplayText(false), songLine);
  gJukeboxPosition = 2;
  ShowWindow(record.window, SW_HIDE);
  EXPECT_EQ(RemoteDisplayText(false), songLine);

  DestroyWindow(record.window);
  gJukeboxWindow = savedWindow;
  gJukeboxTimeMode = savedMode;
  ClearJukeboxList();
}
