// The MIDI clock on the manual timer: one stepped period at a time, with a
// counting tick handler in place of the scheduler. Covers the catch-up of
// ticks per period, the exact long-run rate with the tick fraction carried,
// owed ticks behind a busy engine lock, the synced-mode limit and error 47,
// the fixed-tempo brake, stopping playback, and the idle clock that parks
// with nothing to service and wakes for the work it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/thread_roles.h"
#include "core/ui_activity.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/clock_start.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/generators_hooks.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"
#include "model/time_code.h"
#include "platform/mm_timer.h"
#include "platform/time.h"

namespace {

int32_t gHandlerCalls = 0;
void CountingHandler() { ++gHandlerCalls; }
void NoSyncSource() {}

std::vector<uint8_t> gSyncBytes;
void RecordSync(const MidiPacket* packet, uint8_t) { gSyncBytes.push_back(packet->data[0]); }

struct SentMessage {
  uint8_t flags;
  uint8_t port;
  uint8_t bytes[3];
};
std::vector<SentMessage> gSent;
void RecordSend(const MidiPacket* packet, uint8_t port) {
  gSent.push_back({packet->flags, port, {packet->data[0], packet->data[1], packet->data[2]}});
}

class MidiClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MmTimerSetManual(true);
    InitTimedEvents();
    gClocksPerQuarter = 384;
    gSmpteFormat = 3;
    LoadTempoTables();
    gEngineLock.store(0);
    gTransportRequest.store(0);
    TakeEngineError();
    gTicksBehind.store(0);
    gBehindLimit.store(kBehindLimit);
    gClockRunning.store(1);
    gClockPrimed.store(1);
    gSyncFlags.store(0);
    gExternalSync.store(0);
    gTempoWord.store(1200);
    gFollowTempo.store(1200);
    gManualTempo.store(1200);
    gTicksPerMidiClock = 16;
    gMidiClockCountdown.store(16);
    gMidiTimer.tickHandler.store(CountingHandler);
    gMidiTimer.syncTickHandler.store(NoSyncSource);
    gSyncSend.store(RecordSync);
    gHandlerCalls = 0;
    gSyncBytes.clear();
    gSent.clear();
    SetTick(1000, 0);
  }
  void TearDown() override {
    StopMidiTimer();
    MmTimerSetManual(false);
    MmTimerSetAvailable(true);
    TimeUseVirtualClock(false);
    gEngineLock.store(0);
    gTransportRequest.store(0);
    TakeEngineError();
    gSyncSend.store(SendNothing);
    gLfoList.store(nullptr);
    gTicksPerMidiClock = kDefaultClocksPerQuarter / 24;
    gTempoScale = kTempoScaleUnity;
  }

  static void SetTick(int32_t micros, uint16_t fraction) {
    gMidiTimer.tickMicros.store(micros);
    gMidiTimer.tickMicrosFraction.store(fraction);
  }
  // Handler calls made by the next period.
  static int32_t RunPeriod() {
    const int32_t before = gHandlerCalls;
    EXPECT_EQ(MmTimerStep(1), 1u);
    return gHandlerCalls - before;
  }
};

TEST_F(MidiClockTest, TicksLongerThanThePeriodKeepTheExactRate) {
  SetTickLengthForTempo(1200);  // 120 BPM at 384 per quarter: 1302.083 us
  ASSERT_EQ(gMidiTimer.tickMicros.load(), 1302);
  gSyncSend.store(SendNothing);
  StartMidiTimer(1, kClockModeInternalPlay);
  int32_t idle = 0;
  for (int32_t p = 0; p < 2000; ++p) {
    const int32_t calls = RunPeriod();
    ASSERT_LE(calls, 1) << "a 1 ms period never holds two 1.3 ms ticks";
    idle += calls == 0 ? 1 : 0;
  }
  EXPECT_GT(idle, 400);
  // Ten minutes: the dropped fraction alone would play 29 ticks too many.
  MmTimerStep(600000 - 2000);
  EXPECT_NEAR(gHandlerCalls, 460800, 1);
}

