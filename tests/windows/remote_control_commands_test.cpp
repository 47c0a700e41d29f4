// Remote-control commands end to end: a message matched against an entry,
// its record run on the user-interface thread, and what it names changed
// (transport requests, tempo, faders, track switches and selection, the
// arpeggiators' switch); one row per command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editors/editor_rows.h"
#include "editors/step_entry_values.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/recording/recording.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/tempo_table.h"
#include "platform/status.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/model/track_song_fixture.h"
#include "windows/mixer_values.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"
#include "windows/transport_tempo.h"
#include "windows/wiring.h"

namespace {

// The numbers lean on each other. With 32 tracks a step up from track 31 lands on 0, and with five
// outputs the master fader is read as strip 6. 64 is both a fader's middle and the point where a
// relative input turns from up to down.
constexpr int32_t kTracks = 32;
constexpr int32_t kOutputs = 5;
constexpr int32_t kMiddle = 64;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kKnob = 20;

// Gives each test a song whose first five tracks play through the output of the same number, so
// the fader of track 3 is read as strip 3. Fire takes a command along the whole path: an entry in
// the global list, a matched message, a queued record, and the run of that record. The lists, the
// transport request and the strip index are program-wide, so SetUp, Reset and TearDown put them
// back by hand.
class RemoteCommands : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(kTracks);
    if (HasFatalFailure()) return;
    MakeOutputs(kOutputs, 1);
    // Track t plays through output t.
    for (int32_t t = 0; t < kOutputs; ++t) OnOutput(t, t);
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    InputEvent stale = {};
    // Records wait in a queue that outlives a test. One left over from an earlier test would be
    // run by the first Fire here and change a fader or a track unasked, so the queue is emptied
    // first.
    while (TakeRemoteCommandRecord(&stale)) {
    }
  }
  void TearDown() override {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gTransportRequest.store(0);
    // The punch times are program-wide as well. They go back to the widest range with punching
    // off, so the 10 to 3000 range set by the command table does not reach later tests.
    SetPunchTimes(1, 0x7FFFFFFF, false);
    TrackSong::TearDown();
  }
  // Every strip at the middle, no track switch on, track 1 current.
  void Reset() {
    // The strip functions take no strip number and work on the one in gCurrentOutputIndex. The
    // loop therefore moves that index along and sets it back to 0 afterwards, because the commands
    // and the readers below start from there.
    for (int32_t i = 0; i < OutputRecordCount(); ++i) {
      gCurrentOutputIndex = i;
      StoreStripLevel(kMiddle, true);
      if (uint8_t* pan = GetStripPanAddress(true)) *pan = kMiddle;
    }
    gCurrentOutputIndex = 0;
    for (int32_t t = 0; t < kTracks; ++t) {
      // Clears just the named bits and keeps the rest of both flag bytes, so whatever else the
      // song set up for the track stays.
      TrackAt(t)->playFlags &= uint8_t(~(kTrackMute | kTrackSolo));
      TrackAt(t)->stateFlags &= uint8_t(~kTrackStateArmed);
    }
    // Track 1 is made current, not track 0, so that a command which wrongly took number 0 as a
    // track shows up as a change on the wrong strip.
    SetCurrentTrackIndex(1);
    gCurrentTrackNumber = 1;
    gTransportRequest.store(0);
    // Fire edits the entry at the front of this list. An entry left there would get the new flags,
    // and being first on the same controller it would also take the message.
    gGlobalRemoteList.clear();
  }
  // One entry on controller kKnob; the message with the value sent and its
  // record run.
  static void Fire(uint16_t command, int32_t argument, uint8_t flags, uint8_t value) {
    // A failed ASSERT leaves Fire but not the test that called it, so the caller's own check then
    // runs against a state the command has not changed.
    ASSERT_EQ(AddRemoteControlEntry(kController, kKnob, kRemoteAnyData, command, argument, kRemoteListGlobal), noErr);
    // Points at the front of the list, which is the entry just added only when the list was empty
    // before. Clear the list between two calls with different commands.
    uint8_t* entry = gGlobalRemoteList.data();
    entry[kRemoteFlagsAt] |= flags;
    // The default ranges depend on the flags, which were changed after the entry was added, so
    // they are cleared and worked out again. With a relative input the window has to reach below
    // zero: a step of -3 would fall outside 0 to 127 and the entry would not fire.
    for (size_t at : {kRemoteInLowAt, kRemoteInHighAt, kRemoteOutLowAt, kRemoteOutHighAt}) SetRemoteField32(entry, at, 0);
    SetDefaultRemoteRanges(entry);
    InputEvent event = {};
    event.status = kController;
    event.data1 = kKnob;
    event.data2 = value;
    // A result of 0 says an entry took the message and it does not travel on. Matching has only
    // queued a record by now; the fader or track changes when RunRemoteCommands takes that record
    // out.
    ASSERT_EQ(MatchRemoteControl(nullptr, &event), 0);
    RunRemoteCommands();
  }
  // Reads a strip by pointing the shared index at it for a moment. The index goes back to 0, not
  // to the value it had, so do not call this in the middle of work on another strip.
  static int32_t Level(int32_t strip) {
    gCurrentOutputIndex = strip;
    const int32_t level = GetStripLevel(true);
    gCurrentOutputIndex = 0;
    return level;
  }
  // A strip without a pan gives -1, a value no pan byte can have, so a check against it fails with
  // a message instead of reading through null.
  static int32_t Pan(int32_t strip) {
    gCurrentOutputIndex = strip;
    const uint8_t* pan = GetStripPanAddress(true);
    gCurrentOutputIndex = 0;
    return pan != nullptr ? *pan : -1;
  }
  static bool Muted(int32_t t) { return (GetTrackByIndex(t)->playFlags & kTrackMute) != 0; }
};

