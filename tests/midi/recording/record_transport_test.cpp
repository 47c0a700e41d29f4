// Recording as the user records: a record request through the transport,
// the manual MIDI clock counting in and playing, a keyboard on the loopback
// input, and the service pass's procedures taking what it plays into the
// armed track until the transport stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midi/input/input_queues.h"
#include "midi/ports/midi_devices.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/input/thru.h"
#include "model/track_records.h"
#include "model/event_list_merge.h"
#include "model/iterators.h"
#include "model/section_lifecycle.h"
#include "model/selection_range.h"
#include "tests/docs/document_file.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kBar = 1536;
constexpr int32_t kBar2 = kBar + 1;
constexpr int32_t kBar4 = 3 * kBar + 1;
constexpr int32_t kArmedTrack = kNotesTrack;
constexpr int32_t kLoopEnd = 2 * kBar + 1;

class RecordTransport : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 256), noErr);
    // Thru as the armed track sets it: its channel 6 and transpose, on
    // loopback 2.
    queue_.inputFlags = kInputThruOn;
    queue_.thru.send = SendToLoopback2;
    queue_.thru.forcedChannel = 5;
    queue_.thru.transpose = 12;
    gMidiInputList = &queue_;
    const int32_t device = InputNumber("Kestel Loopback 1");
    ASSERT_GE(device, 0);
    MidiDeviceRecord& keyboard = gMidiSetup.inputs[0];
    keyboard = {};
    keyboard.hash = 0x4B42;
    keyboard.mode = kMidiModeRecord;
    keyboard.deviceNumber = uint32_t(device + 1);
    HMIDIIN handle = 0;
    ASSERT_EQ(midiInOpen(&handle, uint32_t(device), MidiInCallback, reinterpret_cast<uintptr_t>(&keyboard),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    keyboard.handle = handle;
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);

    Track* armed = TrackAt(kArmedTrack);
    armed->stateFlags |= kTrackStateArmed;
    armed->inputIndex = 0;
    gCurrentSection->recordTrack = int8_t(armed->number);
    gRecordCriteria = kRecordEverything | kRecordSysex;
    gSysexInputBufferSize = 16;  // device buffers of 8 bytes
  }

  void TearDown() override {
    const HMIDIIN handle = gMidiSetup.inputs[0].handle;
    if (handle != 0) {
      midiInStop(handle);
      midiInReset(handle);
      EXPECT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
    }
    gMidiSetup.inputs[0] = {};
    ReleaseDocumentState();
    TransportSong::TearDown();
    gMidiInputList = nullptr;
    gRecordCriteria = 0;
    gSysexInputBufferSize = 0;
    gTransportSettings = 0;
    gRecordOptions = 0;
    gCountOffMode = 0;
    gCountOffBarsBeforePlay = 0;
    gEngineEvents.store(0);
    gMaxTakeTracks = 4;
  }

  // What the keyboard plays, at the engine's present time; returns once the
  // destination has queued it.
  void Key(std::vector<uint8_t> bytes) {
    const uint32_t before = queue_.ring.enqueuePosition.load();
    ASSERT_EQ(MidiLoopbackInject(0, bytes.data(), int32_t(bytes.size())), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([&] { return queue_.ring.enqueuePosition.load() != before; }));
  }
  void KeyAt(int32_t tick, std::vector<uint8_t> bytes) {
    RunClockToTick(tick);
    ASSERT_EQ(gTickCount.load(), tick);
    Key(std::move(bytes));
    ServicePass();
  }
  // Steps the count-in to a beat and clock of its bar.
  static void CountInTo(int32_t beat, int32_t clock) {
    for (int32_t guard = 0; guard < 10000; ++guard) {
      if (gBeatInBar.load() == beat && gClockInBeat.load() >= clock) return;
      MmTimerStep(1);
    }
    FAIL() << "the count-in never reached beat " << beat;
  }

  // Loop recording over the first two bars from the start, three takes
  // (one fewer than the most in a range mode), with the song silent: what it
  // plays on loopback 1 would come back in.
  void PrepareLoop(uint8_t mode) {
    gEngineEvents.store(mode);
    gTransportSettings = kTransportSettingCueRange;
    gMaxTakeTracks = 4;
    gCueStart = {1, 0, 0.0f};
    gCueEnd = {kLoopEnd, 0, 0.0f};
    SetLocatorTick(&gPunchInLocator, 1);
    LocateSongPosition(1);
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      TrackAt(i)->playFlags = uint8_t((TrackAt(i)->playFlags & ~kTrackAudible) | kTrackMute);
    }
    SetCurrentTrackIndex(kArmedTrack);
    ASSERT_EQ(MergeEventsInRange(1, 0x7FFFFFFF, 0, true), noErr);
  }
  // Saves the song, empties every track and opens the saved file again:
  // whatever the tests then find was read back from the file.
  void SaveAndReopen(const char* folder) {
    const std::string path = MakeTestFolder(folder) + "/song.bysq";
    gDocHeader.clocksPerQuarter = uint16_t(gClocksPerQuarter);
    ASSERT_EQ(WriteDocumentTo(path), noErr);
    ForEachTrack(ClearTrackContents, nullptr);
    ASSERT_TRUE(Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF).empty());
    MessageJournalClear();
    RecordReports();
    ReadDocumentFrom(path);
    EXPECT_TRUE(MessageJournalEntries().empty()) << MessageJournalEntries()[0].text;
    SelectSectionByIndex(0);
  }
  // Steps the clock through the cycle's jump back to its start.
  static void RunThroughCycleJump() {
    const int32_t before = gTickCount.load();
    for (int32_t guard = 0; guard < 10000 && gTickCount.load() >= before; ++guard) MmTimerStep(1);
  }

  InputRingSlot slots_[256] = {};
  MidiInputQueue queue_ = {};
};

