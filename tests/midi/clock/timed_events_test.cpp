// The timed-event queue: note-offs falling due on the timed-event tick, their
// order, the note-off forms, varying velocities, the idle clock and the
// catch-up while the clock is off, the zero-length ring that refuses rather
// than overwrites, the pool and its growth, flushes by owner, thru notes echoed to
// an input queue, and the parked clock thread woken by notes queued on other
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/input/input_queues.h"
#include "midi/playback/velocity.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/mm_timer.h"
#include "platform/time.h"
#include "tests/support/wait_until.h"

namespace {

// One message as the recording callback saw it: the port and the first three packet bytes.
// Comparing all four at once lets a test state a whole expected message.
struct Sent {
  uint8_t port;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  bool operator==(const Sent& o) const {
    return port == o.port && status == o.status && data1 == o.data1 && data2 == o.data2;
  }
};
// Messages in the order they were sent. A test clears it to see just what its next steps send. It
// has no lock, so the tests that run the real clock thread count sends in atomics instead.
std::vector<Sent> gSent;
void RecordSend(const MidiPacket* packet, uint8_t port) {
  gSent.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}

// The default release velocity of 64 makes the note end as a note-on with velocity 0, which is why
// many expectations below show 0x90 with a zero velocity.
NoteEvent Note(uint8_t pitch, uint16_t duration, uint8_t status = 0x90, uint8_t velocity = 100,
               uint8_t releaseVelocity = 64) {
  NoteEvent note{};
  note.time = 1;
  note.status = status;
  note.pitch = pitch;
  note.velocity = velocity;
  note.releaseVelocity = releaseVelocity;
  note.marker = 1;
  note.duration = duration;
  return note;
}

// A section block with two tracks, as the chain walks it.
struct TwoTrackSection {
  // The vector starts zeroed, so fields the constructor leaves alone read as 0. The pointers
  // returned below reach into this buffer and last no longer than it does.
  std::vector<uint8_t> block = std::vector<uint8_t>(kSectionHeaderSize + 2 * kTrackRecordSize);
  TwoTrackSection() {
    section()->trackCount = 2;
    // second() is found by stepping on from first(), so the first record gets its size before the
    // second one is touched.
    first()->recordSize = kTrackRecordSize;
    second()->recordSize = kTrackRecordSize;
  }
  Section* section() { return reinterpret_cast<Section*>(block.data()); }
  Track* first() { return SectionFirstTrack(section()); }
  Track* second() { return NextTrackRecord(first()); }
};

class TimedEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also brings a pool that an earlier test has grown back to its starting size.
    InitTimedEvents();
    gTimedTick.store(0);
    gEngineLock.store(0);
    gSent.clear();
  }
  void TearDown() override {
    // Stopped first, so the clock is no longer running when the manual timer and the virtual clock
    // are switched off.
    StopMidiTimer();
    MmTimerSetManual(false);
    TimeUseVirtualClock(false);
    // A test may have pointed this at a section on its own stack, which is gone by now.
    gPlayChainStart.store(nullptr);
  }
  // Sends the note-on through RecordSend right away and leaves the note-off pending. The null
  // first argument means there is no input queue to echo to.
  static void Queue(const NoteEvent& note, NoteOwner owner = 0, uint8_t port = 1) {
    QueueTimedEvent(nullptr, &note, RecordSend, port, owner, true);
  }
  // Idle steps until the next message goes out; the steps taken.
  static int32_t StepsToNextSend() {
    // Steps count from 1, so a note-off due 10 ticks ahead gives 10. The limit turns a note-off
    // that never comes into -1 instead of an endless loop.
    const size_t before = gSent.size();
    for (int32_t steps = 1; steps < 100000; ++steps) {
      IdleTimedEventsStep();
      if (gSent.size() > before) return steps;
    }
    return -1;
  }
};

