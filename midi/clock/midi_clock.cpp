// The multimedia-timer callback and its modes. The callback allocates
// nothing, never waits and tries the engine lock once per step: a busy lock
// owes the tick. Catch-up is bounded per step (three handler calls in
// internal play, six in synced play), so a stall cannot make it run away.
// A stall of the clock thread is made up: the timer runs the periods of a
// short one back to back and hands a long one over as a count, whose ticks
// the next period runs at once with their notes held back.
// A tick lasts a whole number of microseconds plus a 1/65536 fraction; the
// fractions are summed and carried into the balance, so over a long run the
// clock keeps the exact tempo instead of running fast.
// In idle mode a period that leaves nothing to service parks the timer, so a
// program that stands still spends no processor time on its clock. In every
// mode the timer sleeps through the periods before the next tick falls due:
// they would only count the balance down, so each step still runs in the
// very period it would run in were the timer woken every period. While the
// song plays by its own clock or follows the audio device, the timer also
// sleeps through the ticks the scheduler finds empty (TicksWithoutWork):
// they run back to back in the wake of the next tick with work, each a step
// of its own, and only the wake's last step asks the device where it
// stands, so the catch-up still counts every tick. A stop asked during such
// a sleep cuts it short and is applied after the ticks that fell due
// before it was asked.
#include "midi/clock/midi_clock.h"

#include <algorithm>

#include "core/thread_roles.h"
#include "core/ui_activity.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/generators_hooks.h"
#include "model/midi_bytes.h"
#include "model/plugins_hooks.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"
#include "platform/mm_timer.h"
#include "platform/time.h"

MidiTimerRecord gMidiTimer{};
std::atomic<int32_t> gTickCount{0};
std::atomic<uint8_t> gExternalSync{0};
std::atomic<uint8_t> gClockRunning{0};
std::atomic<uint8_t> gClockPrimed{0};
uint32_t gMidiTimerId = 0;

std::atomic<int16_t> gTicksBehind{0};
std::atomic<int32_t> gBehindLimit{kBehindLimit};
std::atomic<int16_t> gMaxSyncDeviation{0};
std::atomic<int32_t> gMaxSyncDeviationTick{0};
std::atomic<uint16_t> gSyncStepCount{0};
std::atomic<int32_t> gMidiClockCountdown{0};
std::atomic<int32_t> gMidiClockStartCountdown{0};
std::atomic<MidiSendRoutine> gSyncSend{SendNothing};
std::atomic<uint16_t> gTempoWord{1200};
std::atomic<uint16_t> gFollowTempo{1200};
std::atomic<uint16_t> gManualTempo{1200};
std::atomic<int32_t> gSubframesPerTick{0};
std::atomic<uint8_t> gSyncFlags{0};
std::atomic<uint8_t> gEngineFlags{0};
std::atomic<uint8_t> gEngineFlags2{0};
std::atomic<uint8_t> gEngineHold{0};
std::atomic<uint8_t> gKeyboardFocus{0};
uint8_t gClockSource = kClockSourceMultimediaTimer;
std::atomic<int32_t> gStreamSuspendCount{0};
std::atomic<uint32_t> gClockSkipCount{0};
std::atomic<uint32_t> gClockSkippedMillis{0};
std::atomic<bool> gClockSkipping{false};