// A recording that reads no MIDI input (an audio take on a machine with no
// MIDI input destination) ends at the stop like any other: the record
// pass's end does not wait for an input that does not exist.
TEST_F(RecordTransport, ARecordingWithoutMidiInputsEndsAtTheStop) {
  gMidiInputList = nullptr;
  Request(kTransportRecordStart);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kBar2);
  Request(kTransportStop);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  EXPECT_EQ(gRecording.load(), 0);
}

TEST_F(RecordTransport, PunchedPassAfterACountInRecordsWhatThePunchWindowHolds) {
  const std::vector<Row> before = Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF);
  SetPunchTimes(kBar2, kBar4, true);
  gCountOffMode = 1;
  gCountOffBarsBeforePlay = 1;
  LocateSongPosition(kBar2);
  Request(kTransportRecordStart);
  ASSERT_EQ(gCountInBars.load(), 1);

  CountInTo(2, 10);
  Key({0x90, 62, 50});  // too early in the count-in: dropped
  Key({0x80, 62, 0});
  ServicePass();
  CountInTo(3, 300);
  Key({0x90, 60, 90});  // in its last sixteenth: recorded at the punch-in
  ServicePass();

  KeyAt(kBar2 + 63, {0x80, 60, 33});
  for (uint8_t pitch : {48, 52, 55}) KeyAt(1900, {0x91, pitch, 70});
  for (uint8_t pitch : {48, 52, 55}) KeyAt(2092, {0x81, pitch, 0});
  for (uint8_t value : {1, 2, 3}) KeyAt(2300, {0xB0, 11, value});
  // Twenty bytes: three of the device's eight-byte buffers, one event.
  RunClockToTick(2500);
  std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C};
  while (sysex.size() < 19) sysex.push_back(uint8_t(sysex.size()));
  sysex.push_back(0xF7);
  Key(sysex);
  ServicePass();
  KeyAt(2700, {0xC0, 9});
  KeyAt(kBar4, {0x90, 72, 100});  // at the punch-out: dropped
  KeyAt(kBar4 + 50, {0x80, 72, 0});
  // Held with the pedal down as the recording stops: let go of at once.
  Sent(1);
  KeyAt(kBar4 + 100, {0x90, 120, 99});
  KeyAt(kBar4 + 101, {0xB0, 64, 127});
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  // On the input's forced channel, as thru plays them.
  const std::vector<Row> recorded = {
      {kBar2, 0x95, 60, 90, 63},     {1900, 0x95, 48, 70, 192}, {1900, 0x95, 52, 70, 192},
      {1900, 0x95, 55, 70, 192},     {2300, 0xB5, 11, 1, 0},    {2300, 0xB5, 11, 2, 0},
      {2300, 0xB5, 11, 3, 0},        {2500, 0x40, 0x43, 0xF7, 19}, {2700, 0xC5, 9, 0, 0},
  };
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen("punched"));
  const Handle list = TrackAt(kArmedTrack)->eventList;
  EXPECT_EQ(Rows(list, kBar2, kBar4), recorded);
  EXPECT_EQ(RowsOutside(Rows(list, 0, 0x7FFFFFFF), kBar2, kBar4), RowsOutside(before, kBar2, kBar4));

  // Thru played the keyboard on the armed track's channel and transpose,
  // clamped at the top, and the stop let go of the pedal and the note.
  std::vector<std::vector<uint8_t>> thru;
  for (const SentMessage& m : ChannelMessages(Sent(1))) {
    if ((m.bytes[0] & 0x0F) == 5) thru.push_back(m.bytes);
  }
  ASSERT_GE(thru.size(), 4u);
  EXPECT_EQ(thru[0], (std::vector<uint8_t>{0x95, 127, 99}));
  EXPECT_EQ(thru[1], (std::vector<uint8_t>{0xB5, 64, 127}));
  EXPECT_EQ(thru[thru.size() - 2], (std::vector<uint8_t>{0xB5, 64, 0}));
  EXPECT_EQ(thru.back(), (std::vector<uint8_t>{0x95, 127, 0}));
}