TEST_F(TimedEventsTest, NoteOnNowNoteOffAtItsDueTick) {
  Queue(Note(60, 10));
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0], (Sent{1, 0x90, 60, 100}));
  EXPECT_EQ(StepsToNextSend(), 10);
  // Queued while the tick stands at 10, so its note-off falls at 13: due ticks count from the
  // moment of queueing.
  Queue(Note(61, 1));
  EXPECT_EQ(StepsToNextSend(), 3) << "a note of duration 1 is held for 3 ticks";
  EXPECT_FALSE(HasPendingTimedEvents());
}

TEST_F(TimedEventsTest, NoteOffForms) {
  // The channel survives in both forms: 0x93 ends as 0x93 with velocity 0 or as 0x83. Release
  // velocity 0 still gives a true note-off, so it is not treated like 64.
  struct Case {
    uint8_t releaseVelocity;
    Sent off;
  };
  const Case cases[] = {
      {64, {1, 0x93, 60, 0}},   // a note-on with velocity 0
      {65, {1, 0x83, 60, 65}},  // a true note-off
      {0, {1, 0x83, 60, 0}},
  };
  for (const Case& c : cases) {
    gSent.clear();
    Queue(Note(60, 4, 0x93, 100, c.releaseVelocity));
    StepsToNextSend();
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1], c.off) << int(c.releaseVelocity);
  }
}

TEST_F(TimedEventsTest, OrderAtTheSameDueTick) {
  Queue(Note(60, 5));
  Queue(Note(61, 5));
  // The scheduler's note-offs go before those already due at the same tick.
  ASSERT_TRUE(QueueNoteOff(0x90, 62, 64, 1, RecordSend, 0, 5));
  ASSERT_TRUE(QueueNoteOff(0x90, 63, 64, 1, RecordSend, 0, 5));
  // Drops the two note-ons, leaving the four note-offs that all fall due on the fifth step.
  gSent.clear();
  for (int32_t i = 0; i < 5; ++i) IdleTimedEventsStep();
  std::vector<uint8_t> pitches;
  for (const Sent& s : gSent) pitches.push_back(s.data1);
  // Each QueueNoteOff goes in front of what is already due at that tick, so 63, queued last, leads
  // 62. The notes from Queue keep their own order behind them.
  EXPECT_EQ(pitches, (std::vector<uint8_t>{63, 62, 60, 61}));
}

// Note-offs due far apart, some a multiple of 4096 ticks apart, each leave
// at their own tick, and a flush sends them soonest first whatever the order
// they were queued in.
TEST_F(TimedEventsTest, EachNoteOffLeavesAtItsOwnTickHoweverFarAhead) {
  struct Case {
    uint8_t pitch;
    uint32_t duration;
  };
  // Several durations share a remainder modulo 4096: 4100 and 8196 leave 4, like pitch 61, and
  // 4196 leaves 100, like pitch 64. An order kept by the remainder alone would let the long ones
  // go thousands of ticks early.
  const Case cases[] = {{60, 4100}, {61, 4}, {62, 8196}, {63, 60000}, {64, 100}, {65, 4096 + 100}};
  for (const Case& c : cases) ASSERT_TRUE(QueueNoteOff(0x90, c.pitch, 64, 1, RecordSend, 0, c.duration));
  std::vector<std::pair<uint32_t, uint8_t>> left;
  for (uint32_t step = 1; step <= 60000; ++step) {
    // Cleared on each step, so whatever is found afterwards left at exactly this step.
    gSent.clear();
    IdleTimedEventsStep();
    for (const Sent& s : gSent) left.push_back({step, s.data1});
  }
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {{4, 61},    {100, 64},  {4100, 60},
                                                              {4196, 65}, {8196, 62}, {60000, 63}};
  EXPECT_EQ(left, expected);
  EXPECT_FALSE(HasPendingTimedEvents());

  for (const Case& c : cases) ASSERT_TRUE(QueueNoteOff(0x90, c.pitch, 64, 1, RecordSend, 0, c.duration));
  // Due at the same tick as pitch 61 but queued after it, so the flush sends it right behind 61.
  Queue(Note(66, 4), 0);
  gSent.clear();
  // No steps are taken here: the flush sends the note-offs at once, without waiting for their
  // ticks.
  FlushTimedEventsOf(0);
  std::vector<uint8_t> pitches;
  for (const Sent& s : gSent) pitches.push_back(s.data1);
  EXPECT_EQ(pitches, (std::vector<uint8_t>{61, 66, 64, 60, 65, 62, 63}));
}