TEST_F(MidiClockTest, ShortTicksRunSeveralStepsPerPeriod) {
  SetTick(300, 0);
  StartMidiTimer(1, kClockModeInternalPlay);
  int32_t total = 0;
  for (int32_t p = 0; p < 30; ++p) {
    const int32_t calls = RunPeriod();
    EXPECT_GE(calls, 3);
    EXPECT_LE(calls, 4);
    total += calls;
  }
  EXPECT_EQ(total, 100);  // 30 ms of 300 us ticks
}

int32_t gPeriod = 0;  // the period being stepped, from 1
std::vector<int32_t> gStepPeriods;
void RecordStepPeriod() { gStepPeriods.push_back(gPeriod); }

struct TickLengthCase {
  int32_t micros;
  uint16_t fraction;
};

// The timer sleeps through the periods before the next tick falls due, and
// every tick still runs in the period it falls due in: tick k (from 0) is
// due micros x (k + 1) plus the whole microseconds of k fractions after the
// start, and runs in the first 1 ms period that ends at or after that.
TEST_F(MidiClockTest, EachTickRunsInThePeriodItFallsDueInWhateverTheTimerSleepsThrough) {
  gMidiTimer.tickHandler.store(RecordStepPeriod);
  for (const TickLengthCase& c : {TickLengthCase{2500, 0x8000}, TickLengthCase{1302, 5461}, TickLengthCase{700, 0},
                                  TickLengthCase{1000, 0}, TickLengthCase{29999, 0xFFFF}}) {
    SetTick(c.micros, c.fraction);
    gStepPeriods.clear();
    StartMidiTimer(1, kClockModeInternalPlay);
    constexpr int32_t kPeriods = 3000;
    for (gPeriod = 1; gPeriod <= kPeriods; ++gPeriod) ASSERT_EQ(MmTimerStep(1), 1u);
    std::vector<int32_t> expected;
    for (int64_t k = 0;; ++k) {
      const int64_t due = c.micros * (k + 1) + ((k * c.fraction) >> 16);
      const int64_t period = (due + 999) / 1000;
      if (period > kPeriods) break;
      expected.push_back(int32_t(period));
    }
    EXPECT_EQ(gStepPeriods, expected) << c.micros << " us";
    StopMidiTimer();
  }
}

TEST_F(MidiClockTest, ATickOfZeroLengthCannotHangTheClock) {
  SetTick(0, 0);
  StartMidiTimer(1, kClockModeIdle);
  MmTimerStep(1);
  EXPECT_NEAR(gTickCount.load() - 1, 1000, 1) << "read as 1 us: about 1000 idle steps in 1 ms";
}

TEST_F(MidiClockTest, BusyLockOwesTicksAndCatchesUpThreePerStep) {
  gTicksPerMidiClock = 1;
  gMidiClockCountdown.store(1);
  StartMidiTimer(1, kClockModeInternalPlay);
  EXPECT_EQ(RunPeriod(), 1);
  gSyncBytes.clear();
  gEngineLock.store(kEngineOwnerEdit);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(RunPeriod(), 0);
  EXPECT_EQ(gTicksBehind.load(), 3);
  EXPECT_EQ(gSyncBytes, std::vector<uint8_t>(3, 0xF8)) << "MIDI clock goes out whether or not the tick runs";
  gEngineLock.store(0);
  EXPECT_EQ(RunPeriod(), 3);
  EXPECT_EQ(gTicksBehind.load(), 1);
  EXPECT_EQ(RunPeriod(), 2);
  EXPECT_EQ(gTicksBehind.load(), 0);
  EXPECT_EQ(RunPeriod(), 1);
  EXPECT_EQ(gEngineLock.load(), 0) << "released after every step";
}

TEST_F(MidiClockTest, InternalPlayGivesUpOnlyWhenTheOwedCountWraps) {
  StartMidiTimer(1, kClockModeInternalPlay);
  gEngineLock.store(kEngineOwnerEdit);
  gTicksBehind.store(32766);
  RunPeriod();
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  RunPeriod();
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(gEngineError.load(), 0) << "internal play stops without an error code";
}

