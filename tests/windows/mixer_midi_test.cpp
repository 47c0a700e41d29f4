// A mixer strip's volume and pan reaching MIDI outputs through the loopback
// ports: a table of controls and the message each sends, the System
// Exclusive template filled with its value, channel and checksum, and a
// group drag whose members' data bytes stay within 0..127.
#include <gtest/gtest.h>

#include <algorithm>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "midi/clock/tick_scheduler.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/wiring.h"
#include "model/device_types.h"
#include "model/conductor_list.h"
#include "model/event_list.h"
#include "model/fader_law.h"
#include "model/menu_switches.h"
#include "midi/clock/midi_clock.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/windows/track_events_read.h"
#include "windows/assign_slider_dialog.h"
#include "windows/jukebox_commands.h"
#include "windows/main_windows.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_midi.h"
#include "windows/mixer_values.h"

namespace {

constexpr char kLoop1[] = "Kestel Loopback 1";
using Bytes = std::vector<uint8_t>;

// A GS-style part message: F0 41 10 42 12, address 40 NN 06, the data
// byte, the checksum, F7.
const Bytes kTemplateMessage = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x06, 0x00, 0x00, 0xF7};
constexpr int32_t kChannelAt = 6, kValueAt = 8, kChecksumAt = 9;

// The template event (its list: the record and the list's end) with the
// range and the placeholder positions in its name field.
Bytes TemplateRecord(int32_t lowest, int32_t highest, int32_t valueAt, int32_t channelAt, int32_t checksumAt) {
  const auto count = int32_t(kTemplateMessage.size() - 1);
  Bytes record(size_t(SysexRecordSize(count) + kEventEndRecordSize), 0);
  WriteSysexRecord(record.data(), 1, kTemplateMessage.data() + 1, count);
  record[kSliderLowestOffset] = uint8_t(lowest);
  record[kSliderHighestOffset] = uint8_t(highest);
  StoreField<int32_t>(record.data(), kSliderValuePosition, valueAt);
  StoreField<int32_t>(record.data(), kSliderChannelPosition, channelAt);
  StoreField<int32_t>(record.data(), kSliderChecksumPosition, checksumAt);
  return record;
}

// What the rules give, computed here: the value scaled and rounded half
// away from zero, and the checksum over the address and data.
Bytes ExpectedMessage(int32_t value, int32_t lowest, int32_t highest, int32_t channel) {
  Bytes m = kTemplateMessage;
  const double scaled = std::round(double(value) * double(highest - lowest) / 127.0) + lowest;
  m[kValueAt] = uint8_t(std::min(std::max(scaled, 0.0), 127.0));
  m[kChannelAt] = uint8_t(channel);
  const int32_t sum = m[5] + m[6] + m[7] + m[8];
  m[kChecksumAt] = uint8_t((128 - sum % 128) % 128);
  return m;
}

TEST(MixerSysExTemplate, FillsValueChannelAndChecksum) {
  struct Case {
    int32_t value, lowest, highest, channel;
  };
  for (const Case& c : {Case{0, 0, 127, 0}, Case{127, 0, 127, 15}, Case{64, 0, 127, 3}, Case{1, 10, 20, 9},
                        Case{64, 10, 20, 9}, Case{100, 127, 0, 1}, Case{19, 0, 100, 2}}) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.lowest) + ".." + std::to_string(c.highest));
    const Bytes record = TemplateRecord(c.lowest, c.highest, kValueAt, kChannelAt, kChecksumAt);
    Bytes message;
    ASSERT_TRUE(FillSysExTemplate(record.data(), c.value, c.channel, &message));
    EXPECT_EQ(message, ExpectedMessage(c.value, c.lowest, c.highest, c.channel));
  }
  // The GS reset's own checksum comes out as the standard states it: 41.
  const Bytes reset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0xF7};
  Bytes record(size_t(SysexRecordSize(10) + kEventEndRecordSize), 0);
  WriteSysexRecord(record.data(), 1, reset.data() + 1, 10);
  StoreField<int32_t>(record.data(), kSliderValuePosition, -1);
  StoreField<int32_t>(record.data(), kSliderChannelPosition, -1);
  StoreField<int32_t>(record.data(), kSliderChecksumPosition, 9);
  Bytes message;
  ASSERT_TRUE(FillSysExTemplate(record.data(), 0, 0, &message));
  EXPECT_EQ(message[9], 0x41);
}