TEST_F(TimedEventsTest, VaryingVelocitiesCycleThroughTheirRow) {
  InitVelocityTable();
  // Cleared so that the flag checked at the end can only have been set by the notes below.
  gRandomVelocityFlags.store(0);
  std::vector<uint8_t> velocities;
  for (int32_t i = 0; i < 64; ++i) {
    gSent.clear();
    // With velocity 0x80, above the MIDI range, the velocity sent varies and the release-velocity
    // byte, here 10, is its upper bound.
    Queue(Note(60, 3, 0x90, 0x80, 10));
    velocities.push_back(gSent[0].data2);
    StepsToNextSend();
    EXPECT_EQ(gSent[1], (Sent{1, 0x90, 60, 0})) << "a varied note ends as a note-on with velocity 0";
  }
  for (int32_t i = 0; i < 64; ++i) {
    EXPECT_LE(velocities[i], 10);
    // The row repeats after 32 notes: note 40, for example, must have the velocity of note 8.
    if (i >= 32) {
      EXPECT_EQ(velocities[i], velocities[i - 32]);
    }
  }
  EXPECT_NE(gRandomVelocityFlags.load() & kRandomVelocityUsed, 0u);
}

TEST_F(TimedEventsTest, NotesOutsidePlaybackEndOnTheIdleClock) {
  // In manual mode the clock moves by MmTimerStep, so the test can tell four ticks from five
  // without depending on real time.
  MmTimerSetManual(true);
  gMidiTimer.tickMicros.store(1000);
  gMidiTimer.tickMicrosFraction.store(0);
  StartMidiTimer(1, kClockModeIdle);
  Queue(Note(64, 5));
  MmTimerStep(4);
  EXPECT_EQ(gSent.size(), 1u);
  MmTimerStep(1);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[1], (Sent{1, 0x90, 64, 0}));
  // A held idle step (engine hold bit 1) keeps the note sounding.
  Queue(Note(65, 3));
  // Ten steps are more than the note's three ticks, yet nothing is sent while the hold is set. The
  // three messages so far are the first note's on and off and this note's on.
  gEngineHold.store(kEngineHoldIdle);
  MmTimerStep(10);
  EXPECT_EQ(gSent.size(), 3u);
  gEngineHold.store(0);
  MmTimerStep(3);
  EXPECT_EQ(gSent.size(), 4u);
}

TEST_F(TimedEventsTest, CatchUpWhileTheClockIsOffIsCapped) {
  // The catch-up measures elapsed time, which the test must set exactly.
  TimeUseVirtualClock(true);
  ASSERT_TRUE(IsMidiClockStopped());
  gPlaying = 0;
  Queue(Note(60, 2000));
  TimeAdvanceVirtual(2000000);  // 2 s: 1536 ticks at 384 per quarter
  CatchUpIdleNoteTimers();
  EXPECT_EQ(gTimedTick.load(), 500u) << "at most 500 steps, not 1536";
  // The 1036 ticks above the cap are dropped, not carried over, or this call would advance the
  // tick again.
  CatchUpIdleNoteTimers();
  EXPECT_EQ(gTimedTick.load(), 500u) << "nothing elapsed since the last stamp";
  EXPECT_EQ(gSent.size(), 1u);
  // Three more rounds, each capped at 500, bring the tick from 500 to 2000, just where the
  // note-off is due.
  for (int32_t i = 0; i < 3; ++i) {
    TimeAdvanceVirtual(2000000);
    CatchUpIdleNoteTimers();
  }
  EXPECT_EQ(gTimedTick.load(), 2000u);
  EXPECT_EQ(gSent.size(), 2u) << "the note ends once its ticks are caught up";
}