// The number sits in the upper part of the argument, and the command decides what it means.
// Number(2) is strip 2 for an output's volume but two tracks below the current one for a track's
// volume, and 0 there is the current track itself.
constexpr int32_t Number(int32_t n) { return n << kRemoteArgumentNumberShift; }
// Steps up are sent as they are and steps down count on from 64: 5 is sent as 5, and -3 as 64 + 3
// = 67.
constexpr uint8_t Step(int32_t step) { return uint8_t(step < 0 ? kMiddle - step : step); }  // a relative input's value

// Each row is fired from the same starting state and then looks at what it should have changed. A
// check returns an empty text when right and the value found when wrong, so a failing row prints
// both its name and what it saw.
TEST_F(RemoteCommands, EachCommandDrivesWhatItNames) {
  const int32_t master = kOutputs + 1;
  struct Case {
    const char* what;
    uint16_t command;
    int32_t argument;
    uint8_t flags;
    uint8_t value;
    std::function<std::string()> check;  // "" when right
  };
  const auto expect = [](bool ok, const std::string& text) { return ok ? std::string() : text; };
  // The inner lambda copies the wanted bits because it is kept in the table and called long after
  // this one has returned; a reference to the parameter would be dead by then.
  const auto request = [&](uint32_t bits) {
    return [=] {
      return expect(gTransportRequest.load() == bits, "request " + std::to_string(gTransportRequest.load()));
    };
  };
  // The rows rely on the state the loop below sets before each of them: track 1 current, tick 100,
  // a dotted quarter, punch times 10 and 3000 with punching off, and the arpeggiators off. A row's
  // order in the table therefore does not matter. "Two rows below" is track 1 + 2 = 3, and a pan
  // step of 5 ends at 64 + 5 = 69.
  const Case cases[] = {
      {"Play", kRcPlay, 0, 0, 127, request(kTransportPlay)},
      {"Stop is the stop bit, never record", kRcStop, 0, 0, 127, request(kTransportStop)},
      {"Cue", kRcCue, 0, 0, 127, request(kTransportCue)},
      {"Return", kRcReturn, 0, 0, 127, request(kTransportRelocate)},
      {"Play and Stop while stopped", kRcPlayAndStop, 0, 0, 127, request(kTransportPlay)},
      {"Output Vol. of output 2", kRcOutputVolume, Number(2), 0, 100,
       [&] { return expect(Level(2) == 100 && Level(1) == kMiddle, "levels " + std::to_string(Level(2))); }},
      {"Output Pan of output 3", kRcOutputPan, Number(3), 0, 10, [&] { return expect(Pan(3) == 10, "pan"); }},
      {"Output Vol. (+/-) down 3", kRcOutputVolumeStep, Number(2), kRemoteRelativeInput, Step(-3),
       [&] { return expect(Level(2) == kMiddle - 3, "level " + std::to_string(Level(2))); }},
      {"Output Pan (+/-) up without a relative input", kRcOutputPanStep, Number(0), 0, 127,
       [&] { return expect(Pan(0) == kMiddle + 1, "pan " + std::to_string(Pan(0))); }},
      {"Track Vol. of the current track", kRcTrackVolume, Number(0), 0, 30,
       [&] { return expect(Level(1) == 30, "level " + std::to_string(Level(1))); }},
      {"Track Vol. two rows below", kRcTrackVolume, Number(2), 0, 31,
       [&] { return expect(Level(3) == 31 && Level(1) == kMiddle, "level " + std::to_string(Level(3))); }},
      {"Track Pan (+/-) up 5", kRcTrackPanStep, Number(0), kRemoteRelativeInput, Step(5),
       [&] { return expect(Pan(1) == kMiddle + 5, "pan " + std::to_string(Pan(1))); }},
      {"Track Vol. of the master fader type", kRcTrackVolume, Number(kRemoteFaderMaster), 0, 90,
       [&] { return expect(Level(master) == 90, "master " + std::to_string(Level(master))); }},
      {"Master Volume", kRcMasterVolume, 0, 0, 91,
       [&] { return expect(Level(master) == 91, "master " + std::to_string(Level(master))); }},
      {"Mute toggles without the map flag", kRcMute, 0, 0, 0, [&] { return expect(Muted(1), "not muted"); }},
      {"Mute at 64 with the map flag changes nothing", kRcMute, 0, kRemoteMapToOutput, 64,
       [&] { return expect(!Muted(1), "muted"); }},
      {"Mute at 127 with the map flag", kRcMute, 0, kRemoteMapToOutput, 127, [&] { return expect(Muted(1), "not muted"); }},
      {"Mute at 0 with the map flag stays off", kRcMute, 0, kRemoteMapToOutput, 0,
       [&] { return expect(!Muted(1), "muted"); }},
      {"Solo", kRcSolo, 0, 0, 127,
       [&] { return expect((TrackAt(1)->playFlags & kTrackSolo) != 0, "not soloed"); }},
      {"Mute Track 3 keeps the current track", kRcMuteTrack, Number(3), 0, 127,
       [&] { return expect(Muted(3) && !Muted(1) && GetCurrentTrackIndex() == 1, "muted 3: " + std::to_string(Muted(3))); }},
      {"Select Track", kRcSelectTrack, 0, kRemoteMapToOutput, 7,
       [&] { return expect(gCurrentTrackNumber == 7, "track " + std::to_string(gCurrentTrackNumber)); }},
      {"Half note", kRcWholeNote + 1, 0, 0, 127,
       [&] { return expect((gNoteValueButtons & 0xFF) == 1 << 1, "values " + std::to_string(gNoteValueButtons)); }},
      {"32nd Note keeps the dot", kRcThirtySecondNote, 0, 0, 127,
       [&] {
         // The loop starts from bit 2 with the dot. The new value replaces the old bit with bit 5,
         // and the dot has to survive, so the whole word is compared.
         return expect(gNoteValueButtons == ((1 << 5) | kNoteValueDot), "values " + std::to_string(gNoteValueButtons));
       }},
      {"Triplet", kRcTriplet, 0, 0, 127,
       [&] { return expect((gNoteValueButtons & kNoteValueTriplet) != 0, "values " + std::to_string(gNoteValueButtons)); }},
      {"Prev Marker without markers goes to the start", kRcPrevMarker, 0, 0, 127,
       [&] { return expect(gSongPosition.tick == 1, "at " + std::to_string(gSongPosition.tick)); }},
      {"Set Punch In at the position", kRcSetPunchIn, 0, 0, 127,
       [&] { return expect(gPunchInTicks == 100 && gPunchOutTicks == 3000 && !IsPunchOn(), "punch"); }},
      {"Set Punch Out at the position", kRcSetPunchOut, 0, 0, 127,
       [&] { return expect(gPunchInTicks == 10 && gPunchOutTicks == 100 && !IsPunchOn(), "punch"); }},
      {"Punch-In switches punching on", kRcPunchIn, 0, 0, 127,
       [&] { return expect(gPunchInTicks == 10 && gPunchOutTicks == 3000 && IsPunchOn(), "punch"); }},
      {"Arp On/Off at 127 switches the arpeggiators on", kRcArpOnOff, 0, 0, 127,
       [&] { return expect(gInputStreamsActive.load() != 0, "off"); }},
      {"Arp On/Off at 0 leaves them off", kRcArpOnOff, 0, 0, 0,
       [&] { return expect(gInputStreamsActive.load() == 0, "on"); }},
      {"Arp On/Off that toggles switches them on at any value", kRcArpOnOff, 0, kRemoteToggles, 0,
       [&] { return expect(gInputStreamsActive.load() != 0, "off"); }},
      {"Set Section of a section that does not exist", kRcSetSection, Number(3), 0, 127,
       [&] {
         // Besides the unchanged index, this makes sure that section 3 is really absent, either
         // past the last slot or with an empty handle. If the song had one, staying on section 0
         // would prove nothing.
         return expect(gCurrentSectionIndex == 0 && SectionSlotCount() > 0 && (SectionSlotCount() <= 3 || gSectionHandles[3] == 0),
                       "section " + std::to_string(gCurrentSectionIndex));
       }},
      {"Set Section 0", kRcSetSection, Number(0), 0, 127,
       [&] { return expect(gCurrentSectionIndex == 0, "section " + std::to_string(gCurrentSectionIndex)); }},
      {"Home", kRcHome, 0, 0, 127,
       [&] { return expect(gSongPosition.tick == 1, "at " + std::to_string(gSongPosition.tick)); }},
      {"End", kRcEnd, 0, 0, 127,
       [&] {
         // Positions count from tick 1, where Home lands, and End lands one tick before the
         // section's length.
         return expect(gSongPosition.tick == gCurrentSection->sectionLength - 1, "at " + std::to_string(gSongPosition.tick));
       }},
  };
  for (const Case& c : cases) {
    Reset();
    // Tick 100 lies inside the punch range 10 to 3000, so setting either end there keeps the two
    // in order. It also differs from tick 1, so Home and Prev Marker have to move to pass.
    gSongPosition.tick = 100;
    gNoteValueButtons = uint16_t(1 << 2) | kNoteValueDot;  // a dotted quarter
    SetPunchTimes(10, 3000, false);
    // Reset does not touch this switch. Without this line the row that expects the arpeggiators to
    // stay off at value 0 would find them on from the row before.
    SetRealTimeArpeggiatorOn(0);
    Fire(c.command, c.argument, c.flags, c.value);
    EXPECT_EQ(c.check(), "") << c.what;
  }
}