// Positions on the F0, the F7, past the end or negative fill nothing, and
// a range above the data bytes' stays a data byte.
TEST(MixerSysExTemplate, HostilePositionsAndRangesStayInsideTheMessage) {
  for (int32_t at : {0, 10, 11, 400, -1, int32_t(0x80000000)}) {
    SCOPED_TRACE(at);
    const Bytes record = TemplateRecord(0, 127, at, at, at);
    Bytes message;
    ASSERT_TRUE(FillSysExTemplate(record.data(), 90, 4, &message));
    EXPECT_EQ(message, kTemplateMessage);
  }
  const Bytes record = TemplateRecord(200, 255, kValueAt, kChannelAt, kChecksumAt);
  Bytes message;
  ASSERT_TRUE(FillSysExTemplate(record.data(), 127, 4, &message));
  EXPECT_EQ(message[kValueAt], 127);
  Bytes notSysex(64, 0);
  EXPECT_FALSE(FillSysExTemplate(notSysex.data(), 1, 1, &message));
}

class MixerMidi : public TrackSong {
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
    port_ = PortIndexOf(kLoop1);
    ASSERT_GE(port_, 0);
    // Three MIDI outputs on channels 3, 6 and 10, an aux bus and the master.
    MakeOutputs(3, 1);
    const int32_t channels[] = {2, 5, 9};
    for (int32_t i = 0; i < 3; ++i) InitOutputRecord(&gOutputs[i], channels[i], kDeviceTypeMidiPort, port_, nullptr, 0);
    SetMasterVolume(127, false);
    gMixerPage = 0;
    MidiLoopbackClearSent(0);
  }

  void TearDown() override {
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

  static int32_t PortIndexOf(const char* name) {
    for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
      if (port->hash == 0) break;
      if (port->hash == HashDeviceName(name, false)) return i;
    }
    return -1;
  }

  // Everything the loopback received, once `count` messages are there.
  static std::vector<Bytes> Received(int32_t count) {
    std::vector<Bytes> all;
    if (!MidiLoopbackWaitSent(0, count, 5000)) return all;
    MidiLoopbackMessage message;
    while (MidiLoopbackNextSent(0, &message)) all.push_back(message.bytes);
    return all;
  }

  // The volume template on output 1, over the whole data range.
  static void GiveVolumeTemplate() {
    const Bytes record = TemplateRecord(0, 127, kValueAt, kChannelAt, kChecksumAt);
    Handle list = 0;
    ASSERT_EQ(TbHandleFromBytes(record.data(), &list, int32_t(record.size())), noErr);
    gOutputs[1].storedSysex2 = list;
    gOutputs[1].bankFlags |= kOutputVolumeByTemplate;
  }

  int32_t port_ = -1;
};

// Each control of a strip and the messages it sends.
TEST_F(MixerMidi, EachControlSendsItsMessage) {
  GiveVolumeTemplate();
  struct Control {
    const char* name;
    std::function<void()> move;
    std::vector<Bytes> sent;
  };
  const auto strip = [](int32_t index, std::function<void()> move) {
    return [index, move] {
      gCurrentOutputIndex = index;
      move();
    };
  };
  const Control controls[] = {
      {"fader", strip(0, [] { ChangeStripLevel(100, false); }), {{0xB2, 7, 100}}},
      {"pan", strip(0, [] { ChangeStripPan(0, 0, true, true, false); }), {{0xB2, 10, 0}}},
      {"pan without MIDI", strip(0, [] { ChangeStripPan(30, 0, false, true, false); }), {}},
      {"fader through controller 11",
       strip(0,
             [] {
               gOutputs[0].volumeController = 11;
               ChangeStripLevel(90, false);
             }),
       {{0xB2, 11, 90}}},
      {"fader through the template", strip(1, [] { ChangeStripLevel(64, false); }),
       {ExpectedMessage(64, 0, 127, 5)}},
      {"pan beside the template", strip(1, [] { ChangeStripPan(20, 0, true, true, false); }), {{0xB5, 10, 20}}},
      {"send page moves no MIDI",
       strip(2,
             [] {
               SetMixerPage(1);
               ChangeStripLevel(50, true);
               SetMixerPage(0);
             }),
       {}},
      {"master at 0 scales controller 7 to 0",
       strip(2,
             [] {
               SetMasterVolume(0, false);
               ChangeStripLevel(100, false);
               SetMasterVolume(127, false);
             }),
       {{0xB9, 7, 0}}},
      {"master at 64", strip(2, [] {
         SetMasterVolume(64, false);
         ChangeStripLevel(120, false);
         SetMasterVolume(127, false);
       }),
       {{0xB9, 7, uint8_t(120 * ((64 * 4096 + 63) / 127) / 4096)}}},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    MidiLoopbackClearSent(0);
    control.move();
    EXPECT_EQ(Received(int32_t(control.sent.size())), control.sent);
  }
}