TEST_F(MidiClockTest, TheTimerCarriesOutARequestedStop) {
  StartMidiTimer(1, kClockModeInternalPlay);
  EXPECT_EQ(RunPeriod(), 1);
  SetTransportRequestBits(kTransportStop);
  gSyncBytes.clear();
  EXPECT_EQ(RunPeriod(), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeIdle);
  EXPECT_EQ(gSyncBytes, std::vector<uint8_t>{0xFC});
  EXPECT_EQ(gEngineLock.load(), 0);
}

TEST_F(MidiClockTest, SyncedPlayPastItsLimitStopsOnceWithTheTooSlowMessage) {
  StartMidiTimer(1, kClockModeSyncedPlay);
  gEngineLock.store(kEngineOwnerEdit);
  for (int32_t p = 0; p < 100; ++p) RunPeriod();
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  RunPeriod();
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
  const int16_t owed = gTicksBehind.load();
  for (int32_t p = 0; p < 20; ++p) RunPeriod();
  EXPECT_EQ(gTicksBehind.load(), owed) << "once stopped, steps end at once";
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
}

TEST_F(MidiClockTest, SyncedFailureKeepsAnEarlierPendingError) {
  gEngineError.store(5);
  gBehindLimit.store(2);
  StartMidiTimer(1, kClockModeSyncedPlay);
  gEngineLock.store(kEngineOwnerEdit);
  for (int32_t p = 0; p < 3; ++p) RunPeriod();
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(gEngineError.load(), 5);
}

TEST_F(MidiClockTest, SysexRaisesTheSyncedLimit) {
  gBehindLimit.store(kBehindLimitSysex);
  StartMidiTimer(1, kClockModeSyncedPlay);
  gEngineLock.store(kEngineOwnerEdit);
  for (int32_t p = 0; p < 500; ++p) RunPeriod();
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
}

// A stall of the clock thread while the song plays: the song position comes
// back to the tempo map's time. Up to 100 ms the missed periods run back to
// back as soon as the thread runs again (their ticks late, but sounded);
// longer, the next period runs the ticks of the missed time at once with
// their notes held back, and the skip is counted with its length. Either
// way every tick due after the first period past the stall runs within 1 ms
// of its time, on the virtual clock.
struct TickRun {
  uint64_t at;  // the virtual time of the period that ran it
  bool notesHeldBack;
};
std::vector<TickRun> gTickRuns;
void RecordingHandler() { gTickRuns.push_back({TimeMicroseconds(), gClockSkipping.load()}); }

class StalledClockTest : public MidiClockTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  static void Periods(int32_t n) {
    for (int32_t p = 0; p < n; ++p) {
      TimeAdvanceVirtual(1000);
      ASSERT_EQ(MmTimerStep(1), 1u);
    }
  }
};

TEST_P(StalledClockTest, SongTimeComesBackToTheTempoMap) {
  const uint32_t stall = GetParam();
  constexpr int32_t kClocksPerQuarter = 384;
  SetTickLengthForTempo(1200);
  const double tickMicros = 60e6 / (120.0 * kClocksPerQuarter);  // the tempo map at 120 BPM
  gSyncSend.store(SendNothing);
  gMidiTimer.tickHandler.store(RecordingHandler);
  gTickRuns.clear();
  const uint32_t skipsBefore = gClockSkipCount.load();
  TimeUseVirtualClock(true);
  StartMidiTimer(1, kClockModeInternalPlay);
  Periods(300);
  const uint64_t stallStart = TimeMicroseconds();
  TimeAdvanceVirtual(uint64_t(stall) * 1000);
  const uint32_t ranAtOnce = MmTimerStall(stall);
  const uint64_t stallEnd = TimeMicroseconds();
  Periods(700);
  const uint64_t end = TimeMicroseconds();

  // Tick n (from 1) falls due n tick lengths after the start.
  EXPECT_NEAR(double(gTickRuns.size()), std::floor(double(end) / tickMicros), 1)
      << "the song position is the tempo map's at the end";
  int32_t heldBack = 0;
  for (size_t i = 0; i < gTickRuns.size(); ++i) {
    const double due = double(i + 1) * tickMicros;
    const double late = double(gTickRuns[i].at) - due;
    ASSERT_GE(late, -1) << "tick " << i + 1 << " ran early";
    if (due > double(stallEnd) + 1000) {
      EXPECT_LT(late, 1000 + 1) << "tick " << i + 1 << " after the stall";
      EXPECT_FALSE(gTickRuns[i].notesHeldBack);
    } else if (due <= double(stallStart)) {
      EXPECT_LT(late, 1000 + 1) << "tick " << i + 1 << " before the stall";
    }
    heldBack += gTickRuns[i].notesHeldBack ? 1 : 0;
  }
  if (stall <= 100) {
    EXPECT_EQ(ranAtOnce, stall) << "the missed periods run back to back";
    EXPECT_EQ(heldBack, 0);
    EXPECT_EQ(gClockSkipCount.load(), skipsBefore);
  } else {
    EXPECT_EQ(ranAtOnce, 0u);
    EXPECT_NEAR(heldBack, double(stall) * 1000 / tickMicros, 1) << "the missed time's ticks, notes held back";
    EXPECT_EQ(gClockSkipCount.load(), skipsBefore + 1);
    EXPECT_EQ(gClockSkippedMillis.load(), stall);
  }
  EXPECT_FALSE(gClockSkipping.load());
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledClockTest, ::testing::Values(50u, 150u, 500u));