TEST_F(RecordTransport, OverdubKeepsWhatThePunchWindowHeldAndReplaceDoesNot) {
  const std::vector<Row> window = Rows(TrackAt(kArmedTrack)->eventList, kBar2, kBar4);
  ASSERT_FALSE(window.empty());
  // Overdubbing, the track is heard: on loopback 2, so that it does not come
  // back in on loopback 1.
  TrackAt(kArmedTrack)->outputPort = 1;
  const Row overdubbed = {2050, 0xB5, 30, 99, 0};
  std::vector<Row> kept = window;
  const auto later = [](const Row& a, const Row& b) { return std::get<0>(a) < std::get<0>(b); };
  kept.insert(std::upper_bound(kept.begin(), kept.end(), overdubbed, later), overdubbed);
  struct Pass {
    bool overdub;
    Row played;
    std::vector<Row> window;  // afterwards
  };
  const Pass passes[] = {
      {true, overdubbed, kept},
      {false, {2060, 0xB5, 30, 98, 0}, {{2060, 0xB5, 30, 98, 0}}},
  };
  for (const Pass& pass : passes) {
    gRecordOptions = pass.overdub ? kRecordOverdub : 0;
    SetPunchTimes(kBar2, kBar4, true);
    LocateSongPosition(kBar2);
    Request(kTransportRecordStart);
    KeyAt(std::get<0>(pass.played), {0xB0, uint8_t(std::get<2>(pass.played)), uint8_t(std::get<3>(pass.played))});
    RunClockToTick(kBar4 + 10);
    Request(kTransportStop);
    SettleTransport();
    ASSERT_TRUE(TransportAtRest());
    EXPECT_EQ(Rows(TrackAt(kArmedTrack)->eventList, kBar2, kBar4), pass.window) << pass.overdub;
  }
}