// Tries both ends and the middle: 31 + 1 gives 0, 0 - 1 gives 31, and 5 - 2 gives 3.
TEST_F(RemoteCommands, SelectTrackStepsWrapAroundTheThirtyTwoTracks) {
  struct Case {
    int32_t from, step, to;
  };
  for (const Case& c : {Case{31, 1, 0}, Case{0, -1, 31}, Case{5, 1, 6}, Case{5, -2, 3}}) {
    Reset();
    // Has to follow Reset, which makes track 1 current and would otherwise undo the starting
    // track.
    SelectTrackNumberAndRefresh(c.from, 1);
    Fire(kRcSelectTrackStep, 0, kRemoteRelativeInput, Step(c.step));
    EXPECT_EQ(gCurrentTrackNumber, c.to) << c.from << " " << c.step;
  }
}

// Checks the tempo formula, its limits and the command that uses it. Tempos are in tenths of a
// BPM, so 120 stands for 12.0.
TEST_F(RemoteCommands, TheTempoStaysWithinTheTempoTable) {
  struct Case {
    int32_t v, base;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{64, 0}, Case{127, 0}, Case{127, 200}, Case{100, 449}}) {
    // The division drops its remainder before the value is added. For 64 with base 0 that is
    // 288000 / 127 = 2267, plus 64, which makes 2331. With 127 it is 4500 + 127 = 4627, above the
    // upper limit, and for 100 with base 449 it is 7 + 100 = 107, raised to the lower one.
    const int32_t formula = (450 - c.base) * c.v * 10 / 127 + c.v;
    const int32_t expected = formula < kMinTempo ? kMinTempo : formula > kMaxTempo ? kMaxTempo : formula;
    EXPECT_EQ(RemoteTempo(c.v, c.base), expected) << c.v << " " << c.base;
  }
  EXPECT_EQ(RemoteTempo(0, 0), 120) << "12.0 BPM";
  EXPECT_EQ(RemoteTempo(127, 0), kMaxTempo) << "4627 would read past the tempo table";
  Reset();
  // The base travels in the low byte of the argument, not in the number part that Number fills.
  // The result is 224000 / 127 = 1763, plus 64, which is 1827 or 182.7 BPM.
  Fire(kRcTempo, 100, 0, 64);  // base byte 100
  EXPECT_EQ(EffectiveTempo(), (450 - 100) * 64 * 10 / 127 + 64);
}