struct SyncedCase {
  int16_t behind;
  bool fixedTempo;
  int32_t calls;
  int16_t behindAfter;
};

TEST_F(MidiClockTest, SyncedCatchUpIsBoundedPerStep) {
  const SyncedCase cases[] = {
      {0, false, 1, 0},    // the current tick
      {-2, false, 0, -1},  // ahead of the source: wait
      {1, false, 2, 0},    // one owed and the current
      {10, false, 3, 8},   // two owed and the current
      {10, true, 6, 5},    // fixed tempo: three more owed
      {2, true, 3, 0},
  };
  StartMidiTimer(1, kClockModeSyncedPlay);
  for (const SyncedCase& c : cases) {
    if (c.fixedTempo) SetTransportRequestBits(kTransportFixedTempo);
    gTicksBehind.store(c.behind);
    EXPECT_EQ(RunPeriod(), c.calls) << c.behind << (c.fixedTempo ? " fixed" : "");
    EXPECT_EQ(gTicksBehind.load(), c.behindAfter) << c.behind;
    ClearTransportRequestBits(kTransportFixedTempo);
  }
  gClockPrimed.store(0);
  gTicksBehind.store(4);
  EXPECT_EQ(RunPeriod(), 0) << "no tick before the clock is primed";
}

TEST_F(MidiClockTest, FixedTempoBrakeLowersTheControlBarTempo) {
  TimeUseVirtualClock(true);
  gMouseTime.store(TbTicks());
  gManualTempo.store(1200);
  gTempoWord.store(1000);
  SetTransportRequestBits(kTransportFixedTempo);
  StartMidiTimer(1, kClockModeInternalPlay);

  auto owedStep = [] {
    SetTick(1000, 0);
    gTicksBehind.store(3);
    EXPECT_EQ(RunPeriod(), 3);
  };
  TimeAdvanceVirtual(700000);  // 42 platform ticks: the user interface is not late yet
  owedStep();
  EXPECT_EQ(gManualTempo.load(), 1200);

  TimeAdvanceVirtual(50000);  // 45 ticks
  owedStep();
  EXPECT_EQ(gManualTempo.load(), 1100);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), int32_t(TickLengthAtTempo(1100).micros));
  EXPECT_EQ(gTempoWord.load(), 1000) << "the requested tempo stays";
  EXPECT_TRUE(TransportRequestHas(kTransportFixedTempo)) << "the bit never drops";
  EXPECT_EQ(gMouseTime.load(), TbTicks());

  gManualTempo.store(150);
  for (int32_t i = 0; i < 2; ++i) {
    TimeAdvanceVirtual(750000);
    owedStep();
    EXPECT_EQ(gManualTempo.load(), 120) << "never below 12.0 BPM";
  }
}