// The Mixer's first tool button: controller 123 (all notes off) on each of
// the 16 channels of the port the outputs play through.
TEST_F(MixerMidi, AllNotesOffButtonSilencesEveryChannel) {
  constexpr uint8_t kAllNotesOff = 123;
  MidiLoopbackClearSent(0);
  HandleMixerToolbarButton(0, 0);
  const std::vector<Bytes> sent = Received(16);
  for (uint8_t channel = 0; channel < 16; ++channel) {
    const Bytes want = {uint8_t(0xB0 | channel), kAllNotesOff, 0};
    EXPECT_EQ(std::count(sent.begin(), sent.end(), want), 1) << "channel " << int32_t(channel);
  }
}

// A group of three, the third running against the others: a drag of the
// first moves the second with it and the third the other way, each data
// byte clamped to 0..127.
TEST_F(MixerMidi, GroupDragMovesEveryMemberWithinTheDataRange) {
  gOutputs[0].groupNext = 2;
  gOutputs[1].groupPrevious = 1;
  gOutputs[1].groupNext = 3;
  gOutputs[2].groupPrevious = 2;
  gOutputs[2].flags |= kOutputFaderNegative;
  struct Case {
    int32_t start[3];
    int32_t to;
    int32_t want[3];
  };
  for (const Case& c : {Case{{100, 50, 60}, 110, {110, 60, 50}}, Case{{100, 120, 5}, 120, {120, 127, 0}},
                        Case{{20, 10, 120}, 0, {0, 0, 127}}}) {
    for (int32_t i = 0; i < 3; ++i) SetChannelVolume(&gOutputs[i], c.start[i]);
    MidiLoopbackClearSent(0);
    gCurrentOutputIndex = 0;
    ChangeStripLevel(c.to, false);
    const std::vector<Bytes> want = {{0xB2, 7, uint8_t(c.want[0])}, {0xB5, 7, uint8_t(c.want[1])},
                                     {0xB9, 7, uint8_t(c.want[2])}};
    EXPECT_EQ(Received(3), want) << "drag to " << c.to;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(gOutputs[i].volume, c.want[i]) << "member " << i;
  }
}