// Compares the jog amounts with a formula written out again here, then follows two kinds of jog
// through the idle pass: one that moves once and one that repeats.
TEST_F(RemoteCommands, JogsMoveBySquareOfTheOffsetAndStopAtTheEnds) {
  // The amounts are worked out from this bar, while the fired jogs use the song's own. The
  // position checks below hold only as long as the song's bars are 1536 ticks too.
  constexpr int32_t kBar = 1536;
  // Offsets up to 3 either way do nothing, so a control resting near its middle does not creep.
  // From there the move grows with the square, rounded by the added half of 8192: 4 gives 3 ticks,
  // 20 gives 75 and 61 gives 698. 62 is a whole bar and 63 is two. The sign goes back on at the
  // end, so both directions move equally far.
  const auto formula = [](int32_t o) {
    const int32_t size = o < 0 ? -o : o;
    if (size <= 3) return 0;
    const int32_t moved = size < 62 ? (kBar * size * size + 4096) / 8192 : size == 62 ? kBar : 2 * kBar;
    return o < 0 ? -moved : moved;
  };
  for (int32_t o : {0, 2, -3, 4, -4, 20, 61, -61, 62, 63, -63})
    EXPECT_EQ(RemoteJogAmount(o, kBar), formula(o)) << o;
  EXPECT_EQ(RemoteJogAmount(2, kBar), 0) << "a value of 66 moves nothing";
  EXPECT_EQ(RemoteJogAmount(63, kBar), 2 * RemoteJogAmount(62, kBar));

  // A wheel's turn moves once, when the idle pass comes.
  Reset();
  gSongPosition.tick = 1000;
  // The offset is counted from 64, so 84 means 20 up. Firing only notes the amount and leaves the
  // position alone.
  Fire(kRcWheelJog, 0, 0, 64 + 20);
  EXPECT_EQ(gSongPosition.tick, 1000) << "not before the idle pass";
  // The idle pass adds the waiting 75 ticks, giving 1075, and uses them up; the second pass finds
  // nothing to add.
  RemoteDisplayAndFeedback();
  EXPECT_EQ(gSongPosition.tick, 1000 + formula(20));
  RemoteDisplayAndFeedback();
  EXPECT_EQ(gSongPosition.tick, 1000 + formula(20)) << "used once";
  // A controller jog keeps going, sooner each step, and stops at the start.
  Reset();
  gSongPosition.tick = 1000;
  // Value 1 is the offset -63, two bars or 3072 ticks back. From 1000 that would be below the
  // song's start, so the position is held at tick 1 and the repeating jog is ended.
  Fire(kRcControllerJog, 0, 0, 64 - 63);
  RemoteDisplayAndFeedback();
  EXPECT_EQ(gSongPosition.tick, 1) << "two bars back from 1000 end at tick 1";
  EXPECT_EQ(gRemoteJog.amount, 0) << "the jog stops there";
  gSongPosition.tick = 100;
  // The list is not cleared here, so the entry from the first controller jog is still in front and
  // takes this message. That works because both entries carry the same command and argument. The
  // move is 19 ticks, from 100 to 119.
  Fire(kRcControllerJog, 0, 0, 64 + 10);
  RemoteDisplayAndFeedback();
  EXPECT_EQ(gSongPosition.tick, 100 + formula(10));
  EXPECT_NE(gRemoteJog.amount, 0) << "it goes on";
  EXPECT_EQ(gRemoteJog.interval, 2u) << "the next step comes sooner";
  // This jog is still running and Reset does not stop it. Left alone, it would move the position
  // in the next idle pass of a later test.
  gRemoteJog = {};
}