TEST_F(RecordTransport, LoopPassesLandOnNamedTakesAndANoteHeldAcrossTheCycleEnds) {
  ASSERT_NO_FATAL_FAILURE(PrepareLoop(kEngineLoopRecording));
  const int32_t tracksBefore = gCurrentSection->trackCount;
  Request(kTransportRecordStart);
  ASSERT_EQ(gCurrentSection->trackCount, tracksBefore + 2);

  const std::vector<std::vector<std::pair<int32_t, std::vector<uint8_t>>>> passes = {
      {{100, {0x90, 60, 100}}, {200, {0x80, 60, 0}}, {3000, {0x90, 62, 90}}},
      {{50, {0x80, 62, 0}}, {500, {0x90, 64, 80}}, {600, {0x80, 64, 0}}},
      {{700, {0x90, 65, 70}}, {800, {0x80, 65, 0}}},
  };
  for (const auto& pass : passes) {
    for (const auto& [tick, bytes] : pass) KeyAt(tick, bytes);
    RunThroughCycleJump();  // where the pass ends
    ServicePass();
    ServicePass();
  }
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen("takes"));
  ASSERT_EQ(gCurrentSection->trackCount, tracksBefore + 2);
  const std::vector<std::vector<Row>> takes = {
      {{100, 0x95, 60, 100, 100}, {3000, 0x95, 62, 90, (kLoopEnd - 3000) + (50 - 1)}},
      {{500, 0x95, 64, 80, 100}},
      {{700, 0x95, 65, 70, 100}},
  };
  const int32_t takeTracks[] = {kArmedTrack, tracksBefore, tracksBefore + 1};
  for (size_t take = 0; take < std::size(takeTracks); ++take) {
    const Track* track = TrackAt(takeTracks[take]);
    EXPECT_EQ(Rows(track->eventList, 1, kLoopEnd), takes[take]) << take;
    if (take > 0) EXPECT_EQ(std::string(reinterpret_cast<const char*>(track->name), 4), "Take") << take;
    EXPECT_TRUE(track->playFlags & kTrackMute) << take;  // muted once recorded
  }
}

TEST_F(RecordTransport, BuildingASongEachTakeRunsAWholeCycleFromItsFirstEvent) {
  ASSERT_NO_FATAL_FAILURE(PrepareLoop(kEngineLoopRecording | kEngineSongBuilding));
  const int32_t tracksBefore = gCurrentSection->trackCount;
  Request(kTransportRecordStart);
  KeyAt(1000, {0xB0, 20, 1});  // the take ends where this pass began
  KeyAt(2000, {0xB0, 20, 2});
  RunThroughCycleJump();
  ServicePass();
  KeyAt(500, {0xB0, 20, 3});
  RunClockToTick(999);  // the take's cycle is through
  ServicePass();
  ServicePass();
  KeyAt(1200, {0xB0, 21, 4});
  KeyAt(3000, {0xB0, 21, 5});
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  // The third take, never played, is gone.
  ASSERT_EQ(gCurrentSection->trackCount, tracksBefore + 1);
  const std::vector<std::vector<Row>> takes = {
      {{500, 0xB5, 20, 3, 0}, {1000, 0xB5, 20, 1, 0}, {2000, 0xB5, 20, 2, 0}},
      {{1200, 0xB5, 21, 4, 0}, {3000, 0xB5, 21, 5, 0}},
  };
  const int32_t takeTracks[] = {kArmedTrack, tracksBefore};
  for (size_t take = 0; take < std::size(takeTracks); ++take) {
    EXPECT_EQ(Rows(TrackAt(takeTracks[take])->eventList, 1, kLoopEnd), takes[take]) << take;
  }
}

