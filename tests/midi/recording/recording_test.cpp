// Recording a pass: events reach the destination as the devices deliver
// them, the pass takes them through the count-in and the punch window into
// the record buffer, and the closed buffer is merged into the record track,
// saved and read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "midi/input/input_queues.h"
#include "midi/clock/midi_clock.h"
#include "midi/sync/sync_input.h"
#include "midi/input/midi_devices_input.h"
#include "midi/clock/midi_packet.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/commands_hooks.h"
#include "model/conductor_state.h"
#include "tests/docs/document_test_song.h"
#include "tests/midi/event_rows.h"
#include "tests/support/wait_until.h"

namespace {

std::string NameOf(const Track* t) { return std::string(reinterpret_cast<const char*>(t->name), kTrackNameLength); }

constexpr int32_t kBar = 1536;
constexpr int32_t kPunchIn = kBar + 1;       // bar 2
constexpr int32_t kPunchOut = 3 * kBar + 1;  // bar 4
constexpr int32_t kRecordedTrack = 3;

class RecordingTest : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    BuildSong();
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 256), noErr);
    queue_.thru.forcedChannel = kThruChannelKept;
    gMidiInputList = &queue_;
    gRecordCriteria = 0x1BF | kRecordSysex;
    gSysexInputBufferSize = 4096;
    SetLocatorTick(&gPunchInLocator, kPunchIn);
    SetLocatorTick(&gPunchOutLocator, kPunchOut);
    gMidiTimer.mode.store(kClockModeInternalPlay);
    gBeatsPerBar.store(4);
    gClocksPerBeat.store(384);
    keyboard_.hash = 0x1234;
    keyboard_.mode = kMidiModeRecord;
    SetCurrentTrackIndex(kRecordedTrack);
    gRecordTrack = gCurrentTrack;
    ASSERT_EQ(AllocateRecordBufferOfSize(&queue_, 64 * 1024), noErr);
    OpenRecordBuffer(&queue_);
    SetSysExRecording(1);
  }
  void TearDown() override {
    SetSysExRecording(3);
    DisposeRecordBuffer(&queue_);
    gMidiInputList = nullptr;
    gRecordTrack = nullptr;
    gMidiTimer.mode.store(kClockModeOff);
    gCountInBars.store(0);
    gCountInWait.store(0);
    gCountInNow = 0;
    gTickCount.store(0);
    gRecordCriteria = 0;
    gEngineEvents.store(0);
    DocumentSong::TearDown();
  }

  // A message from the keyboard at the engine's present time.
  void Play(std::vector<uint8_t> bytes) {
    MidiPacket packet = {};
    packet.length = uint8_t(kMidiPacketHeaderSize + bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    RouteMidiInput(&packet, &keyboard_, GetInputTimeStamp());
  }
  void PlayAt(int32_t tick, std::vector<uint8_t> bytes) {
    gTickCount.store(tick);
    Play(std::move(bytes));
    DrainInputQueueIntoBuffer(&queue_);
  }
  // One SysEx buffer of the device.
  void SysexBuffer(int32_t tick, std::vector<uint8_t> bytes) {
    gTickCount.store(tick);
    SysexInputHeader input = {};
    input.header.data = bytes.data();
    input.header.bytesRecorded = uint32_t(bytes.size());
    MidiInCallback(0, MIM_LONGDATA, reinterpret_cast<uintptr_t>(&keyboard_), reinterpret_cast<uintptr_t>(&input), 0);
  }
  // During the count-in, at a beat and clock of its one bar.
  void PlayInCountIn(int32_t beat, int32_t clock, std::vector<uint8_t> bytes) {
    gCountInBars.store(1);
    gBeatInBar.store(uint16_t(beat));
    gClockInBeat.store(int16_t(clock));
    Play(std::move(bytes));
    DrainInputQueueIntoBuffer(&queue_);
  }

  InputRingSlot slots_[256] = {};
  MidiInputQueue queue_ = {};
  MidiDeviceRecord keyboard_ = {};
};