// Arms the current track, takes that back, and does it again, each through a fired command.
TEST_F(RemoteCommands, UndoAndRedoTakeBackAndRedoTheLastStep) {
  Reset();
  Fire(kRcArm, 0, 0, 127);
  ASSERT_NE(TrackAt(1)->stateFlags & kTrackStateArmed, 0) << "armed as one undoable step";
  // Undo is sent on the same controller as the arm command. With the arm entry still in front, the
  // message would run that command again.
  gGlobalRemoteList.clear();
  Fire(kRcUndo, 0, 0, 127);
  EXPECT_EQ(GetTrackByIndex(1)->stateFlags & kTrackStateArmed, 0) << "undone";
  gGlobalRemoteList.clear();
  Fire(kRcRedo, 0, 0, 127);
  EXPECT_NE(GetTrackByIndex(1)->stateFlags & kTrackStateArmed, 0) << "redone";
  gGlobalRemoteList.clear();
  // With the redo steps used up, a further redo must leave the track armed and not take anything
  // back.
  Fire(kRcRedo, 0, 0, 127);  // nothing left to redo
  EXPECT_NE(GetTrackByIndex(1)->stateFlags & kTrackStateArmed, 0);
}

// A command record that reaches recording through an input queue runs its
// command, and the take keeps nothing of it.
TEST_F(RemoteCommands, ARecordReadByRecordingRunsAndIsNotRecorded) {
  Reset();
  WireWindows();
  MidiInputQueue queue{};
  ASSERT_EQ(AllocateRecordBufferOfSize(&queue, 4096), noErr);
  OpenRecordBuffer(&queue);
  // Nothing may be written into the take, so the write position is kept here and compared after
  // the event has gone through.
  const uint8_t* before = queue.record.write;
  InputEvent record = {};
  // Built by hand in the form matching queues: the marker status, the command in data1, the value
  // in data2, and the place of the entry in the reserved bytes.
  record.status = kRemoteMarkerStatus;
  record.data1 = kRcTrackVolume;
  record.data2 = 12;
  record.reserved[kCommandListAt] = kRemoteListCount;  // no entry: the current track's fader
  EXPECT_TRUE(RecordEvent(100, &record, &queue, true));
  EXPECT_EQ(Level(1), 12);
  EXPECT_EQ(queue.record.write, before);
  DisposeRecordBuffer(&queue);
}