// Recording over a cue range from bar 2 replaces the track from there on:
// what the track held is not heard while recording (the track plays on the
// loopback the keyboard comes in on, so anything it sounded would be
// recorded again), and afterwards what lies before bar 2 sounds again.
TEST_F(RecordTransport, CueRangeRecordingSilencesTheTrackUntilPlayEnds) {
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    if (i != kArmedTrack) TrackAt(i)->playFlags = uint8_t((TrackAt(i)->playFlags & ~kTrackAudible) | kTrackMute);
  }
  const std::vector<Row> before = Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF);
  ASSERT_FALSE(Rows(TrackAt(kArmedTrack)->eventList, kBar2, 0x7FFFFFFF).empty());
  const auto eventFlags = [this] {
    std::vector<uint8_t> flags;
    const EventBlock block = EventBlockOf(TrackAt(kArmedTrack)->eventList);
    for (uint8_t* at = block.start; EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
      auto* e = reinterpret_cast<TrackEvent*>(at);
      if (e->time == 0) break;
      flags.push_back(e->flags & kEventSilencedForRecording);
      at += CheckedEventLength(e, block.end);
    }
    return flags;
  };
  gTransportSettings = kTransportSettingCueRange;
  SetLocatorTick(&gPunchInLocator, kBar2);
  Request(kTransportRecordStart);
  const std::vector<uint8_t> silenced = eventFlags();
  EXPECT_EQ(silenced, std::vector<uint8_t>(before.size(), kEventSilencedForRecording));
  EXPECT_TRUE(TrackAt(kArmedTrack)->oldVersionValue & kTrackEventsSilenced);
  KeyAt(2000, {0xB0, 30, 99});
  RunClockToTick(kBar4);
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  const Handle list = TrackAt(kArmedTrack)->eventList;
  EXPECT_EQ(Rows(list, kBar2, 0x7FFFFFFF), (std::vector<Row>{{2000, 0xB5, 30, 99, 0}}));
  EXPECT_EQ(Rows(list, 0, kBar2), RowsOutside(before, kBar2, 0x7FFFFFFF));
  EXPECT_EQ(eventFlags(), std::vector<uint8_t>(Rows(list, 0, 0x7FFFFFFF).size(), 0));
  EXPECT_FALSE(TrackAt(kArmedTrack)->oldVersionValue & kTrackEventsSilenced);
}

TEST_F(RecordTransport, RecordingOnTimeCodeFollowsAnExternalClock) {
  gEngineFlags.fetch_or(kEngineFlagFollowsTimeCode);
  Request(kTransportRecordStart);
  EXPECT_EQ(gExternalSync.load(), 1);
  EXPECT_TRUE(gEngineFlags2.load() & kEngineFlag2RecordsOnTimeCode);
  Request(kTransportStop);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagFollowsTimeCode));
  gEngineFlags2.store(0);
  gExternalSync.store(0);
}

TEST_F(RecordTransport, ARecordRequestThatCannotRecordSaysWhyAndChangesNothing) {
  struct Case {
    const char* message;
    int8_t recordTrack;  // -1: none
    uint8_t playFlags;
    bool loopWithoutRange;
  };
  const Case cases[] = {
      {"No record track selected.", -1, 0, false},
      {"Cannot perform that operation on an archived track.", int8_t(kArmedTrack), kTrackNeverAudible, false},
      {"Please make a selection and try Loop Recording again.", int8_t(kArmedTrack), 0, true},
  };
  const std::vector<Row> before = Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF);
  const int32_t tracks = gCurrentSection->trackCount;
  const uint8_t playFlags = TrackAt(kArmedTrack)->playFlags;
  for (const Case& c : cases) {
    MessageJournalClear();
    RecordReports();
    gCurrentSection->recordTrack = c.recordTrack < 0 ? int8_t(-1) : int8_t(TrackAt(kArmedTrack)->number);
    TrackAt(kArmedTrack)->playFlags = uint8_t(playFlags | c.playFlags);
    gEngineEvents.store(c.loopWithoutRange ? kEngineLoopRecording : 0);
    gTransportSettings = c.loopWithoutRange ? kTransportSettingCueRange : 0;
    gCueStart = {1, 0, 0.0f};
    gCueEnd = {1, 0, 0.0f};
    gSelectionEndTick = gSelectionStartTick;
    Request(kTransportRecordStart);
    SettleTransport();
    EXPECT_TRUE(TransportAtRest()) << c.message;
    const auto shown = MessageJournalEntries();
    ASSERT_FALSE(shown.empty()) << c.message;
    EXPECT_EQ(shown.back().text, c.message);
    TrackAt(kArmedTrack)->playFlags = playFlags;
    EXPECT_EQ(gCurrentSection->trackCount, tracks) << c.message;
    EXPECT_EQ(Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF), before) << c.message;
  }
}

}  // namespace