TEST_F(RecordingTest, PassKeepsWhatThePunchWindowAndCountInAllowAndSurvivesSaving) {
  const std::vector<Row> before = Rows(TrackAt(kRecordedTrack)->eventList, 0, 0x7FFFFFFF);
  gTickCount.store(kPunchIn - kBar);
  PlayInCountIn(2, 10, {0x90, 62, 50});   // too early in the count-in: dropped
  PlayInCountIn(2, 20, {0x80, 62, 0});
  PlayInCountIn(3, 300, {0x90, 60, 90});  // its last sixteenth: at the punch-in
  gCountInBars.store(0);
  PlayAt(kPunchIn + 63, {0x80, 60, 33});
  PlayAt(kPunchIn - 10, {0x90, 70, 1});  // before the punch-in
  for (uint8_t pitch : {64, 67, 71}) PlayAt(2000, {0x90, pitch, 80});
  for (uint8_t pitch : {64, 67, 71}) PlayAt(2096, {0x80, pitch, 0});
  // A controller stream under running status, as a device sends it.
  gTickCount.store(2200);
  for (uint8_t byte : {0xB0, 7, 10, 7, 20, 7, 30}) ASSERT_TRUE(ParseRecordByte(&queue_, byte, 2200));
  // One SysEx in three device buffers.
  SysexBuffer(2500, {0xF0, 0x43, 0x10});
  SysexBuffer(2501, {0x4C, 0x00, 0x00});
  SysexBuffer(2502, {0x7E, 0x00, 0xF7});
  PlayAt(2600, {0xC0, 5});
  PlayAt(kPunchOut, {0x90, 72, 100});  // at the punch-out: dropped
  PlayAt(kPunchOut + 100, {0xB0, 1, 64});
  gMidiTimer.mode.store(kClockModeIdle);
  EXPECT_TRUE(DrainInputQueueIntoBuffer(&queue_));

  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  SetCurrentTrackIndex(kRecordedTrack);
  ASSERT_EQ(MergeRecordBuffer(&queue_, kPunchIn, kPunchOut, false), noErr);

  const std::vector<Row> expected = {
      {kPunchIn, 0x90, 60, 90, 63},
      {2000, 0x90, 64, 80, 96},
      {2000, 0x90, 67, 80, 96},
      {2000, 0x90, 71, 80, 96},
      {2200, 0xB0, 7, 10, 0},
      {2200, 0xB0, 7, 20, 0},
      {2200, 0xB0, 7, 30, 0},
      {2500, 0x40, 0x43, 0xF7, 8},  // the message after its 0xF0
      {2600, 0xC0, 5, 0, 0},
  };
  EXPECT_EQ(Rows(gCurrentTrack->eventList, kPunchIn, kPunchOut), expected);

  const std::string path = MakeTestFolder("recorded") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  SelectSectionByIndex(0);
  SetCurrentTrackIndex(kRecordedTrack);
  EXPECT_EQ(Rows(gCurrentTrack->eventList, kPunchIn, kPunchOut), expected);
  // Outside the punch window the track is as it was.
  EXPECT_EQ(RowsOutside(Rows(gCurrentTrack->eventList, 0, 0x7FFFFFFF), kPunchIn, kPunchOut),
            RowsOutside(before, kPunchIn, kPunchOut));
}

TEST_F(RecordingTest, FirstNoteEndsACountInThatWaitsForIt) {
  gCountInWait.store(1);
  gCountInBars.store(1);
  gTickCount.store(20);
  Play({0xB0, 7, 1});  // not a note: the count-in goes on; kept at the punch-in
  EXPECT_EQ(gCountInWait.load(), 1);
  Play({0x90, 60, 99});
  EXPECT_EQ(gCountInWait.load(), 0);
  EXPECT_EQ(gCountInBars.load(), 0);
  gTickCount.store(kPunchIn + 50);
  Play({0x80, 60, 0});
  DrainInputQueueIntoBuffer(&queue_);
  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  const std::vector<Row> expected = {{kPunchIn, 0xB0, 7, 1, 0}, {kPunchIn, 0x90, 60, 99, 50}};
  EXPECT_EQ(Rows(queue_.record.buffer, 0, 0x7FFFFFFF), expected);
}