TEST_F(TimedEventsTest, FullZeroLengthRingRefusesInsteadOfOverwriting) {
  for (int32_t i = 0; i < kZeroLengthRingSize; ++i) {
    ASSERT_TRUE(QueueZeroLengthNoteOff(0x90, uint8_t(i), 2, RecordSend)) << i;
  }
  // The refused note leaves no trace: the flush below sends the stored ones from index 0 on, in
  // the order they were queued.
  EXPECT_FALSE(QueueZeroLengthNoteOff(0x90, 127, 2, RecordSend)) << "the first note would never end";
  FlushZeroLengthNoteOffs();
  ASSERT_EQ(gSent.size(), size_t(kZeroLengthRingSize));
  for (int32_t i = 0; i < kZeroLengthRingSize; ++i) EXPECT_EQ(gSent[i], (Sent{2, 0x90, uint8_t(i), 0}));
  EXPECT_TRUE(QueueZeroLengthNoteOff(0x90, 127, 2, RecordSend)) << "room again after the flush";
  gSent.clear();
  FlushZeroLengthNoteOffs();
  // The second flush finds the ring empty, so the single note-off goes out once.
  FlushZeroLengthNoteOffs();
  EXPECT_EQ(gSent.size(), 1u);
}

TEST_F(TimedEventsTest, AnExhaustedPoolPlaysNothing) {
  // Each note takes a node for its pending note-off, so this uses up the pool.
  for (int32_t i = 0; i < kTimedEventPoolSize; ++i) Queue(Note(60, 100));
  EXPECT_EQ(gSent.size(), size_t(kTimedEventPoolSize));
  Queue(Note(61, 100));
  EXPECT_EQ(gSent.size(), size_t(kTimedEventPoolSize)) << "no note-on without a note-off";
  EXPECT_FALSE(QueueNoteOff(0x90, 61, 64, 1, RecordSend, 0, 10));
  // One is the note refused by Queue, the other the refused QueueNoteOff. Reading the count resets
  // it, so the next call gives 0.
  EXPECT_EQ(TakeNotesNotPlayed(), 2) << "both notes counted as not played";
  EXPECT_EQ(TakeNotesNotPlayed(), 0);
  FlushTimedEventsOf(0);
  // One note-on and one note-off for each note the pool could hold.
  EXPECT_EQ(gSent.size(), size_t(2 * kTimedEventPoolSize));
  EXPECT_TRUE(QueueNoteOff(0x90, 61, 64, 1, RecordSend, 0, 10)) << "flushed nodes are free again";
}

// The pool grows to what is asked while notes are pending, up to its limit;
// the nodes added serve like the first ones.
TEST_F(TimedEventsTest, ThePoolGrowsWhileNotesArePendingUpToItsLimit) {
  for (int32_t i = 0; i < kTimedEventPoolSize; ++i) Queue(Note(60, 100));
  // Growing must not disturb the nodes already in use: their note-offs are still expected after
  // the steps below.
  ASSERT_EQ(ReserveTimedEvents(3000), noErr);
  EXPECT_EQ(TimedEventCapacity(), 3000);
  EXPECT_EQ(ReserveTimedEvents(1000), noErr) << "never shrinks";
  EXPECT_EQ(TimedEventCapacity(), 3000);
  // Fills the added nodes with notes queued later but due earlier, at tick 50 instead of 100.
  for (int32_t i = kTimedEventPoolSize; i < 3000; ++i) Queue(Note(61, 50));
  EXPECT_EQ(PendingTimedEventCount(), 3000);
  EXPECT_EQ(TakeNotesNotPlayed(), 0);
  gSent.clear();
  for (int32_t i = 0; i < 100; ++i) IdleTimedEventsStep();
  ASSERT_EQ(gSent.size(), 3000u);
  EXPECT_EQ(gSent.front(), (Sent{1, 0x90, 61, 0})) << "the shorter notes first";
  EXPECT_EQ(gSent.back(), (Sent{1, 0x90, 60, 0}));
  // Asking for one more than the limit reports an error, yet the pool still grows as far as the
  // limit.
  EXPECT_EQ(ReserveTimedEvents(int64_t(kMaxTimedEvents) + 1), kMsgTooManyNotesAtOnce);
  EXPECT_EQ(TimedEventCapacity(), kMaxTimedEvents);
  InitTimedEvents();
  EXPECT_EQ(TimedEventCapacity(), kTimedEventPoolSize);
}