// Mute and solo presses and what every strip of the page sends afterwards:
// a muted or unsoloed channel's volume goes out as 0 (not on controller 11,
// which keeps its value), a soloed one plays whatever its mute.
TEST_F(MixerMidi, MuteAndSoloSetTheAudibleStripsAndTheirVolumes) {
  for (int32_t i = 0; i < 3; ++i) SetChannelVolume(&gOutputs[i], 100);
  struct Press {
    const char* name;
    int32_t strip;
    void (*press)();
    std::vector<int32_t> audible;  // the three channels' volumes sent
  };
  const Press presses[] = {
      {"mute 1", 0, ToggleStripMute, {0, 100, 100}},
      {"solo 2", 1, [] { ToggleStripSolo(false); }, {0, 100, 0}},
      {"mute while soloed solos 1", 0, ToggleStripMute, {100, 100, 0}},
      {"clear every solo", 2, [] { ToggleStripSolo(true); }, {0, 100, 100}},
      {"unmute 1", 0, ToggleStripMute, {100, 100, 100}},
      {"solo 3", 2, [] { ToggleStripSolo(false); }, {0, 0, 100}},
      {"unsolo 3", 2, [] { ToggleStripSolo(false); }, {100, 100, 100}},
  };
  const uint8_t statuses[] = {0xB2, 0xB5, 0xB9};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    MidiLoopbackClearSent(0);
    gCurrentOutputIndex = p.strip;
    p.press();
    std::vector<Bytes> want;
    for (int32_t i = 0; i < 3; ++i) {
      want.push_back({statuses[i], 7, uint8_t(p.audible[size_t(i)])});
      EXPECT_EQ((gOutputs[i].flags & kOutputMadeByInit) != 0, p.audible[size_t(i)] != 0) << "strip " << i;
    }
    EXPECT_EQ(Received(3), want);
  }
  // A channel on another controller keeps its value through a mute.
  gOutputs[2].volumeController = 11;
  MidiLoopbackClearSent(0);
  gCurrentOutputIndex = 2;
  ToggleStripMute();
  EXPECT_EQ(Received(3), (std::vector<Bytes>{{0xB2, 7, 100}, {0xB5, 7, 100}, {0xB9, 11, 100}}));
  EXPECT_EQ(gOutputs[2].flags & kOutputMadeByInit, 0);
  // On an aux page the press mutes the send and sends no MIDI.
  ToggleStripMute();
  gOutputs[0].sends[0].flags = 0x10;
  SetMixerPage(1);
  MidiLoopbackClearSent(0);
  gCurrentOutputIndex = 0;
  ToggleStripMute();
  SetMixerPage(0);
  EXPECT_EQ(gOutputs[0].sends[0].flags, 0x80) << "muted, no longer audible";
  EXPECT_EQ(gOutputs[0].flags & kOutputMadeByInit, kOutputMadeByInit);
  EXPECT_EQ(Received(0), std::vector<Bytes>{});
}

// Moves recorded while the song plays: each becomes the output's controller
// event at the playing tick in the tracks that play through it; a second
// move at the same tick updates that event; other outputs' tracks and a
// send page take none.
TEST_F(MixerMidi, MovesRecordedWhilePlayingBecomeControllerEvents) {
  OnOutput(0, 0);
  OnOutput(1, 0);
  OnOutput(2, 1);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  gPlaying = 1;
  ASSERT_TRUE(IsAutomationRecording());
  gCurrentOutputIndex = 0;
  gTickCount.store(100);
  ChangeStripLevel(90, false);
  ChangeStripLevel(80, false);
  ChangeStripPan(20, 0, true, true, false);
  gTickCount.store(200);
  ChangeStripLevel(60, false);
  SetMixerPage(1);
  ChangeStripLevel(30, true);
  SetMixerPage(0);
  gPlaying = 0;
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  const std::vector<std::vector<int32_t>> want = {{100, 0xB2, 7, 80}, {100, 0xB2, 10, 20}, {200, 0xB2, 7, 60}};
  EXPECT_EQ(TrackShortEvents(TrackAt(0)), want);
  EXPECT_EQ(TrackShortEvents(TrackAt(1)), want);
  EXPECT_TRUE(TrackShortEvents(TrackAt(2)).empty());
  // Not recording: a move changes no track.
  ChangeStripLevel(10, false);
  EXPECT_EQ(TrackShortEvents(TrackAt(0)), want);
}

// A program change of a strip goes into the tracks playing through it at
// the tick: one event of that kind per tick, taking the last program, on
// the strip's channel; a controller event keeps its own number.
TEST_F(MixerMidi, ProgramChangesAndControllersRecordedIntoTheStripsTracks) {
  OnOutput(0, 0);
  OnOutput(1, 0);
  OnOutput(2, 1);
  gCurrentOutputIndex = 0;
  ASSERT_TRUE(RecordMixerEvent(0xC0, 100, 5, 0));
  ASSERT_TRUE(RecordMixerEvent(0xC0, 100, 9, 0));
  ASSERT_TRUE(RecordMixerEvent(0xB0, 100, 91, 40));
  ASSERT_TRUE(RecordMixerEvent(0xB0, 100, 93, 50));
  ASSERT_TRUE(RecordMixerEvent(0xB0, 100, 91, 60));
  ASSERT_TRUE(RecordMixerEvent(0xC0, 200, 200, 0));  // data kept in 0..127
  const std::vector<std::vector<int32_t>> want = {
      {100, 0xC2, 9, 0}, {100, 0xB2, 91, 60}, {100, 0xB2, 93, 50}, {200, 0xC2, 200 & 0x7F, 0}};
  std::vector<std::vector<int32_t>> got = TrackShortEvents(TrackAt(0));
  std::sort(got.begin(), got.end());
  std::vector<std::vector<int32_t>> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got, sorted);
  got = TrackShortEvents(TrackAt(1));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, sorted);
  EXPECT_TRUE(TrackShortEvents(TrackAt(2)).empty());
}