// An entry can be gone by the time its record runs. The command then goes ahead with an argument
// of 0, which each command reads in its own way.
TEST_F(RemoteCommands, ARecordWhoseEntryWentAwayStillRunsWithoutIt) {
  Reset();
  InputEvent record = {};
  record.status = kRemoteMarkerStatus;
  record.data1 = kRcTrackVolume;
  record.data2 = 12;
  record.reserved[kCommandListAt] = kRemoteListCount;  // no such list
  ExecuteRemoteCommand(record);
  EXPECT_EQ(Level(1), 12) << "the fader type of a lost entry is the current track's";
  record.reserved[kCommandListAt] = kRemoteListGlobal;
  // Here the list exists but is empty after Reset, so the index points past its end, the other way
  // an entry can be lost.
  record.reserved[kCommandEntryAt] = 200;  // no such entry
  // For this command 0 is a track number, so track 0 is muted, although track 1 is current and
  // took the fader change above.
  record.data1 = kRcMuteTrack;
  ExecuteRemoteCommand(record);
  EXPECT_TRUE(Muted(0)) << "track number 0 of a lost entry";
}


// The shortcuts a keystroke entry meets: Ctrl+S runs command 101, F5
// command 102, S alone command 103. The frame records the commands; the
// window with the focus the keys posted to it.
constexpr char kKeyClass[] = "RemoteKeystrokeTest";
// Letter keys have their capital's character code as virtual key code, so 'S' and 'Q' can be used
// directly.
constexpr uint8_t kKeyS = 'S', kKeyQ = 'Q', kKeyF5 = 0x74;
std::vector<UINT> gShortcutsRun;
HACCEL gTestShortcuts = 0;
int32_t gNestedSends = 0;
// While this holds an entry, each shortcut that runs sends that keystroke from inside its own
// handling. Empty turns it off.
std::vector<uint8_t> gNestedEntry;