TEST_F(MidiClockTest, IdleRequestWhilePlayingOnlyChangesTheMode) {
  StartMidiTimer(1, kClockModeInternalPlay);
  const uint32_t id = gMidiTimerId;
  gTickCount.store(50);
  EXPECT_EQ(StartMidiTimer(7, kTimerModeIdle), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeIdle);
  EXPECT_EQ(gMidiTimerId, id);
  EXPECT_EQ(gTickCount.load(), 50);
}

TEST_F(MidiClockTest, TimerDeviceMissingLeavesTheClockOff) {
  MmTimerSetAvailable(false);
  EXPECT_EQ(StartMidiTimer(1, kClockModeIdle), 0);
  EXPECT_TRUE(IsMidiClockStopped());
  EXPECT_EQ(gMidiTimerId, 0u);
  MmTimerSetAvailable(true);
  StartMidiTimer(1, kClockModeIdle);
  EXPECT_FALSE(IsMidiClockStopped());
  StopMidiClock();
  EXPECT_TRUE(IsMidiClockStopped());
}

TEST_F(MidiClockTest, StopWhileIdleSendsNothing) {
  StartMidiTimer(1, kClockModeIdle);
  EXPECT_EQ(StopMidiPlayback(true), 0);
  EXPECT_TRUE(gSyncBytes.empty());
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeIdle);
}

TEST_F(MidiClockTest, StopWhilePlayingEndsZeroLengthNotesAndSendsStop) {
  StartMidiTimer(1, kClockModeInternalPlay);
  ASSERT_TRUE(QueueZeroLengthNoteOff(0x91, 60, 2, RecordSend));
  gMidiClockCountdown.store(9);
  gTicksBehind.store(4);
  EXPECT_EQ(StopMidiPlayback(true), 0) << "the lock is given back";
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeIdle);
  EXPECT_EQ(gTicksBehind.load(), 0);
  EXPECT_EQ(gMidiClockStartCountdown.load(), 9);
  EXPECT_EQ(gSyncBytes, std::vector<uint8_t>{0xFC});
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].bytes[0], 0x91);
  EXPECT_EQ(gSent[0].bytes[2], 0);

  // Following an external clock without making MIDI clock: no Stop goes out.
  gSyncBytes.clear();
  StartMidiTimer(1, kClockModeSyncedPlay);
  gExternalSync.store(1);
  StopMidiPlayback(true);
  gExternalSync.store(0);
  EXPECT_TRUE(gSyncBytes.empty());
}

TEST_F(MidiClockTest, EngineTempoFollowsTheScaleUnlessFixed) {
  SetEngineTempo(1200);
  EXPECT_EQ(gTempoWord.load(), 1200);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), 1302);
  EXPECT_EQ(gSubframesPerTick.load(), TempoTableEntry(1200));
  gTempoScale = kTempoScaleUnity / 2;
  SetEngineTempo(1200);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), 2604);
  SetTransportRequestBits(kTransportFixedTempo);
  SetEngineTempo(600);
  EXPECT_EQ(gTempoWord.load(), 600);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), 2604) << "a fixed tempo keeps the clock";
}

TEST_F(MidiClockTest, SyncedModeFollowsTheSourceTempo) {
  SetEngineTempo(1200);
  gFollowTempo.store(600);
  FollowSyncTempo();
  EXPECT_EQ(gTempoWord.load(), 600);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), int32_t(TickLengthAtTempo(600).micros));
  gSyncFlags.store(kSyncFlagClockFromSong);
  gFollowTempo.store(900);
  FollowSyncTempo();
  EXPECT_EQ(gFollowTempo.load(), 600) << "the song leads: the followed tempo is the song's";
}

TEST_F(MidiClockTest, StartMidiClockInternalStartsTheCountIn) {
  gSyncMode.store(0);
  gExternalSync.store(0);
  EXPECT_EQ(StartMidiClock(385, false, false), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeInternalPlay);
  EXPECT_EQ(gMidiTimer.tickHandler.load(), CountInTickHandler);
  EXPECT_EQ(gTickCount.load(), 385);
  EXPECT_EQ(gBehindLimit.load(), kBehindLimit);
}