// The master fader recorded while playing: its volumes go into the
// conductor, the one it had before first at the song's first tick.
TEST_F(MixerMidi, MasterMovesRecordedGoIntoTheConductor) {
  const auto masterVolumes = [] {
    std::vector<std::pair<int32_t, int32_t>> volumes;
    for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; e = NextConductorEvent(e)) {
      if (e->type == kConductorMasterVolume) volumes.emplace_back(int32_t(e->time), int32_t(e->value));
    }
    return volumes;
  };
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  gPlaying = 1;
  gCurrentOutputIndex = gMainOutputCount + gAuxChannelCount;
  struct Move {
    int32_t tick, volume;
    std::vector<std::pair<int32_t, int32_t>> after;
  };
  const Move moves[] = {
      {500, 100, {{1, 127}, {500, 100}}},
      {800, 90, {{1, 127}, {500, 100}, {800, 90}}},
      {800, 80, {{1, 127}, {500, 100}, {800, 80}}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.tick);
    gTickCount.store(m.tick);
    ChangeStripLevel(m.volume, false);
    EXPECT_EQ(masterVolumes(), m.after);
  }
  gPlaying = 0;
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
}

// The jukebox's volume keys move the master fader by 2, within its range,
// whichever strip the mixer has current; the master MIDI scale follows.
TEST_F(MixerMidi, TheJukeboxVolumeKeysMoveTheMasterFaderByTwo) {
  struct Press {
    int32_t from, key, to;
  } const presses[] = {
      {100, kJukeboxKeyVolumeUp, 102},  {100, kJukeboxKeyVolumeDown, 98}, {126, kJukeboxKeyVolumeUp, 127},
      {127, kJukeboxKeyVolumeUp, 127}, {1, kJukeboxKeyVolumeDown, 0},    {0, kJukeboxKeyVolumeDown, 0},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(std::to_string(p.from) + (p.key == kJukeboxKeyVolumeUp ? " up" : " down"));
    SetMasterVolume(p.from, false);
    gCurrentOutputIndex = 1;
    HandleJukeboxKey(p.key, 0);
    EXPECT_EQ(GetMasterOutputVolume(), p.to);
    EXPECT_EQ(gMasterScale.load(), (p.to * 4096 + 63) / 127);
    EXPECT_EQ(gCurrentOutputIndex, 1);
  }
}

// A volume knob that sends its SysEx template records the filled message.
TEST_F(MixerMidi, ATemplateKnobRecordsItsFilledMessage) {
  GiveVolumeTemplate();
  OnOutput(2, 1);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  gPlaying = 1;
  gCurrentOutputIndex = 1;
  gTickCount.store(300);
  ChangeStripLevel(70, false);
  gPlaying = 0;
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  const std::vector<std::pair<int32_t, Bytes>> want = {{300, ExpectedMessage(70, 0, 127, 5)}};
  EXPECT_EQ(TrackSysex(TrackAt(2)), want);
  EXPECT_TRUE(TrackShortEvents(TrackAt(2)).empty());
}