// Serves both the frame and the focus window. Shortcuts arrive as WM_COMMAND with their number in
// the low word; the rest goes to the default handling.
LRESULT KeyTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    gShortcutsRun.push_back(LOWORD(wParam));
    // A shortcut that runs the waiting commands meets another keystroke.
    if (!gNestedEntry.empty()) {
      // Counted before the call, so the test can tell a nested keystroke that was sent and dropped
      // from one that was not sent at all.
      ++gNestedSends;
      SendRemoteKeystroke(gNestedEntry.data());
    }
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Adds a real frame window, a child window to hold the focus, and a small shortcut table, and
// points the program's hooks at them. A keystroke then either comes back as a command in
// gShortcutsRun or lies in the thread's message queue, where TakePosted picks it up.
class RemoteKeystrokes : public RemoteCommands {
 protected:
  void SetUp() override {
    RemoteCommands::SetUp();
    if (HasFatalFailure()) return;
    // Windows refuses to register the same class name twice in a process, so this runs once and
    // its result is kept for the later tests.
    static const bool registered = [] {
      WNDCLASS c{0, KeyTestProc, 0, 0, 0, 0, 0, 0, nullptr, kKeyClass};
      return RegisterClass(&c) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_ = CreateWindowEx(0, kKeyClass, "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    focus_ = CreateWindowEx(0, kKeyClass, "Focus", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, frame_, 1, 0, nullptr);
    ASSERT_NE(focus_, 0u);
    // A shortcut fits only with exactly its own modifier keys, so S and Ctrl+S can stand side by
    // side.
    const ACCEL table[] = {{FVIRTKEY | FCONTROL, kKeyS, 101}, {FVIRTKEY, kKeyF5, 102}, {FVIRTKEY, kKeyS, 103}};
    gTestShortcuts = CreateAcceleratorTable(table, 3);
    saved_ = gProgram;
    // The hook lambdas capture nothing, so the frame reaches them through a static member and not
    // through frame_.
    gFrame = frame_;
    gProgram.GetFrameWindow = [] { return gFrame; };
    gProgram.GetMainAccelerators = [] { return gTestShortcuts; };
    gShortcutsRun.clear();
    gNestedEntry.clear();
    gNestedSends = 0;
    // Showing the windows can leave messages waiting; they are cleared away before a test counts
    // what was posted.
    TakePosted();
  }
  void TearDown() override {
    // The hooks go back before the table is destroyed, so that no hook hands out a dead table.
    gProgram = saved_;
    DestroyAcceleratorTable(gTestShortcuts);
    gTestShortcuts = 0;
    // Destroying the frame takes its child, the focus window, with it.
    if (IsWindow(frame_)) DestroyWindow(frame_);
    RemoteCommands::TearDown();
  }
  // A keystroke entry for the key with its scan code and key flags.
  static std::vector<uint8_t> Keystroke(uint8_t key, uint8_t scan, uint8_t keyFlags) {
    std::vector<uint8_t> entry(kRemoteEntrySize, 0);
    entry[kRemoteStatusAt] = kController;
    // The key is in the low byte and the scan code in the next: Q, 0x51, with scan code 0x10
    // becomes 0x1051.
    SetRemoteField32(entry.data(), kRemoteArgumentAt, int32_t(key | scan << 8));
    entry[kRemoteKeyFlagsAt] = keyFlags;
    return entry;
  }
  // The key messages posted since the last call: window, kind, key, lParam.
  struct Posted {
    HWND window;
    UINT kind;
    WPARAM key;
    LPARAM lParam;
  };
  static std::vector<Posted> TakePosted() {
    std::vector<Posted> posted;
    MSG message{};
    // A window of 0 takes the messages of all the thread's windows, so a key that went to the
    // wrong one is found as well.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
        posted.push_back({message.hwnd, message.message, message.wParam, message.lParam});
      else
        DispatchMessage(&message);  // paints and the like, which would come back until handled
    }
    return posted;
  }
  static HWND gFrame;
  HWND frame_ = 0, focus_ = 0;
  ProgramHooks saved_{};
};
HWND RemoteKeystrokes::gFrame = 0;

TEST_F(RemoteKeystrokes, AKeyMeetsTheShortcutsOrGoesToTheFocusWindow) {
  // The focus is checked before any key is sent, because without a focus window the keys would go
  // to the frame.
  SetFocus(focus_);
  ASSERT_EQ(GetFocus(), focus_);
  struct Case {
    const char* what;
    uint8_t key, keyFlags;
    std::vector<UINT> shortcuts;
    UINT postedKind;  // 0: nothing posted
  };
  const Case cases[] = {
      {"F5 is a shortcut of its own", kKeyF5, 0, {102}, 0},
      {"S alone meets the S shortcut, not Ctrl+S", kKeyS, 0, {103}, 0},
      {"with the Ctrl flag S is Ctrl+S, pressed without Ctrl", kKeyS, kRemoteKeyCtrl, {101}, 0},
      {"with the Ctrl flag the other shortcuts are off", kKeyF5, kRemoteKeyCtrl, {}, WM_KEYDOWN},
      {"a key no shortcut names goes to the focus", kKeyQ, 0, {}, WM_KEYDOWN},
      {"with the Alt flag it is a system key", kKeyQ, kRemoteKeyAlt, {}, WM_SYSKEYDOWN},
  };
  // In the posted message this scan code gives an lParam of 0x100001, or 0x20100001 with Alt.
  constexpr uint8_t kScan = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gShortcutsRun.clear();
    const std::vector<uint8_t> entry = Keystroke(c.key, kScan, c.keyFlags);
    SendRemoteKeystroke(entry.data());
    // Compared before any message is fetched: a shortcut's command has to arrive during the call
    // itself.
    EXPECT_EQ(gShortcutsRun, c.shortcuts);
    const std::vector<Posted> posted = TakePosted();
    if (c.postedKind == 0) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, focus_);
    EXPECT_EQ(posted[0].kind, c.postedKind);
    EXPECT_EQ(posted[0].key, c.key);
    // One repeat, the scan code in bits 16-23, Alt's context in bit 29.
    const LPARAM expected = LPARAM(1 | kScan << 16 | (c.postedKind == WM_SYSKEYDOWN ? 1u << 29 : 0u));
    EXPECT_EQ(posted[0].lParam, expected);
  }
  // The shortcuts the Ctrl flag used went away with the key: the program's
  // own table is whole.
  EXPECT_EQ(CopyAcceleratorTable(gTestShortcuts, nullptr, 0), 3);
}

TEST_F(RemoteKeystrokes, AKeystrokeCommandFromAControllerPressesItsKeyOnceEvenWhenAShortcutSendsAnother) {
  SetFocus(0);
  // The keystroke command fired from a controller: F5 runs its shortcut,
  // which sends Q while it runs; that nested key is not pressed.
  gNestedEntry = Keystroke(kKeyQ, 0, 0);
  // The argument is the bare key, so scan code and key flags are 0. The whole path from the
  // controller message to the shortcut is taken here.
  Fire(kRemoteKeystroke, kKeyF5, 0, 127);
  EXPECT_EQ(gShortcutsRun, std::vector<UINT>{102});
  EXPECT_EQ(gNestedSends, 1);
  EXPECT_TRUE(TakePosted().empty()) << "the nested Q went nowhere";
  // Afterwards a key with no shortcut goes to the frame when no window has
  // the focus.
  gNestedEntry.clear();
  // Sending Q again, now from outside a shortcut, shows that the block on nested keys ended with
  // the first keystroke.
  const std::vector<uint8_t> q = Keystroke(kKeyQ, 0, 0);
  SendRemoteKeystroke(q.data());
  const std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].window, frame_);
}

}  // namespace