// Synced to a movie while none is open, nothing could prime the clock: the
// song plays by its own clock instead of waiting for ever.
TEST_F(MidiClockTest, StartMidiClockSyncedToNoMoviePlaysByItsOwnClock) {
  gSyncMode.store(kSyncQuickTime);
  gExternalSync.store(1);
  gCountInLength.store(0);
  gCountInWait.store(0);
  EXPECT_EQ(StartMidiClock(385, false, false), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeInternalPlay) << "not the synced mode, which waits for its source";
  EXPECT_EQ(gMidiTimer.tickHandler.load(), CountInTickHandler);
  StopMidiPlayback(false);
  gExternalSync.store(0);
  gSyncMode.store(0);
  gEngineFlags.store(0);
}

TEST_F(MidiClockTest, StartMidiClockSyncedWaitsForTheSource) {
  gSyncMode.store(1);
  gExternalSync.store(1);
  gCountInLength.store(0);
  gCountInWait.store(0);
  EXPECT_EQ(StartMidiClock(1, false, false), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeSyncedPlay);
  EXPECT_NE(gEngineFlags.load() & kEngineFlagClockPlays, 0);
  EXPECT_EQ(gClockPrimed.load(), 0) << "no tick until the source primes the clock";
  EXPECT_EQ(RunPeriod(), 0);
  gExternalSync.store(0);
  gSyncMode.store(0);
  gEngineFlags.store(0);
}

// A start with the audio device as the clock closes the start gates: no
// tick runs until the driver opens them at the end of its pre-roll, and
// from then on the device's position leads.
TEST_F(MidiClockTest, AnAudioClockStartWaitsForTheDriverToOpenTheGates) {
  gSyncMode.store(0);
  gCountInLength.store(0);
  gCountInWait.store(0);
  gClockRunning.store(1);
  gClockPrimed.store(1);
  gTimecodeOffset = 0;
  gElapsedTime.store(0);
  ResetTimeCodeInput();
  ASSERT_EQ(StartMidiClock(1, true, false), 0);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeSyncedPlay);
  EXPECT_EQ(gMidiTimer.syncTickHandler.load(), AudioClockSyncHandler);
  gMidiTimer.tickHandler.store(CountingHandler);
  EXPECT_EQ(gClockRunning.load(), 0);
  EXPECT_EQ(gClockPrimed.load(), 0);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(RunPeriod(), 0) << "period " << i;

  // The driver ends its pre-roll and opens the gates; the device's latency
  // lead ends where the song starts, so the song waits for the block that
  // carries its first frame. Once the device has that frame the engine
  // stands where the device is and ticks.
  gAudioClock.sampleRate.store(48000.0f);
  gAudioClock.samplePosition.store(0);
  UpdateClockStartGates();
  EXPECT_TRUE(AudioMayLeavePreroll());
  EXPECT_FALSE(AudioMustWaitForClock());
  EXPECT_EQ(RunPeriod(), 0) << "nothing of the song handed to the device yet";
  gAudioClock.samplePosition.store(1);
  EXPECT_EQ(RunPeriod(), 1);
  gAudioClock.sampleRate.store(0.0f);
  EXPECT_EQ(RunPeriod(), 0) << "without a device position the engine waits";
  StopMidiPlayback(false);
  gEngineFlags.store(0);
  gSyncMode.store(0);
}

// A held start in MTC sync: the pre-roll may not end until the time code
// runs the clock, and the first block waits while the clock is well ahead
// of the time code.
TEST_F(MidiClockTest, AHeldStartWaitsForTheExternalClock) {
  gSyncHold.store(true);
  gClockRunning.store(0);
  gClockPrimed.store(0);
  EXPECT_FALSE(AudioMayLeavePreroll());
  gClockRunning.store(1);
  EXPECT_TRUE(AudioMayLeavePreroll());
  gClockRunning.store(0);
  gClockPrimed.store(1);
  EXPECT_TRUE(AudioMayLeavePreroll()) << "the external start has come";

  gSyncMode.store(kSyncMtc);
  gExternalSync.store(1);
  gTicksBehind.store(-3);
  EXPECT_TRUE(AudioMustWaitForClock());
  gTicksBehind.store(-2);
  EXPECT_FALSE(AudioMustWaitForClock());
  gTicksBehind.store(-3);
  gExternalSync.store(0);
  EXPECT_FALSE(AudioMustWaitForClock()) << "no external clock";
  gExternalSync.store(1);
  gSyncHold.store(false);
  EXPECT_FALSE(AudioMustWaitForClock()) << "not held";
  gSyncMode.store(0);
  gExternalSync.store(0);
}