// The snapshot tool button: every strip sends its volume and pan again,
// and each selected track takes, at the song position, the values of the
// strips it plays through (a track outside the outputs table those of
// every strip on its port and device type), as one undo step. A second
// snapshot at the same position leaves one value of each; while recording
// the tracks that play through a strip take its values as well.
TEST_F(MixerMidi, SnapshotWritesTheStripsIntoTheSelectedTracks) {
  constexpr int16_t kSnapshotButton = 4;
  constexpr int32_t kSongTick = 480;
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  GiveVolumeTemplate();
  const int32_t volumes[] = {100, 90, 70}, pans[] = {10, 64, 120};
  const uint8_t channels[] = {2, 5, 9};
  for (int32_t i = 0; i < 3; ++i) {
    gOutputs[i].volume = int16_t(volumes[i]);
    gOutputs[i].pan = uint8_t(pans[i]);
  }
  OnOutput(0, 0);
  OnOutput(1, 2);
  // Track 2 plays on the outputs' own port and type without the table.
  TrackAt(2)->outputPort = uint8_t(port_);
  TrackAt(2)->deviceType = kDeviceTypeMidiPort;
  gTrackSelection = TrackSelection{};
  ToggleTrackSelected(&gTrackSelection, 0);
  ToggleTrackSelected(&gTrackSelection, 2);
  gTickCount.store(kSongTick);
  // Output i's volume as it is sent and as it is written: its controller,
  // or output 1's template message; then its pan controller.
  const auto volumeMessage = [&](int32_t i) {
    return i == 1 ? ExpectedMessage(volumes[i], 0, 127, channels[i])
                  : Bytes{uint8_t(0xB0 | channels[i]), 7, uint8_t(volumes[i])};
  };
  const auto panEvent = [&](int32_t i) {
    return std::vector<int32_t>{kSongTick, 0xB0 | channels[i], 10, pans[i]};
  };
  std::vector<Bytes> sent;
  for (int32_t i = 0; i < 3; ++i) {
    sent.push_back(volumeMessage(i));
    sent.push_back({uint8_t(0xB0 | channels[i]), 10, uint8_t(pans[i])});
  }
  std::sort(sent.begin(), sent.end());
  const std::vector<std::vector<int32_t>> firstTrack = {
      {kSongTick, 0xB0 | channels[0], 7, volumes[0]}, panEvent(0)};
  std::vector<std::vector<int32_t>> thirdTrack = {{kSongTick, 0xB0 | channels[0], 7, volumes[0]}, panEvent(0),
                                                  panEvent(1), {kSongTick, 0xB0 | channels[2], 7, volumes[2]},
                                                  panEvent(2)};
  std::sort(thirdTrack.begin(), thirdTrack.end());
  const std::vector<std::pair<int32_t, Bytes>> thirdSysex = {{kSongTick, volumeMessage(1)}};
  const auto sorted = [](std::vector<std::vector<int32_t>> events) {
    std::sort(events.begin(), events.end());
    return events;
  };
  for (int32_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    gDocumentDirty = 0;
    MidiLoopbackClearSent(0);
    HandleMixerToolbarButton(kSnapshotButton, 0);
    // The SysEx message travels apart from the short ones.
    std::vector<Bytes> received = Received(int32_t(sent.size()));
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(TrackShortEvents(TrackAt(0)), firstTrack);
    EXPECT_TRUE(TrackShortEvents(TrackAt(1)).empty()) << "not selected";
    EXPECT_EQ(sorted(TrackShortEvents(TrackAt(2))), thirdTrack);
    EXPECT_EQ(TrackSysex(TrackAt(2)), thirdSysex);
    EXPECT_EQ(gDocumentDirty, 1);
  }
  // Each snapshot is one step: two undos give the tracks back empty.
  UndoLastStep();
  EXPECT_EQ(TrackShortEvents(TrackAt(0)), firstTrack);
  UndoLastStep();
  EXPECT_TRUE(TrackShortEvents(TrackAt(0)).empty());
  EXPECT_TRUE(TrackShortEvents(TrackAt(2)).empty());
  EXPECT_TRUE(TrackSysex(TrackAt(2)).empty());

  // While recording, the track not selected takes its strip's values too,
  // and a selected one takes each value once.
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  gPlaying = 1;
  HandleMixerToolbarButton(kSnapshotButton, 0);
  gPlaying = 0;
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  const std::vector<std::vector<int32_t>> secondTrack = {
      {kSongTick, 0xB0 | channels[2], 7, volumes[2]}, panEvent(2)};
  EXPECT_EQ(TrackShortEvents(TrackAt(1)), secondTrack);
  EXPECT_EQ(TrackShortEvents(TrackAt(0)), firstTrack);
  EXPECT_EQ(sorted(TrackShortEvents(TrackAt(2))), thirdTrack);
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

// Options > MIDI Messages: the three resets as whole SysEx messages, the
// controller items on all 16 channels, other items nothing.
TEST_F(MixerMidi, MidiMessageItemsSendTheirResets) {
  const auto onEveryChannel = [](uint8_t controller, uint8_t value) {
    std::vector<Bytes> all;
    for (uint8_t channel = 0; channel < 16; ++channel) all.push_back({uint8_t(0xB0 | channel), controller, value});
    return all;
  };
  struct Item {
    int16_t item;
    std::vector<Bytes> sent;
  };
  const Item items[] = {
      {1, {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
      {3, {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}},
      {5, {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}},
      {8, onEveryChannel(120, 0)},
      {10, onEveryChannel(122, 0)},
      {11, onEveryChannel(122, 127)},
      {13, onEveryChannel(121, 0)},
      {15, onEveryChannel(124, 0)},
      {16, onEveryChannel(125, 0)},
      {17, onEveryChannel(126, 0)},
      {18, onEveryChannel(127, 0)},
      {2, {}},
      {9, {}},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.item);
    MidiLoopbackClearSent(0);
    SendMidiMessageCommand(item.item);
    EXPECT_EQ(Received(int32_t(item.sent.size())), item.sent);
  }
  // The GS reset's checksum is the one the template filler computes.
  const Bytes gs = items[1].sent[0];
  EXPECT_EQ(gs[9], (128 - (gs[5] + gs[6] + gs[7] + gs[8]) % 128) % 128);
}

}  // namespace

// A recorded drag begins by giving each track of the strip's group that
// holds no value of the dragged control the value its strip has, at the
// song's first tick; with no track playing through the group a new track
// named "Automation" plays through the strip and takes it, then the
// drag's moves.
class MixerRecordingTracks : public MixerMidi {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&program_, "mixer_program"); }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    MixerMidi::SetUp();
    gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
    gPlaying = 1;
    gTickCount.store(kDragTick);
  }
  void TearDown() override {
    gPlaying = 0;
    gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
    MixerMidi::TearDown();
  }

  static std::string TrackNameOf(const Track* track) {
    std::string name(reinterpret_cast<const char*>(track->name), sizeof track->name);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  // The SysEx message into track 1 at tick 900.
  static void InsertIntoTrackOne(const Bytes& message) {
    SetCurrentTrackIndex(1);
    Handle bytes = 0;
    ASSERT_EQ(TbHandleFromBytes(message.data(), &bytes, int32_t(message.size())), noErr);
    EXPECT_GE(InsertSysexEvent(bytes, 900), 0);
    TbHandleDispose(bytes);
  }

  static constexpr int32_t kDragTick = 300;
  static inline int16_t program_ = -1;
};