namespace {

constexpr uint32_t kBrakeIdleTicks = 45;  // 0.75 s without the user interface
constexpr int32_t kBrakeStep = 100;       // 10.0 BPM
constexpr int32_t kMaxSyncedExtraPasses = 3;

// The word the timer parks on (platform/mm_timer).
std::atomic<uint32_t> gClockParking{kTimerAwake};
// The word its sleeps through empty ticks may be cut short on.
std::atomic<uint32_t> gClockSleeping{kTimerAwake};

// Whether an idle step has anything to do: note-offs to send, input streams
// or LFOs to step, the key map to poll.
bool IdleClockHasWork() {
  return HasPendingTimedEvents() || gInputStreamsActive.load(std::memory_order_relaxed) != 0 ||
         gLfoList.load(std::memory_order_relaxed) != nullptr ||
         gKeyboardFocus.load(std::memory_order_relaxed) != 0;
}

bool TryEngineLock() { return TryAcquireSpinLock(&gEngineLock, kEngineOwnerTimer); }

void ReleaseEngineLock() { ReleaseSpinLock(&gEngineLock); }

void RunTickHandler() {
  if (TickHandler handler = gMidiTimer.tickHandler.load(std::memory_order_acquire)) handler();
}

void SendMidiClock() {
  const MidiPacket packet{kPacketFromProgram, uint8_t(kMidiPacketHeaderSize + 1), 0, {kMidiClockByte, 0, 0}};
  gSyncSend.load(std::memory_order_acquire)(&packet, 0);
}

void CountMidiClock() {
  if (gMidiClockCountdown.fetch_sub(1, std::memory_order_relaxed) - 1 > 0) return;
  gMidiClockCountdown.store(gTicksPerMidiClock, std::memory_order_relaxed);
  SendMidiClock();
}

// The fixed-tempo brake: while the tempo is fixed and the user interface has
// not run for 0.75 s, owed ticks lower the control-bar tempo by 10.0 BPM
// each time, down to 12.0 BPM. gTempoWord keeps the requested tempo; the
// fixed-tempo bit stays set throughout, so no other thread sees it drop.
void ApplyFixedTempoBrake() {
  if (!TransportRequestHas(kTransportFixedTempo)) return;
  const uint32_t now = TbTicks();
  if (now - gMouseTime.load(std::memory_order_relaxed) < kBrakeIdleTicks) return;
  if (gTicksBehind.load(std::memory_order_relaxed) != 0) {
    const int32_t manual = std::max<int32_t>(gManualTempo.load() - kBrakeStep, 120);
    gManualTempo.store(uint16_t(manual));
    SetTickLengthForTempo(ScaleTempo(manual, 0));
  }
  gMouseTime.store(now, std::memory_order_relaxed);
}

void IdleStep() {
  gTickCount.fetch_add(1, std::memory_order_relaxed);
  if ((gEngineHold.load(std::memory_order_relaxed) & kEngineHoldIdle) != 0 || !TryEngineLock()) return;
  IdleTimedEventsStep();
  if (gInputStreamsActive != 0) gAudioEngine.StepSourceStreams();
  if (gLfoList.load(std::memory_order_relaxed) != nullptr) StepLfos();
  ReleaseEngineLock();
}

// stopLater: a step that fell due before a stop already asked was, in a
// wake the stop's request cut short; it runs as it did then, and a later
// step applies the stop.
void InternalPlayStep(bool stopLater) {
  CountMidiClock();
  if (!TryEngineLock()) {
    // Owed; once the count wraps past 32767 the clock gives up and stops.
    if (gTicksBehind.fetch_add(1, std::memory_order_relaxed) == INT16_MAX) SetTransportRequestBits(kTransportStop);
    return;
  }
  if (!stopLater && TransportRequestHas(kTransportStop)) {
    StopMidiPlayback(false);
    ReleaseEngineLock();
    return;
  }
  if (gTicksBehind.load(std::memory_order_relaxed) < 0) {
    gTicksBehind.fetch_add(1, std::memory_order_relaxed);
    ReleaseEngineLock();
    return;
  }
  RunTickHandler();
  for (int32_t extra = 0; extra < 2 && gTicksBehind.load(std::memory_order_relaxed) != 0; ++extra) {
    RunTickHandler();
    gTicksBehind.fetch_sub(1, std::memory_order_relaxed);
    if (extra == 1) ApplyFixedTempoBrake();
  }
  ReleaseEngineLock();
}

void NoteSyncDeviation(int16_t behind) {
  const int16_t magnitude = int16_t(behind < 0 ? -std::max<int32_t>(behind, -INT16_MAX) : behind);
  if (magnitude <= gMaxSyncDeviation.load(std::memory_order_relaxed)) return;
  gMaxSyncDeviation.store(magnitude, std::memory_order_relaxed);
  gMaxSyncDeviationTick.store(gTickCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void OwedPass() {
  MidiClockOutStep();
  RunTickHandler();
  gTicksBehind.fetch_sub(1, std::memory_order_relaxed);
}

// merged: an empty tick run in the wake of a later one. Its source would be
// asked where it stands at a time that has already passed: the step runs as
// one that found the clock on time, and the wake's last step asks, with
// every tick before it counted. stopLater as for the internal step.
void SyncedPlayStep(bool merged, bool stopLater) {
  gSyncStepCount.fetch_add(1, std::memory_order_relaxed);
  if (!stopLater && TransportRequestHas(kTransportStop)) return;
  if (!TryEngineLock()) {
    if (gTicksBehind.fetch_add(1, std::memory_order_relaxed) + 1 > gBehindLimit.load(std::memory_order_relaxed)) {
      PostEngineError(kMsgTooSlowForPlayback);
    }
    return;
  }
  if (gClockRunning.load(std::memory_order_relaxed) == 0 || gClockPrimed.load(std::memory_order_relaxed) == 0) {
    FollowSyncTempo();
    ReleaseEngineLock();
    return;
  }
  if (merged && gTicksBehind.load(std::memory_order_relaxed) == 0) {
    MidiClockOutStep();
    FollowSyncTempo();
    RunTickHandler();
    ReleaseEngineLock();
    return;
  }
  // A clock ahead of its source waits out a merged step as the source told
  // it before the sleep. Asked now, the source would count the whole sleep
  // (the steps after this one too), and the catch-up that follows would
  // send their ticks early.
  if (merged && gTicksBehind.load(std::memory_order_relaxed) < 0) {
    gTicksBehind.fetch_add(1, std::memory_order_relaxed);
    FollowSyncTempo();
    ReleaseEngineLock();
    return;
  }
  if (TickHandler sync = gMidiTimer.syncTickHandler.load(std::memory_order_acquire)) sync();
  const int16_t behind = gTicksBehind.load(std::memory_order_relaxed);
  NoteSyncDeviation(behind);
  if (behind < 0) {
    if (gMidiTimer.tickHandler.load(std::memory_order_relaxed) == CountInTickHandler) RunTickHandler();
    gTicksBehind.fetch_add(1, std::memory_order_relaxed);
    FollowSyncTempo();
  } else if (behind == 0) {
    MidiClockOutStep();
    FollowSyncTempo();
    RunTickHandler();
  } else {
    FollowSyncTempo();
    OwedPass();
    if (gTicksBehind.load(std::memory_order_relaxed) > 0) {
      OwedPass();
      if (TransportRequestHas(kTransportFixedTempo)) {
        for (int32_t i = 0; i < kMaxSyncedExtraPasses && gTicksBehind.load(std::memory_order_relaxed) > 0; ++i) {
          OwedPass();
        }
      }
    }
    MidiClockOutStep();
    FollowSyncTempo();
    RunTickHandler();
  }
  ReleaseEngineLock();
}

void RunStep(bool merged = false, bool stopLater = false) {
  switch (gMidiTimer.mode.load(std::memory_order_relaxed)) {
    case kClockModeIdle: IdleStep(); break;
    case kClockModeInternalPlay: InternalPlayStep(stopLater); break;
    case kClockModeSyncedPlay: SyncedPlayStep(merged, stopLater); break;
    default: break;
  }
}

// The length of the tick after the fractions `fraction` holds, in whole
// microseconds with the carry of the fractions, which it advances.
int32_t TickMicrosAfter(const MidiTimerRecord* timer, uint16_t* fraction) {
  const uint32_t sum = uint32_t(*fraction) + timer->tickMicrosFraction.load(std::memory_order_relaxed);
  *fraction = uint16_t(sum);
  return std::max(timer->tickMicros.load(std::memory_order_relaxed), 1) + int32_t(sum >> 16);
}

// The next tick's length, carrying the accumulated fractions.
int32_t NextTickMicros(MidiTimerRecord* timer) { return TickMicrosAfter(timer, &timer->fractionBalance); }

// The ticks that fell due in the periods the timer skipped, run now. While
// the song plays their notes are held back and the skip is counted; the
// idle clock only sends its note-offs and steps its LFOs, which may all go.
// A synced clock follows its source and makes up nothing here.
void MakeUpSkippedPeriods(MidiTimerRecord* timer, uint32_t skipped) {
  const uint32_t mode = timer->mode.load(std::memory_order_relaxed);
  if (mode == kClockModeSyncedPlay) return;
  const bool playing = mode == kClockModeInternalPlay;
  if (playing) gClockSkipping.store(true, std::memory_order_relaxed);
  int64_t balance = int64_t(timer->balance) - int64_t(skipped) * timer->periodMicros;
  while (balance <= 0) {
    balance += NextTickMicros(timer);
    RunStep();
  }
  timer->balance = int32_t(balance);
  if (!playing) return;
  gClockSkipping.store(false, std::memory_order_relaxed);
  gClockSkippedMillis.store(uint32_t(std::min<uint64_t>(uint64_t(skipped) * timer->period, UINT32_MAX)));
  gClockSkipCount.fetch_add(1);
}

// The empty ticks the last wake found ahead, which the timer sleeps
// through and runs back to back with the tick after them (clock thread).
int32_t gMergedTicks = 0;

// The microseconds until the first tick that may have work, the next one
// due in `balance`. Played by its own clock or following the audio device,
// the ticks before it that the scheduler finds empty are merged into its
// wake, as many as fit in the longest sleep; they still run, each as a tick
// of its own, in that wake.
int64_t MicrosToNextWork(const MidiTimerRecord* timer, int32_t balance) {
  gMergedTicks = 0;
  // Following MIDI clock or time code, each tick answers the source as it
  // comes (the device's position, asked at the end of each wake, keeps a
  // song that follows the device where it is).
  const uint32_t mode = timer->mode.load(std::memory_order_relaxed);
  const bool followsDevice = mode == kClockModeSyncedPlay &&
                             timer->syncTickHandler.load(std::memory_order_relaxed) == AudioClockSyncHandler;
  if (mode != kClockModeInternalPlay && !followsDevice) return balance;
  // The key map is polled once per tick; a closed gate waits for the source.
  if (gKeyboardFocus.load(std::memory_order_relaxed) != 0) return balance;
  if (followsDevice && (gClockRunning.load(std::memory_order_relaxed) == 0 ||
                        gClockPrimed.load(std::memory_order_relaxed) == 0)) {
    return balance;
  }
  const int64_t longest = int64_t(kMaxSleepPeriods) * timer->periodMicros;
  uint16_t fraction = timer->fractionBalance;
  int32_t fits = 0;
  for (int64_t due = balance; fits < longest; ++fits) {  // a tick lasts 1 us at least
    due += TickMicrosAfter(timer, &fraction);
    if (due > longest) break;
  }
  if (fits == 0 || !TryEngineLock()) return balance;
  const int32_t empty = TicksWithoutWork(fits);
  ReleaseEngineLock();
  gMergedTicks = empty;
  int64_t due = balance;
  fraction = timer->fractionBalance;
  for (int32_t i = 0; i < empty; ++i) due += TickMicrosAfter(timer, &fraction);
  return due;
}

// What the timer's sleep asks, once the word is marked sleeping: whatever
// changes after the mark cuts the sleep short.
struct SleepQuestion {
  const MidiTimerRecord* timer;
  int32_t balance;
};

uint32_t PeriodsToNextWork(void* context) {
  const auto* question = static_cast<const SleepQuestion*>(context);
  const int64_t due = MicrosToNextWork(question->timer, question->balance);
  const int64_t period = question->timer->periodMicros;
  return uint32_t(std::min<int64_t>((due + period - 1) / period, kMaxSleepPeriods));
}

}  // namespace

void SendThreeByteMessage(MidiSendRoutine send, uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) {
  if (send == nullptr) return;
  const MidiPacket packet{kPacketFromProgram, uint8_t(kMidiPacketHeaderSize + 3), 0, {status, data1, data2}};
  send(&packet, port);
}

void OnMidiTimer(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  const ThreadRoleScope clockThread(ThreadRole::kClock);
  auto* timer = reinterpret_cast<MidiTimerRecord*>(user);
  if (const uint32_t skipped = MmTimerSkippedPeriods()) {
    gMergedTicks = 0;  // a stall runs every tick as it always did
    MakeUpSkippedPeriods(timer, skipped);
  }
  int32_t balance = timer->balance - timer->periodMicros * int32_t(MmTimerPeriodsElapsed());
  // A stop asked while the timer slept cut the sleep short, so it was asked
  // in this wake's last period: the ticks due in the periods before it ran,
  // on a clock woken every period, before anyone asked.
  const bool stopAsked = TransportRequestHas(kTransportStop);
  while (balance <= 0) {
    const bool dueBeforeThisPeriod = balance <= -timer->periodMicros;
    balance += NextTickMicros(timer);
    // A merged tick followed by another in this wake; the wake's last step
    // runs as it always does.
    const bool merged = gMergedTicks > 0 && balance <= 0;
    if (gMergedTicks > 0) --gMergedTicks;
    RunStep(merged, stopAsked && dueBeforeThisPeriod);
    if (gKeyboardFocus.load(std::memory_order_relaxed) != 0) gGenerators.PollKeyboardMap();
  }
  timer->balance = balance;
  // Parked, the clock owes nothing: the first tick falls due within the
  // first period after the wake (which starts the periods afresh), as soon
  // as for a note sounded while the clock runs.
  if (timer->mode.load(std::memory_order_relaxed) == kClockModeIdle &&
      MmTimerParkUnless(&gClockParking, IdleClockHasWork)) {
    timer->balance = std::min(std::max(timer->tickMicros.load(std::memory_order_relaxed), 1), timer->periodMicros);
    return;
  }
  // The first period whose count leaves no balance is the one that runs
  // the next step with work; the ones before it would find the balance
  // still owed or run only empty ticks.
  SleepQuestion question{timer, balance};
  MmTimerSleepPeriodsUnless(&gClockSleeping, PeriodsToNextWork, &question);
}

int32_t StartMidiTimer(int32_t startTick, int32_t mode) {
  const uint32_t current = gMidiTimer.mode.load();
  if (mode == int32_t(kClockModeIdle) && (current == kClockModeInternalPlay || current == kClockModeSyncedPlay)) {
    gMidiTimer.mode.store(kClockModeIdle);
    return 0;
  }
  StopMidiTimer();
  TimerCaps caps{};
  if (timeGetDevCaps(&caps, sizeof caps) != kTimerNoError) return 0;
  const uint32_t period = std::min(std::max<uint32_t>(caps.periodMin, 1), caps.periodMax);
  timeBeginPeriod(period);
  // Everything the callback reads is in place before the timer can fire.
  gMidiTimer.period = period;
  gMidiTimer.periodMicros = int32_t(period * 1000);
  gTickCount.store(startTick);
  gAudioEngine.ResyncSourceStreams(startTick);
  gMidiTimer.fractionBalance = 0;
  gMidiTimer.balance = gMidiTimer.tickMicros.load();
  gMergedTicks = 0;
  gMidiTimer.mode.store(uint32_t(mode));
  gClockParking.store(kTimerAwake);
  gClockSleeping.store(kTimerAwake);
  gMidiTimerId = timeSetEvent(period, 0, OnMidiTimer, reinterpret_cast<uintptr_t>(&gMidiTimer),
                              kTimePeriodic | kTimeKillSynchronous);
  if (gMidiTimerId == 0) {
    gMidiTimer.mode.store(kClockModeOff);
    timeEndPeriod(period);
  }
  return 0;
}

void StopMidiTimer() {
  if (gMidiTimerId == 0) return;
  timeKillEvent(gMidiTimerId);
  gMidiTimerId = 0;
  gMidiTimer.mode.store(kClockModeOff);
  timeEndPeriod(gMidiTimer.period);
}

void WakeMidiClock() {
  MmTimerWake(&gClockParking);
  CutClockSleep();
}

void CutClockSleep() { MmTimerCutSleep(&gClockSleeping); }

bool IsMidiClockParked() { return gMidiTimerId != 0 && gClockParking.load() == kTimerParked; }

bool IsMidiClockStopped() { return gMidiTimer.mode.load() == kClockModeOff; }

bool IsMidiClockPlaying() { return gMidiTimer.mode.load() >= kClockModeInternalPlay; }

void RestartClockIfIdle() {
  if (!IsMidiClockStopped()) return;
  StopMidiClock();
  if (gClockSource == kClockSourceMultimediaTimer) StartMidiTimer(1, kTimerModeIdle);
}

void UseMultimediaTimerClock() {
  if (gClockSource == kClockSourceMultimediaTimer) return;
  StopMidiClock();
  gClockSource = kClockSourceMultimediaTimer;
  if (gExternalSync.load() != 0) StartMidiTimer(1, kTimerModeIdle);
  InitTimeBase();
}

void SetTickLengthForTempo(int32_t effectiveTempo) {
  const int32_t tempo = std::clamp(effectiveTempo, int32_t(kMinTempo), int32_t(kMaxTempo));
  const TickLength length = TickLengthAtTempo(tempo);
  gMidiTimer.tickMicros.store(int32_t(std::clamp<uint32_t>(length.micros, 1, INT32_MAX)));
  gMidiTimer.tickMicrosFraction.store(length.fraction);
  gSubframesPerTick.store(TempoTableEntry(tempo));
  // A sleep through empty ticks was measured in ticks of the old length.
  CutClockSleep();
}

void SetEngineTempo(int32_t tempo) {
  gTempoWord.store(uint16_t(tempo));
  if (TransportRequestHas(kTransportFixedTempo)) return;
  SetTickLengthForTempo(ScaleTempo(tempo, 0));
}

void FollowSyncTempo() {
  if ((gSyncFlags.load(std::memory_order_relaxed) & kSyncFlagClockFromSong) != 0) {
    gFollowTempo.store(gTempoWord.load());
    return;
  }
  const int32_t follow = gFollowTempo.load();
  if (follow == gTempoWord.load()) return;
  const int32_t tempo = std::clamp(follow, int32_t(kMinTempo), int32_t(kMaxTempo));
  if (gAudioEngine.AudioChannelNodesExist()) gPluginHost.SetAudioTickDuration(tempo);
  SetTickLengthForTempo(tempo);
  gTempoWord.store(uint16_t(tempo));
}

void MidiClockOutStep() {
  if ((gSyncFlags.load(std::memory_order_relaxed) & kSyncFlagClockFromSong) != 0) CountMidiClock();
}

void SuspendSourceStreams() {
  AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, kSpinNoLimit);
  gStreamSuspendCount.fetch_add(1);
  ReleaseSpinLock(&gEngineLock);
}