TEST_F(TimedEventsTest, FlushesByOwner) {
  TwoTrackSection song;
  const NoteOwner first = TrackNoteOwner(song.first());
  const NoteOwner second = TrackNoteOwner(song.second());
  Queue(Note(60, 50), first);
  Queue(Note(61, 50), second);
  Queue(Note(62, 50), 0);
  Queue(Note(63, 50), first);
  gSent.clear();

  FlushTimedEventsOf(first);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].data1, 60);
  EXPECT_EQ(gSent[1].data1, 63);

  Queue(Note(64, 50), first);
  gSent.clear();
  FlushSectionNoteOffs(song.section());
  ASSERT_EQ(gSent.size(), 2u) << "both tracks' notes, not the unowned one";
  // Pitch 61 was queued before 64 and is due at the same tick, but 64 comes first because the
  // flush takes the tracks in turn.
  EXPECT_EQ(gSent[0].data1, 64);
  EXPECT_EQ(gSent[1].data1, 61);

  Queue(Note(65, 50), second);
  // The chain flush starts from gPlayChainStart and clears the linked flag of the section it has
  // dealt with.
  song.section()->sectionFlags = kChainSectionLinked;
  gPlayChainStart.store(song.section());
  gSent.clear();
  FlushChainNoteOffs();
  EXPECT_EQ(gSent.size(), 1u);
  EXPECT_EQ(song.section()->sectionFlags & kChainSectionLinked, 0);

  gSent.clear();
  // Sends what is left whatever its owner: pitch 62 has no owner and so outlasted the three
  // flushes before.
  FlushTimedEventsLocked();
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].data1, 62);
  EXPECT_EQ(gEngineLock.load(), 0);
  EXPECT_FALSE(HasPendingTimedEvents());
}

TEST_F(TimedEventsTest, ThruNotesEchoTheirNoteOffToTheInputQueue) {
  InputRingSlot slots[16] = {};
  MidiInputQueue queue{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots, 16), noErr);
  gTickCount.store(77);
  // A thru note keeps the status as received in its release-velocity byte.
  const NoteEvent a = Note(60, 4, 0x92, 90, 0x91);
  const NoteEvent b = Note(62, 50, 0x92, 90, 0x91);
  QueueTimedEvent(&queue, &a, RecordSend, 1, 0x0305, true);
  QueueTimedEvent(&queue, &b, RecordSend, 1, 0x0306, true);
  StepsToNextSend();
  EXPECT_EQ(gSent.back(), (Sent{1, 0x92, 60, 0}));
  const InputEvent* echoed = ReadInputQueue(&queue);
  ASSERT_NE(echoed, nullptr);
  EXPECT_EQ(echoed->tick, 77);
  // The echo uses the channel as received, so 0x91 becomes the note-off 0x81, while the port got
  // the note's own 0x92.
  EXPECT_EQ(echoed->status, 0x81);
  EXPECT_EQ(echoed->data1, 60);
  EXPECT_EQ(echoed->data2, 64);

  // Owner 0x0300 reaches the note queued under 0x0306, so the low byte need not agree. The 99
  // becomes the tick of the echoed note-off.
  ReleaseEchoedNotesOfOwner(0x0300, 99, true);
  EXPECT_EQ(gSent.back(), (Sent{1, 0x92, 62, 0}));
  echoed = ReadInputQueue(&queue);
  ASSERT_NE(echoed, nullptr);
  EXPECT_EQ(echoed->tick, 99);
  EXPECT_FALSE(HasPendingTimedEvents());

  QueueTimedEvent(&queue, &b, RecordSend, 1, 0x0306, true);
  // Finds the note by the queue it came from, not by its owner. No note is left pending that
  // refers to the local queue.
  ReleaseNotesOfSource(&queue);
  EXPECT_FALSE(HasPendingTimedEvents());
  EXPECT_EQ(gEngineLock.load(), 0);
}