TEST_F(MixerRecordingTracks, AStripWithoutATrackGetsAnAutomationTrackThatTakesItsStartAndItsMoves) {
  OnOutput(0, 0);
  OnOutput(1, 1);
  gOutputs[2].pan = 30;
  gOutputs[2].volume = 100;
  gCurrentOutputIndex = 2;
  ASSERT_TRUE(BeginMixerRecording(kRecordPan));
  ASSERT_EQ(gCurrentSection->trackCount, 4);
  Track* made = TrackAt(3);
  EXPECT_EQ(TrackNameOf(made), "Automation");
  EXPECT_EQ(TrackTableOutput(made), &gOutputs[2]);
  EXPECT_EQ(made->outputCount, 1);
  EXPECT_EQ(gCurrentOutputIndex, 2);
  // Channel 10: the pan it had, at the first tick; then the drag's move.
  ChangeStripPan(90, 0, false, true, false);
  EndMixerDragRecording();
  EXPECT_EQ(TrackShortEvents(TrackAt(3)), (std::vector<std::vector<int32_t>>{{1, 0xB9, 10, 30}, {kDragTick, 0xB9, 10, 90}}));
  // A second drag finds the track: no other is made, and the start stays.
  gTickCount.store(kDragTick + 100);
  ASSERT_TRUE(BeginMixerRecording(kRecordPan));
  EndMixerDragRecording();
  EXPECT_EQ(gCurrentSection->trackCount, 4);
  EXPECT_EQ(TrackShortEvents(TrackAt(3)).size(), 2u);
  for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(TrackShortEvents(TrackAt(i)).empty()) << "track " << i;
}