TEST_F(RecordingTest, LoopPassesLandOnTheirTakesAndANoteHeldAcrossTheJumpEnds) {
  constexpr int32_t kLoopEnd = 2 * kBar + 1;  // two bars
  gEngineEvents.store(kEngineLoopRecording);
  SetLocatorTick(&gPunchInLocator, 1);
  SetLocatorTick(&gPunchOutLocator, kLoopEnd);
  gCurrentSection->recordTrack = int8_t(TrackAt(kRecordedTrack)->number);
  gMaxTakeTracks = 3;
  ASSERT_EQ(PrepareRecordTracks(), noErr);
  ASSERT_EQ(gTakeList.count, 3);
  ASSERT_EQ(gCurrentSection->trackCount, kRecordedTrack + 3);

  struct Pass {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> played;
  };
  const Pass passes[] = {
      {{{100, {0x90, 60, 100}}, {200, {0x80, 60, 0}}, {3000, {0x90, 62, 90}}}},
      {{{50, {0x80, 62, 0}}, {500, {0x90, 64, 80}}, {600, {0x80, 64, 0}}}},
      {{{700, {0x90, 65, 70}}, {800, {0x80, 65, 0}}}},
  };
  for (size_t n = 0; n < std::size(passes); ++n) {
    for (const auto& [tick, bytes] : passes[n].played) PlayAt(tick, bytes);
    gEngineEvents.fetch_or(kEnginePunchOutReached);  // the cycle jumps back
    const bool last = n + 1 == std::size(passes);
    ASSERT_FALSE(EndRecordPass(&queue_, CurrentTakeTrack(), last)) << n;
    gEngineEvents.fetch_and(uint8_t(~kEnginePunchOutReached));
    if (!last) NextTake();
  }

  // The note held across the jump runs to the loop's end and on from its
  // start to its note-off.
  const std::vector<std::vector<Row>> takes = {
      {{100, 0x90, 60, 100, 100}, {3000, 0x90, 62, 90, (kLoopEnd - 3000) + (50 - 1)}},
      {{500, 0x90, 64, 80, 100}},
      {{700, 0x90, 65, 70, 100}},
  };
  for (int32_t take = 0; take < 3; ++take) {
    const Track* track = TrackAt(kRecordedTrack + take);
    EXPECT_EQ(Rows(track->eventList, 1, kLoopEnd), takes[size_t(take)]) << take;
    if (take > 0) EXPECT_EQ(NameOf(track).substr(0, 4), "Take") << take;
    EXPECT_TRUE(track->playFlags & kTrackMute) << take;  // muted once recorded
  }
}

TEST_F(RecordingTest, NotesGetTheirDurations) {
  SetLocatorTick(&gPunchOutLocator, 0x7FFFFF00);
  struct Case {
    int32_t on, off;
    bool loop;
    int32_t punchOut;
    int32_t duration;
  };
  // A note-off before its note-on came after a cycle jump: the note ran to
  // the punch-out and on from the punch-in. One longer than the duration
  // field holds still ends, at the longest duration.
  const Case cases[] = {
      {2000, 2096, false, 0x7FFFFF00, 96},
      {2000, 2000, false, 0x7FFFFF00, 1},
      {2000, 2000 + 70000, false, 0x7FFFFF00, 0xFFFF},
      {4000, kPunchIn + 63, true, 4 * kBar + 1, (4 * kBar + 1 - 4000) + 63},
  };
  int32_t pitch = 40;
  for (const Case& c : cases) {
    gEngineEvents.store(c.loop ? kEngineLoopRecording : 0);
    SetLocatorTick(&gPunchOutLocator, c.punchOut);
    InputEvent on = {c.on, 0x90, uint8_t(pitch), 100, 0, 0, {}};
    InputEvent off = {c.off, 0x80, uint8_t(pitch), 20, 0, 0, {}};
    ASSERT_TRUE(RecordEvent(c.on, &on, &queue_, true));
    ASSERT_TRUE(RecordEvent(c.off, &off, &queue_, true));
    ++pitch;
  }
  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  const std::vector<Row> rows = Rows(queue_.record.buffer, 0, 0x7FFFFFFF);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::get<0>(rows[i]), cases[i].on) << i;
    EXPECT_EQ(std::get<1>(rows[i]), 0x90) << i;
    EXPECT_EQ(std::get<4>(rows[i]), cases[i].duration) << i;
  }
}