// A sine LFO of 4 steps and depth 100 about the centre, on port 3, channel 2.
PitchBendLfo SineLfo() {
  PitchBendLfo lfo{};
  lfo.send = RecordSend;
  lfo.period = 4.0f;
  lfo.depth = 100;
  lfo.centre = 0x2000;
  lfo.lastSent = 0x2000;
  lfo.enabled = 1;
  lfo.port = 3;
  lfo.channel = 2;
  lfo.sineShape = 1;
  return lfo;
}

TEST_F(MidiClockTest, LfosSendOnlyChangedValues) {
  PitchBendLfo lfo = SineLfo();
  gLfoList.store(&lfo);
  for (int32_t i = 0; i < 4; ++i) StepLfos();
  // sin at phases 0, 1, 2, 3 of 4: centre, +depth, centre, -depth
  ASSERT_EQ(gSent.size(), 3u);
  EXPECT_EQ(gSent[0].flags, 0x02);
  EXPECT_EQ(gSent[0].port, 3);
  EXPECT_EQ(gSent[0].bytes[0], 0xE2);
  EXPECT_EQ(gSent[0].bytes[1] | gSent[0].bytes[2] << 7, 0x2000 + 100);
  EXPECT_EQ(gSent[1].bytes[1] | gSent[1].bytes[2] << 7, 0x2000);
  EXPECT_EQ(gSent[2].bytes[1] | gSent[2].bytes[2] << 7, 0x2000 - 100);

  gSent.clear();
  lfo.depth = 0;
  for (int32_t i = 0; i < 4; ++i) StepLfos();
  EXPECT_TRUE(gSent.empty()) << "a depth of 0 disables the LFO";
}

// The idle clock on a 1 ms tick, parked after its first period: nothing was
// pending.
class ParkedClockTest : public MidiClockTest {
 protected:
  void SetUp() override {
    MidiClockTest::SetUp();
    SetTick(1000, 0);
    StartMidiTimer(1, kClockModeIdle);
    EXPECT_FALSE(IsMidiClockParked());
    EXPECT_EQ(MmTimerStep(1), 1u);
    EXPECT_TRUE(IsMidiClockParked());
  }
  static NoteEvent Note(uint8_t pitch, uint16_t duration) {
    NoteEvent note{};
    note.status = 0x90;
    note.pitch = pitch;
    note.velocity = 100;
    note.releaseVelocity = kReleaseAsNoteOn;
    note.duration = duration;
    return note;
  }
};

TEST_F(ParkedClockTest, AParkedClockRunsNoPeriods) {
  const int32_t steps = gTickCount.load();
  EXPECT_EQ(MmTimerStep(50), 0u);
  EXPECT_EQ(gTickCount.load(), steps) << "the step count stands still, as with the timer off";
  WakeMidiClock();
  EXPECT_EQ(MmTimerStep(50), 1u) << "woken with nothing to do, it parks again after one period";
}

TEST_F(ParkedClockTest, ANoteSoundedWhileParkedEndsOnTime) {
  const NoteEvent note = Note(64, 5);
  QueueTimedEvent(nullptr, &note, RecordSend, 1, 0, true);
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_FALSE(IsMidiClockParked());
  EXPECT_EQ(MmTimerStep(4), 4u);
  EXPECT_EQ(gSent.size(), 1u);
  EXPECT_EQ(MmTimerStep(1), 1u);
  ASSERT_EQ(gSent.size(), 2u) << "the note-off comes 5 ticks after the note-on";
  EXPECT_EQ(gSent[1].bytes[0], 0x90);
  EXPECT_EQ(gSent[1].bytes[1], 64);
  EXPECT_EQ(gSent[1].bytes[2], 0);
  EXPECT_TRUE(IsMidiClockParked()) << "nothing left: parked again in the same period";
}