// The group's tracks, each with its own strip's value, unless it holds that
// control already (a controller of the knob's number on the strip's
// channel, or the knob's template at any value); other controls and
// other strips' tracks are left alone.
TEST_F(MixerRecordingTracks, TheGroupsTracksTakeTheirStripsValuesUnlessTheyHoldTheControl) {
  GiveVolumeTemplate();
  // Outputs 0 and 1 (channels 3 and 6) grouped; track 2 on output 2
  // outside the group.
  gOutputs[0].groupNext = 2;
  gOutputs[1].groupPrevious = 1;
  gOutputs[0].volume = 90;
  gOutputs[1].volume = 70;
  gOutputs[2].volume = 50;
  struct Case {
    const char* name;
    std::function<void()> before;  // what the tracks hold before the drag
    bool trackZeroTakes, trackOneTakes;
  };
  const Case cases[] = {
      {"empty tracks", [] {}, true, true},
      {"a volume controller of its own at a later tick",
       [] {
         SetCurrentTrackIndex(0);
         ASSERT_EQ(InsertShortEvent(2000, kEventKindController, 2, 7, 20), noErr);
       },
       false, true},
      {"a pan controller only, and volume on another channel",
       [] {
         SetCurrentTrackIndex(0);
         ASSERT_EQ(InsertShortEvent(2000, kEventKindController, 2, 10, 20), noErr);
         ASSERT_EQ(InsertShortEvent(2000, kEventKindController, 4, 7, 20), noErr);
       },
       true, true},
      {"the template at another value", [] { InsertIntoTrackOne(ExpectedMessage(12, 0, 127, 5)); }, true, false},
      {"another SysEx message",
       [] {
         Bytes message = ExpectedMessage(12, 0, 127, 5);
         message[3] = 0x43;
         InsertIntoTrackOne(message);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      FreeTrackData();
      OnOutput(i, i);
    }
    c.before();
    const auto before = [this](int32_t i) { return std::make_pair(TrackShortEvents(TrackAt(i)), TrackSysex(TrackAt(i))); };
    const auto held0 = before(0), held1 = before(1), held2 = before(2);
    SetCurrentTrackIndex(2);
    gCurrentOutputIndex = 0;
    ASSERT_TRUE(BeginMixerRecording(kRecordLevel));
    EndMixerDragRecording();
    EXPECT_EQ(gCurrentSection->trackCount, 3) << "no track is made while one plays through the group";
    EXPECT_EQ(GetCurrentTrackIndex(), 2) << "the current track comes back";
    std::vector<std::vector<int32_t>> want0 = held0.first;
    if (c.trackZeroTakes) want0.insert(want0.begin(), {1, 0xB2, 7, 90});
    EXPECT_EQ(TrackShortEvents(TrackAt(0)), want0);
    auto want1 = held1.second;
    if (c.trackOneTakes) want1.insert(want1.begin(), {1, ExpectedMessage(70, 0, 127, 5)});
    EXPECT_EQ(TrackSysex(TrackAt(1)), want1);
    EXPECT_EQ(TrackShortEvents(TrackAt(1)), held1.first);
    EXPECT_EQ(before(2), held2) << "a track outside the group";
  }
}

// With every track number in use no track can be made: the drag is
// refused and nothing is written.
TEST_F(MixerRecordingTracks, ASectionWithoutRoomRefusesTheDrag) {
  while (gCurrentSection->trackCount < kMaxTracksPerSection) {
    ASSERT_TRUE(FindFreeTrackNumber());
    ASSERT_TRUE(AppendEmptyTrack());
    RegisterTrackNumber(nullptr);
  }
  gCurrentOutputIndex = 2;
  EXPECT_FALSE(BeginMixerRecording(kRecordLevel));
  EXPECT_EQ(gCurrentSection->trackCount, kMaxTracksPerSection);
  for (int32_t i = 0; i < kMaxTracksPerSection; ++i) EXPECT_TRUE(TrackShortEvents(TrackAt(i)).empty()) << i;
  // Not recording: nothing to prepare, and the drag goes on.
  gPlaying = 0;
  EXPECT_TRUE(BeginMixerRecording(kRecordLevel));
}