TEST_F(RecordingTest, ModulationWheelFollowsItsOwnCriterion) {
  gRecordCriteria = kRecordControllers;
  InputEvent wheel = {kPunchIn, 0xB0, 1, 64, 0, 0, {}};
  InputEvent volume = {kPunchIn, 0xB0, 7, 64, 0, 0, {}};
  ASSERT_TRUE(RecordEvent(kPunchIn, &wheel, &queue_, true));
  ASSERT_TRUE(RecordEvent(kPunchIn, &volume, &queue_, true));
  gRecordCriteria = kRecordModWheel;
  ASSERT_TRUE(RecordEvent(kPunchIn + 1, &wheel, &queue_, true));
  ASSERT_TRUE(RecordEvent(kPunchIn + 1, &volume, &queue_, true));
  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  const std::vector<Row> expected = {{kPunchIn, 0xB0, 7, 64, 0}, {kPunchIn + 1, 0xB0, 1, 64, 0}};
  EXPECT_EQ(Rows(queue_.record.buffer, 0, 0x7FFFFFFF), expected);
}

TEST_F(RecordingTest, FloodingDeviceCannotHoldTheDrain) {
  // A device that never stops sending: every drain still returns.
  std::atomic<bool> stop{false};
  gTickCount.store(kPunchIn);
  std::atomic<int32_t> sent{0};
  std::thread device([&] {
    while (!stop.load()) {
      Play({0xB0, 7, 1});
      sent.fetch_add(1);
    }
  });
  for (int32_t round = 0; round < 20; ++round) {
    const int32_t before = sent.load();
    if (!WaitUntil([&] { return sent.load() > before + 300; })) break;
    DrainInputQueueIntoBuffer(&queue_);
  }
  stop.store(true);
  device.join();
  EXPECT_GT(RecordedBytes(&queue_), 0);
}

TEST_F(RecordingTest, FullRingIsReportedWhenTheBufferCloses) {
  gTickCount.store(kPunchIn);
  for (int32_t i = 0; i < 300; ++i) Play({0xB0, 7, 1});
  EXPECT_TRUE(queue_.flags.load() & kQueueOverflowed);
  EXPECT_EQ(queue_.ring.dropped.load(), 300u - 255u);
  ClearMessages();
  CloseRecordBuffer(&queue_);
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().front().find("Input buffer overflowed during record!"), std::string::npos);
}

TEST_F(RecordingTest, TemposHeardFromAnExternalClockBecomeTheWindowsTempos) {
  gExternalSync.store(1);
  gRecordCriteria = kRecordTempo;
  gPassTempo = 1000;
  // As the sync input measures them, on its own thread.
  std::thread syncInput([] {
    const std::pair<int32_t, uint16_t> heard[] = {
        {1600, 1100}, {1700, 1100}, {1800, 50}, {2000, 1300}, {kPunchOut + 10, 1500}};
    for (const auto& [tick, tempo] : heard) EXPECT_EQ(RecordTempoChange(tick, tempo), noErr);
  });
  syncInput.join();
  gTickCount.store(kPunchOut + 20);
  DrainInputQueueIntoBuffer(&queue_);
  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  SetCurrentTrackIndex(kRecordedTrack);
  ASSERT_EQ(MergeRecordBuffer(&queue_, kPunchIn, kPunchOut, false), noErr);
  gExternalSync.store(0);

  std::vector<int32_t> tempos;
  for (int32_t tick : {1000, kPunchIn, 1650, 1850, 2000, kPunchOut + 50}) {
    ConductorState state = {};
    GetConductorStateAt(tick, gCurrentSection, &state);
    tempos.push_back(state.tempo);
  }
  // Before the window as it was; the pass's tempo at the punch-in; repeats
  // and tempos out of range or outside the window are not kept.
  EXPECT_EQ(tempos, (std::vector<int32_t>{1400, 1000, 1100, 1100, 1300, 1300}));
}

TEST_F(RecordingTest, WaitingForTheFirstNoteFindsItsPitchAndVelocity) {
  uint8_t pitch = 0;
  uint8_t velocity = 0;
  Play({0x90, 61, 70});
  EXPECT_FALSE(PollInputForFirstNote(&pitch, &velocity));  // no record request: nothing taken
  SetTransportRequestBits(kTransportRecordStart);
  Play({0xB0, 7, 1});
  Play({0x80, 61, 0});
  Play({0x90, 64, 99});
  EXPECT_TRUE(PollInputForFirstNote(&pitch, &velocity));  // the first note-on of all
  EXPECT_EQ(pitch, 61);
  EXPECT_EQ(velocity, 70);
  EXPECT_TRUE(PollInputForFirstNote(&pitch, &velocity));  // the controller and note-off are passed over
  EXPECT_EQ(pitch, 64);
  EXPECT_EQ(velocity, 99);
  EXPECT_FALSE(PollInputForFirstNote(&pitch, &velocity));
  ClearTransportRequestBits(kTransportRecordStart);
}