// Atomic because the note-ons are sent from the test's thread and the note-offs from the clock's.
std::atomic<int32_t> gThreadSends{0};
void CountSend(const MidiPacket*, uint8_t) { gThreadSends.fetch_add(1); }

// The real clock thread in idle mode while this thread queues notes under the
// engine lock: every note ends, and the lock is never left taken.
TEST_F(TimedEventsTest, NotesQueuedWhileTheClockThreadRunsAllEnd) {
  gMidiTimer.tickMicros.store(250);
  gMidiTimer.tickMicrosFraction.store(0);
  StartMidiTimer(1, kClockModeIdle);
  ASSERT_FALSE(IsMidiClockStopped());
  gThreadSends.store(0);
  for (int32_t i = 0; i < 200; ++i) {
    // Durations run from 3 to 42 ticks and start over every 40 notes, so later notes often fall
    // due before earlier ones.
    const NoteEvent note = Note(uint8_t(i % 128), uint16_t(3 + i % 40));
    QueueTimedEvent(nullptr, &note, CountSend, 1, 0, true);
  }
  // 200 notes make 400 messages. The wait is bounded, so a lost note-off fails the test instead of
  // hanging it.
  for (int32_t waited = 0; waited < 10000 && gThreadSends.load() < 400; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopped before the checks, so the clock thread cannot be holding the lock or sending while
  // they run.
  StopMidiTimer();
  EXPECT_EQ(gThreadSends.load(), 400);
  EXPECT_FALSE(HasPendingTimedEvents());
  EXPECT_EQ(gEngineLock.load(), 0);
}

// One counter for each port, so each playing thread waits for its own notes alone.
std::atomic<int32_t> gPortSends[2];
void CountPortSend(const MidiPacket*, uint8_t port) { gPortSends[port & 1].fetch_add(1); }

// The real clock thread parks once it has nothing to send; notes queued on
// other threads wake it, each one queued the moment the previous one ended,
// racing the clock's decision to park, and every one of them ends.
TEST_F(TimedEventsTest, NotesQueuedOnOtherThreadsWakeTheParkedClock) {
  gMidiTimer.tickMicros.store(250);
  gMidiTimer.tickMicrosFraction.store(0);
  StartMidiTimer(1, kClockModeIdle);
  // The clock must be parked before the first note, or that note would not show that queueing
  // wakes it.
  ASSERT_TRUE(WaitUntil([] { return IsMidiClockParked(); }));
  constexpr int32_t kNotesPerThread = 100;
  std::atomic<int32_t> ended{0};
  auto play = [&ended](uint8_t port) {
    gPortSends[port].store(0);
    for (int32_t i = 0; i < kNotesPerThread; ++i) {
      const NoteEvent note = Note(uint8_t(60 + port), 3);
      QueueTimedEvent(nullptr, &note, CountPortSend, port, 0, true);
      // After note i the port has seen 2 * (i + 1) messages, an on and an off for each. On a
      // timeout the thread gives up and the total of ended notes falls short.
      if (!WaitUntil([port, i] { return gPortSends[port].load() == 2 * (i + 1); })) return;
      ended.fetch_add(1);
    }
  };
  std::thread first(play, uint8_t(0));
  std::thread second(play, uint8_t(1));
  first.join();
  second.join();
  EXPECT_EQ(ended.load(), 2 * kNotesPerThread);
  EXPECT_TRUE(WaitUntil([] { return IsMidiClockParked(); }));
  StopMidiTimer();
  EXPECT_FALSE(HasPendingTimedEvents());
  EXPECT_EQ(gEngineLock.load(), 0);
}

}  // namespace