TEST_F(ParkedClockTest, TheFirstPeriodAfterAWakeRunsAStep) {
  SetTick(2500, 0);
  StartMidiTimer(1, kClockModeIdle);
  EXPECT_EQ(MmTimerStep(1), 1u);
  ASSERT_TRUE(IsMidiClockParked()) << "parked with 1.5 ms of the tick still to come";
  const NoteEvent note = Note(64, 3);
  QueueTimedEvent(nullptr, &note, RecordSend, 1, 0, true);
  const uint32_t tick = gTimedTick.load();
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_EQ(gTimedTick.load(), tick + 1) << "the time before the park is not owed after it";
}

TEST_F(ParkedClockTest, AnLfoLinkedWhileParkedSteps) {
  PitchBendLfo lfo = SineLfo();
  gLfoList.store(&lfo);
  WakeMidiClock();
  EXPECT_EQ(MmTimerStep(4), 4u);
  EXPECT_EQ(gSent.size(), 3u) << "stepped once per tick while the LFO exists";
  gLfoList.store(nullptr);
  EXPECT_EQ(MmTimerStep(4), 1u) << "unlinked: the clock parks again";
}

int32_t gWorkSteps = 0;
void CountStreamStep() { ++gWorkSteps; }
int32_t CountKeyboardPoll() {
  ++gWorkSteps;
  return 0;
}

TEST_F(ParkedClockTest, RunningInputStreamsAndTheKeyboardFocusKeepTheClockAwake) {
  const AudioEngineHooks audio = gAudioEngine;
  const GeneratorHooks generators = gGenerators;
  gAudioEngine.StepSourceStreams = CountStreamStep;
  gGenerators.PollKeyboardMap = CountKeyboardPoll;
  std::atomic<uint8_t>* const sources[] = {&gInputStreamsActive, &gKeyboardFocus};
  for (std::atomic<uint8_t>* source : sources) {
    gWorkSteps = 0;
    source->store(1);
    WakeMidiClock();
    EXPECT_EQ(MmTimerStep(10), 10u);
    EXPECT_EQ(gWorkSteps, 10);
    source->store(0);
    EXPECT_EQ(MmTimerStep(10), 1u);
    EXPECT_TRUE(IsMidiClockParked());
  }
  gAudioEngine = audio;
  gGenerators = generators;
}

ThreadRole gPollRole = ThreadRole::kUnnamed;
int32_t RecordPollRole() {
  gPollRole = CurrentThreadRole();
  return 0;
}

TEST_F(ParkedClockTest, AClockSteppedByTheUserInterfaceThreadRunsItsSlotsAsTheClock) {
  const GeneratorHooks generators = gGenerators;
  gGenerators.PollKeyboardMap = RecordPollRole;
  const ThreadRole before = SetThreadRole(ThreadRole::kUserInterface);
  gPollRole = ThreadRole::kUnnamed;
  gKeyboardFocus.store(1);
  WakeMidiClock();
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_EQ(gPollRole, ThreadRole::kClock);
  EXPECT_EQ(CurrentThreadRole(), ThreadRole::kUserInterface) << "the stepping thread's own role comes back";
  gKeyboardFocus.store(0);
  SetThreadRole(before);
  gGenerators = generators;
}

std::vector<int32_t> gHandlerTicks;
void RecordHandlerTick() { gHandlerTicks.push_back(gTickCount.load()); }

TEST_F(ParkedClockTest, PlaybackStartedWhileParkedPlaysItsFirstTickInTheFirstPeriod) {
  gHandlerTicks.clear();
  gMidiTimer.tickHandler.store(RecordHandlerTick);
  StartMidiTimer(385, kClockModeInternalPlay);
  EXPECT_FALSE(IsMidiClockParked());
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_EQ(gHandlerTicks, std::vector<int32_t>{385});
  StopMidiPlayback(true);
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_TRUE(IsMidiClockParked()) << "back to idle with nothing pending";
}

}  // namespace