TEST_F(RecordingTest, PreparedEventsAreKeptInsideThePunchWindowWithTheirDurations) {
  gRecording.store(1);
  // Made on another thread, as the arpeggiator makes its notes.
  std::thread maker([] {
    EXPECT_TRUE(RecordPreparedEvent(kPunchIn + 10, 0x90, 60, 100, 48));
    EXPECT_TRUE(RecordPreparedEvent(kPunchIn + 20, 0xB0, 7, 90, 0));
    EXPECT_FALSE(RecordPreparedEvent(kPunchIn - 1, 0x90, 61, 100, 48));  // before the window
    EXPECT_FALSE(RecordPreparedEvent(kPunchOut, 0x90, 62, 100, 48));     // at its end
    gRecordCriteria |= kRecordMuted;
    EXPECT_FALSE(RecordPreparedEvent(kPunchIn + 30, 0x90, 63, 100, 48));  // recording muted
    gRecordCriteria &= ~kRecordMuted;
    gCountInWait.store(1);
    EXPECT_TRUE(RecordPreparedEvent(5, 0x90, 64, 90, 24));  // the count-in waits: at the punch-in
    gCountInWait.store(0);
  });
  maker.join();
  gTickCount.store(kPunchIn + 40);
  DrainInputQueueIntoBuffer(&queue_);
  gRecording.store(0);
  EXPECT_FALSE(RecordPreparedEvent(kPunchIn + 50, 0x90, 65, 100, 48));  // no pass runs
  ASSERT_FALSE(CloseRecordBuffer(&queue_));
  const std::vector<Row> expected = {
      {kPunchIn + 10, 0x90, 60, 100, 48}, {kPunchIn + 20, 0xB0, 7, 90, 0}, {kPunchIn, 0x90, 64, 90, 24}};
  EXPECT_EQ(Rows(queue_.record.buffer, 0, 0x7FFFFFFF), expected);
}

// With input quantize on, the merged pass is handed to the quantizing over
// the punch window, once, after its notes are in the track (and inside the
// track's edit); with it off the notes stay where they were played.
std::vector<std::tuple<int32_t, int32_t, std::vector<Row>>> gQuantizedPasses;

TEST_F(RecordingTest, InputQuantizeTakesThePassAfterItsMerge) {
  const CommandHooks kept = gCommands;
  gCommands.QuantizeRecordedRange = [](int32_t start, int32_t end) {
    gQuantizedPasses.emplace_back(start, end, Rows(gCurrentTrack->eventList, start, end));
  };
  const std::vector<Row> played = {{kPunchIn + 70, 0x90, 60, 90, 40}};
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    gQuantizedPasses.clear();
    gInputQuantizeOptions = on ? kInputQuantizeOn : 0;
    // Each pass records into a buffer of its own, as EndRecordPass gives it.
    DisposeRecordBuffer(&queue_);
    ASSERT_EQ(AllocateRecordBufferOfSize(&queue_, 64 * 1024), noErr);
    OpenRecordBuffer(&queue_);
    PlayAt(kPunchIn + 70, {0x90, 60, 90});
    PlayAt(kPunchIn + 110, {0x80, 60, 0});
    gTickCount.store(kPunchIn + 200);
    DrainInputQueueIntoBuffer(&queue_);
    ASSERT_FALSE(CloseRecordBuffer(&queue_));
    ASSERT_EQ(MergeIntoTrack(&queue_, kRecordedTrack), noErr);
    if (on) {
      ASSERT_EQ(gQuantizedPasses.size(), 1u);
      EXPECT_EQ(std::get<0>(gQuantizedPasses[0]), kPunchIn);
      EXPECT_EQ(std::get<1>(gQuantizedPasses[0]), kPunchOut);
      EXPECT_EQ(std::get<2>(gQuantizedPasses[0]), played);
    } else {
      EXPECT_TRUE(gQuantizedPasses.empty());
    }
    EXPECT_EQ(Rows(TrackAt(kRecordedTrack)->eventList, kPunchIn, kPunchOut), played);
  }
  gInputQuantizeOptions = 0;
  gCommands = kept;
}

}  // namespace
