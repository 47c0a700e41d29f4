// The multimedia timer: manual stepping, refusals, the promise that no
// callback runs once timeKillEvent has returned, from another thread or from
// inside the callback itself, and parking: a parked timer runs no periods
// until woken, and a kill ends it at once; a stall of the clock thread
// keeps the schedule's phase, its periods made up back to back or, past 100,
// handed to the next callback as skipped; a callback may sleep through the
// periods it has no use for, and its next call comes on the same schedule;
// another thread may cut such a sleep short, and the next call then comes
// at the first period after the cut.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mm_timer.h"
#include "tests/support/wait_until.h"

namespace {

struct Counter {
  std::atomic<int32_t> calls{0};
  std::atomic<bool> killed{false};
  std::atomic<bool> calledAfterKill{false};
  std::atomic<uint32_t> selfKillAt{0};
  std::atomic<uint32_t> id{0};
  std::atomic<bool> slow{false};
  std::atomic<pid_t> clockThread{0};  // the kernel's id of the thread that calls
};

void CountCall(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* counter = reinterpret_cast<Counter*>(user);
  counter->clockThread.store(gettid());
  if (counter->killed.load()) counter->calledAfterKill.store(true);
  const int32_t n = counter->calls.fetch_add(1) + 1;
  if (counter->slow.load()) std::this_thread::sleep_for(std::chrono::microseconds(1500));
  if (counter->selfKillAt.load() != 0 && uint32_t(n) == counter->selfKillAt.load()) {
    EXPECT_EQ(timeKillEvent(id), kTimerNoError);
    counter->killed.store(true);
  }
}

// Whether a clock thread has ended: from then on nothing can call its
// callback, so its count is final.
bool ThreadEnded(pid_t thread) {
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  return access(task.c_str(), F_OK) != 0;
}
bool ClockThreadEnded(const Counter& counter) { return ThreadEnded(counter.clockThread.load()); }

// A callback that parks its timer unless told it is busy.
struct Parker {
  std::atomic<int32_t> calls{0};
  std::atomic<bool> busy{false};
  std::atomic<uint32_t> word{kTimerAwake};
  std::atomic<bool> parked{false};  // the last answer of the park request
  std::atomic<pid_t> clockThread{0};
};
Parker* gParker = nullptr;
bool ParkerBusy() { return gParker->busy.load(); }

void ParkingCall(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* parker = reinterpret_cast<Parker*>(user);
  parker->clockThread.store(gettid());
  parker->calls.fetch_add(1);
  parker->parked.store(MmTimerParkUnless(&parker->word, ParkerBusy));
}

// Work given, and its wake sent, while the callback decides to park: the
// moment a wake could be lost.
bool WokenWhileDeciding() {
  MmTimerWake(&gParker->word);
  return false;
}

void ParkRacingAWake(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* parker = reinterpret_cast<Parker*>(user);
  parker->calls.fetch_add(1);
  MmTimerParkUnless(&parker->word, WokenWhileDeciding);
}

// Whether the thread sleeps in the futex its park waits on (and so runs
// nothing until woken).
bool SleepsOnFutex(pid_t thread) {
  std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  call >> number;
  return number == SYS_futex;
}

// Counts each call with the periods it stands for; the third call holds the
// clock thread up for 150 ms.
struct Staller {
  std::chrono::steady_clock::time_point start;
  std::atomic<int32_t> calls{0};
  std::atomic<int64_t> periods{0};      // calls plus the periods skipped before them
  std::atomic<int64_t> firstCallMs{0};  // since start
  std::atomic<int64_t> lastCallMs{0};   // since start
  std::atomic<uint32_t> largestSkip{0};
};

void StallingCall(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* staller = reinterpret_cast<Staller*>(user);
  const uint32_t skipped = MmTimerSkippedPeriods();
  staller->periods.fetch_add(1 + int64_t(skipped));
  if (skipped > staller->largestSkip.load()) staller->largestSkip.store(skipped);
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - staller->start).count();
  if (staller->calls.load() == 0) staller->firstCallMs.store(ms);
  staller->lastCallMs.store(ms);
  if (staller->calls.fetch_add(1) + 1 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Asks, call after call, to sleep through the periods of `asks` (the last
// one repeated), and notes the period each call came in (counted by the
// periods each call says have elapsed, plus any skipped) with the time of
// the call since `start`.
struct Sleeper {
  std::vector<uint32_t> asks;
  std::chrono::steady_clock::time_point start;
  std::atomic<int32_t> calls{0};
  std::atomic<uint32_t> period{0};
  // Read once the timer is stepped or killed.
  std::vector<uint32_t> periods;
  std::vector<uint32_t> elapsed;
  std::atomic<int64_t> lateMicros{0};  // the largest call time before its period's deadline, negated
  Parker* parkWith = nullptr;           // parks at the call given by parkAtCall
  int32_t parkAtCall = -1;
};

void SleepingCall(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* sleeper = reinterpret_cast<Sleeper*>(user);
  const uint32_t period = sleeper->period.load() + MmTimerSkippedPeriods() + MmTimerPeriodsElapsed();
  sleeper->period.store(period);
  const int64_t early = int64_t(period) * 1000 -
                        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                              sleeper->start)
                            .count();
  if (early > sleeper->lateMicros.load()) sleeper->lateMicros.store(early);
  const int32_t call = sleeper->calls.fetch_add(1);
  sleeper->periods.push_back(period);
  sleeper->elapsed.push_back(MmTimerPeriodsElapsed());
  const size_t ask = std::min<size_t>(size_t(call), sleeper->asks.size() - 1);
  MmTimerSleepPeriods(sleeper->asks[ask]);
  if (call == sleeper->parkAtCall) MmTimerParkUnless(&sleeper->parkWith->word, ParkerBusy);
}

class MmTimerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MmTimerSetManual(false);
    MmTimerSetAvailable(true);
  }
};

TEST_F(MmTimerTest, ManualModeRunsOneCallbackPerSteppedPeriod) {
  MmTimerSetManual(true);
  Counter counter;
  const uint32_t id = timeSetEvent(1, 0, CountCall, reinterpret_cast<uintptr_t>(&counter), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(counter.calls.load(), 0) << "nothing runs until stepped";
  EXPECT_EQ(MmTimerStep(5), 5u);
  EXPECT_EQ(counter.calls.load(), 5);
  EXPECT_FALSE(MmTimerIsRealTime(id));
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
  EXPECT_EQ(MmTimerStep(3), 0u);
  EXPECT_EQ(counter.calls.load(), 5);
  EXPECT_EQ(timeKillEvent(id), kTimerNoCanDo) << "already gone";
}

TEST_F(MmTimerTest, ManualCallbackMayKillItsOwnTimer) {
  MmTimerSetManual(true);
  Counter counter;
  counter.selfKillAt.store(2);
  const uint32_t id = timeSetEvent(1, 0, CountCall, reinterpret_cast<uintptr_t>(&counter), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(MmTimerStep(10), 2u);
  EXPECT_FALSE(counter.calledAfterKill.load());
}

TEST_F(MmTimerTest, RefusesWhatWinmmRefuses) {
  Counter counter;
  const auto user = reinterpret_cast<uintptr_t>(&counter);
  EXPECT_EQ(timeSetEvent(1, 0, nullptr, user, kTimePeriodic), 0u);
  EXPECT_EQ(timeSetEvent(1, 0, CountCall, user, 0), 0u) << "only periodic timers";
  EXPECT_EQ(timeSetEvent(0, 0, CountCall, user, kTimePeriodic), 0u);
  EXPECT_EQ(timeKillEvent(0), kTimerNoCanDo);
  TimerCaps caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, 4), kTimerNoCanDo) << "short record";
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), kTimerNoError);
  EXPECT_EQ(caps.periodMin, 1u);
  EXPECT_GE(caps.periodMax, caps.periodMin);

  MmTimerSetAvailable(false);
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), kTimerNoCanDo);
  EXPECT_EQ(timeSetEvent(1, 0, CountCall, user, kTimePeriodic), 0u);
}

TEST_F(MmTimerTest, ClockThreadRunsAndStopsSynchronously) {
  Counter counter;
  counter.slow.store(true);  // widens the window in which the kill meets a running callback
  const uint32_t id = timeSetEvent(1, 0, CountCall, reinterpret_cast<uintptr_t>(&counter),
                                   kTimePeriodic | kTimeKillSynchronous);
  ASSERT_NE(id, 0u);
  // Runs whether or not real-time priority was granted.
  ASSERT_TRUE(WaitUntil([&] { return counter.calls.load() >= 5; }));
  ASSERT_EQ(timeKillEvent(id), kTimerNoError);
  counter.killed.store(true);
  const int32_t atKill = counter.calls.load();
  ASSERT_TRUE(WaitUntil([&] { return ClockThreadEnded(counter); }));
  EXPECT_EQ(counter.calls.load(), atKill);
  EXPECT_FALSE(counter.calledAfterKill.load());
}

TEST_F(MmTimerTest, AStalledClockThreadKeepsItsSchedule) {
  Staller staller;
  staller.start = std::chrono::steady_clock::now();
  const uint32_t id = timeSetEvent(1, 0, StallingCall, reinterpret_cast<uintptr_t>(&staller),
                                   kTimePeriodic | kTimeKillSynchronous);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return staller.calls.load() >= 30; }));
  // None lost: the periods accounted for catch up with the time since the
  // first call (the schedule starts when the clock thread does, a little
  // after timeSetEvent, and its first call is one period on). On a loaded
  // machine the clock thread may be behind by many periods at any one look
  // and then runs them back to back, so the test waits for a look at which
  // it has caught up rather than allowing a lag.
  const auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - staller.start)
        .count();
  };
  EXPECT_TRUE(WaitUntil([&] {
    const int64_t sinceFirstCall = elapsedMs() - staller.firstCallMs.load();
    return staller.periods.load() >= sinceFirstCall - 1;
  })) << "the clock thread never caught up: periods lost";
  ASSERT_EQ(timeKillEvent(id), kTimerNoError);
  EXPECT_GE(staller.largestSkip.load(), 100u) << "the stall was handed over as skipped periods";
  // A call comes at or after its deadline: never more periods than are due.
  EXPECT_LE(staller.periods.load(), staller.lastCallMs.load() + 1);
}

struct StallCase {
  uint32_t stallMs;
  uint32_t runAtOnce;
  uint32_t skippedNext;
};

TEST_F(MmTimerTest, ManualStallRunsShortStallsBackToBackAndHandsLongOnesOver) {
  MmTimerSetManual(true);
  for (const StallCase& c : {StallCase{50, 50, 0}, StallCase{100, 100, 0}, StallCase{101, 0, 101},
                             StallCase{500, 0, 500}}) {
    Staller staller;
    const uint32_t id = timeSetEvent(1, 0, StallingCall, reinterpret_cast<uintptr_t>(&staller), kTimePeriodic);
    ASSERT_NE(id, 0u);
    staller.calls.store(10);  // the callback's own stall stays out of it
    EXPECT_EQ(MmTimerStall(c.stallMs), c.runAtOnce) << c.stallMs;
    EXPECT_EQ(MmTimerStep(1), 1u);
    EXPECT_EQ(staller.largestSkip.load(), c.skippedNext) << c.stallMs;
    EXPECT_EQ(staller.periods.load(), int64_t(c.stallMs) + 1) << "every period accounted for, " << c.stallMs;
    EXPECT_EQ(timeKillEvent(id), kTimerNoError);
  }
}

TEST_F(MmTimerTest, ClockThreadCallbackMayKillItsOwnTimer) {
  Counter counter;
  counter.selfKillAt.store(3);
  const uint32_t id = timeSetEvent(1, 0, CountCall, reinterpret_cast<uintptr_t>(&counter), kTimePeriodic);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return counter.calls.load() >= 3; }));
  ASSERT_TRUE(WaitUntil([&] { return ClockThreadEnded(counter); }));
  EXPECT_TRUE(counter.killed.load());
  EXPECT_EQ(counter.calls.load(), 3);
  EXPECT_EQ(timeKillEvent(id), kTimerNoCanDo);
}

TEST_F(MmTimerTest, ParkedManualTimerRunsNoPeriodsUntilWoken) {
  MmTimerSetManual(true);
  Parker parker;
  gParker = &parker;
  const uint32_t id = timeSetEvent(1, 0, ParkingCall, reinterpret_cast<uintptr_t>(&parker), kTimePeriodic);
  ASSERT_NE(id, 0u);
  parker.busy.store(true);
  EXPECT_EQ(MmTimerStep(3), 3u);
  EXPECT_FALSE(parker.parked.load()) << "a busy callback keeps its periods";
  EXPECT_EQ(parker.word.load(), kTimerAwake);

  parker.busy.store(false);
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_TRUE(parker.parked.load());
  EXPECT_EQ(parker.word.load(), kTimerParked);
  EXPECT_EQ(MmTimerStep(5), 0u);
  EXPECT_EQ(parker.calls.load(), 4);

  MmTimerWake(&parker.word);
  EXPECT_EQ(parker.word.load(), kTimerAwake);
  EXPECT_EQ(MmTimerStep(3), 1u) << "woken for one period, after which it parks again";
  MmTimerWake(&parker.word);
  MmTimerWake(&parker.word);
  EXPECT_EQ(MmTimerStep(1), 1u) << "a second wake is the same as one";

  EXPECT_FALSE(MmTimerParkUnless(&parker.word, ParkerBusy)) << "only a callback parks its timer";
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
  EXPECT_EQ(parker.word.load(), kTimerAwake) << "a killed timer is not parked";
}

TEST_F(MmTimerTest, ParkedClockThreadSleepsUntilWokenAndDiesAtOnceWhenKilled) {
  Parker parker;
  gParker = &parker;
  const uint32_t id = timeSetEvent(1, 0, ParkingCall, reinterpret_cast<uintptr_t>(&parker),
                                   kTimePeriodic | kTimeKillSynchronous);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return parker.calls.load() >= 1 && SleepsOnFutex(parker.clockThread.load()); }));
  const int32_t atPark = parker.calls.load();
  EXPECT_EQ(atPark, 1) << "the first period found nothing to do";
  EXPECT_EQ(parker.word.load(), kTimerParked);

  parker.busy.store(true);
  MmTimerWake(&parker.word);
  ASSERT_TRUE(WaitUntil([&] { return parker.calls.load() >= atPark + 3; })) << "periods go on once woken";

  parker.busy.store(false);
  ASSERT_TRUE(WaitUntil([&] { return parker.parked.load() && SleepsOnFutex(parker.clockThread.load()); }));
  const int32_t calls = parker.calls.load();
  ASSERT_EQ(timeKillEvent(id), kTimerNoError);
  ASSERT_TRUE(WaitUntil([&] { return ThreadEnded(parker.clockThread.load()); }));
  EXPECT_EQ(parker.calls.load(), calls) << "the kill woke the thread only to end it";
}

TEST_F(MmTimerTest, AWakeWhileTheCallbackDecidesIsNotLost) {
  Parker parker;
  gParker = &parker;
  for (const bool manual : {true, false}) {
    MmTimerSetManual(manual);
    parker.calls.store(0);
    const uint32_t id = timeSetEvent(1, 0, ParkRacingAWake, reinterpret_cast<uintptr_t>(&parker),
                                     kTimePeriodic | kTimeKillSynchronous);
    ASSERT_NE(id, 0u);
    if (manual) {
      EXPECT_EQ(MmTimerStep(3), 3u);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return parker.calls.load() >= 3; }));
    }
    EXPECT_EQ(timeKillEvent(id), kTimerNoError);
  }
}

}  // namespace

namespace {

TEST_F(MmTimerTest, ManualTimerSleepsThroughThePeriodsItAsksFor) {
  MmTimerSetManual(true);
  Sleeper sleeper;
  // 0 counts as 1; 40 is capped.
  sleeper.asks = {3, 1, 0, 40, 2};
  const uint32_t id = timeSetEvent(1, 0, SleepingCall, reinterpret_cast<uintptr_t>(&sleeper), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(MmTimerStep(30), 30u) << "a sleeping timer is not parked: its periods count as run";
  EXPECT_EQ(sleeper.periods, (std::vector<uint32_t>{1, 4, 5, 6, 26, 28, 30}));
  EXPECT_EQ(sleeper.elapsed, (std::vector<uint32_t>{1, 3, 1, 1, kMaxSleepPeriods, 2, 2}));
  // A short stall runs the periods due back to back, slept ones among them.
  EXPECT_EQ(MmTimerStall(5), 5u);
  EXPECT_EQ(sleeper.periods.back(), 34u);
  EXPECT_EQ(sleeper.calls.load(), 9);
  EXPECT_EQ(MmTimerPeriodsElapsed(), 1u) << "outside a callback";
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
}

TEST_F(MmTimerTest, AParkedTimerForgetsTheSleepItAskedFor) {
  MmTimerSetManual(true);
  Parker parker;
  gParker = &parker;
  Sleeper sleeper;
  sleeper.asks = {5};
  sleeper.parkWith = &parker;
  sleeper.parkAtCall = 1;
  const uint32_t id = timeSetEvent(1, 0, SleepingCall, reinterpret_cast<uintptr_t>(&sleeper), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(MmTimerStep(6), 6u);
  ASSERT_EQ(sleeper.calls.load(), 2);
  EXPECT_EQ(MmTimerStep(10), 0u) << "parked";
  MmTimerWake(&parker.word);
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_EQ(sleeper.calls.load(), 3) << "the first period after the wake calls";
  EXPECT_EQ(sleeper.elapsed.back(), 1u);
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
}

TEST_F(MmTimerTest, ClockThreadSleepsThroughPeriodsOnItsSchedule) {
  Sleeper sleeper;
  sleeper.asks = {4};
  sleeper.start = std::chrono::steady_clock::now();
  const uint32_t id = timeSetEvent(1, 0, SleepingCall, reinterpret_cast<uintptr_t>(&sleeper),
                                   kTimePeriodic | kTimeKillSynchronous);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return sleeper.calls.load() >= 25; }));
  const auto killStart = std::chrono::steady_clock::now();
  ASSERT_EQ(timeKillEvent(id), kTimerNoError);
  EXPECT_LT(std::chrono::steady_clock::now() - killStart, std::chrono::seconds(1));
  // Each call at or after its period's deadline (the schedule starts a little
  // after `start`, so a deadline counted from it is never later than the
  // true one).
  EXPECT_LE(sleeper.lateMicros.load(), 0);
  // One call per four periods: the periods between them were not called.
  ASSERT_GE(sleeper.elapsed.size(), 25u);
  EXPECT_EQ(sleeper.elapsed[0], 1u);
  for (size_t i = 1; i < sleeper.elapsed.size(); ++i) EXPECT_EQ(sleeper.elapsed[i], 4u) << i;
}

}  // namespace

namespace {

// Asks, through the word, to sleep `ask` periods at every call, and notes
// the periods each call says have elapsed; `cutWhileDeciding` makes the
// question itself give work (and cut) before it answers.
struct CutSleeper {
  std::atomic<uint32_t> word{kTimerAwake};
  uint32_t ask = 10;
  std::atomic<bool> cutWhileDeciding{false};
  std::atomic<int32_t> calls{0};
  std::chrono::steady_clock::time_point start;
  std::atomic<uint32_t> period{0};     // the schedule's period the last call came in
  std::atomic<int64_t> earlyMicros{0};  // the largest lead of a call on its period's deadline
  std::vector<uint32_t> elapsed;        // read once stepped or killed
};

uint32_t AskedPeriods(void* context) {
  auto* sleeper = static_cast<CutSleeper*>(context);
  if (sleeper->cutWhileDeciding.load()) MmTimerCutSleep(&sleeper->word);
  return sleeper->ask;
}

void CutSleepingCall(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* sleeper = reinterpret_cast<CutSleeper*>(user);
  const uint32_t period = sleeper->period.load() + MmTimerPeriodsElapsed();
  sleeper->period.store(period);
  const int64_t early = int64_t(period) * 50000 -
                        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                              sleeper->start)
                            .count();
  if (early > sleeper->earlyMicros.load()) sleeper->earlyMicros.store(early);
  sleeper->elapsed.push_back(MmTimerPeriodsElapsed());
  MmTimerSleepPeriodsUnless(&sleeper->word, AskedPeriods, sleeper);
  sleeper->calls.fetch_add(1);
}

TEST_F(MmTimerTest, ACutSleepCallsAtTheNextSteppedPeriod) {
  MmTimerSetManual(true);
  CutSleeper sleeper;
  const uint32_t id = timeSetEvent(1, 0, CutSleepingCall, reinterpret_cast<uintptr_t>(&sleeper), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(MmTimerStep(1), 1u);
  ASSERT_EQ(sleeper.calls.load(), 1);
  EXPECT_EQ(sleeper.word.load(), kTimerSleeping);
  EXPECT_EQ(MmTimerStep(3), 3u);
  EXPECT_EQ(sleeper.calls.load(), 1) << "asleep";
  MmTimerCutSleep(&sleeper.word);
  EXPECT_EQ(sleeper.word.load(), kTimerAwake);
  EXPECT_EQ(MmTimerStep(1), 1u);
  ASSERT_EQ(sleeper.calls.load(), 2) << "the period after the cut calls";
  EXPECT_EQ(sleeper.elapsed.back(), 4u) << "three periods slept, the fourth since the last call called";
  // Uncut, the sleep runs its course; a cut of a timer awake changes nothing.
  EXPECT_EQ(MmTimerStep(9), 9u);
  EXPECT_EQ(sleeper.calls.load(), 2);
  EXPECT_EQ(MmTimerStep(1), 1u);
  ASSERT_EQ(sleeper.calls.load(), 3);
  EXPECT_EQ(sleeper.elapsed.back(), 10u);
  // Work given while the callback decides: the mark is already there, so the
  // cut ends the sleep before it starts.
  sleeper.cutWhileDeciding.store(true);
  EXPECT_EQ(MmTimerStep(10), 10u);
  EXPECT_EQ(sleeper.calls.load(), 4);
  EXPECT_EQ(MmTimerStep(1), 1u);
  EXPECT_EQ(sleeper.calls.load(), 5) << "a cut made while deciding was lost";
  EXPECT_EQ(sleeper.elapsed.back(), 1u);
  // An answer of one period sleeps nothing, and the word reads awake.
  sleeper.cutWhileDeciding.store(false);
  sleeper.ask = 1;
  EXPECT_EQ(MmTimerStep(2), 2u);
  EXPECT_EQ(sleeper.calls.load(), 7);
  EXPECT_EQ(sleeper.word.load(), kTimerAwake);
  EXPECT_EQ(MmTimerSleepPeriodsUnless(&sleeper.word, AskedPeriods, &sleeper), 1u) << "outside a callback";
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
}

// On a clock thread of 50 ms periods asking for 20 at every call: a cut ends
// the second sleep at the first period after it, never before its
// deadline, with the periods passed counted; a kill during the third sleep
// ends the thread without another call.
TEST_F(MmTimerTest, ACutSleepOnTheClockThreadCallsAtTheFirstPeriodAfterTheCut) {
  CutSleeper sleeper;
  sleeper.ask = kMaxSleepPeriods;
  sleeper.start = std::chrono::steady_clock::now();
  const uint32_t id = timeSetEvent(50, 0, CutSleepingCall, reinterpret_cast<uintptr_t>(&sleeper),
                                   kTimePeriodic | kTimeKillSynchronous);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return sleeper.calls.load() == 1 && sleeper.word.load() == kTimerSleeping; }));
  MmTimerCutSleep(&sleeper.word);
  ASSERT_TRUE(WaitUntil([&] { return sleeper.calls.load() == 2 && sleeper.word.load() == kTimerSleeping; }));
  EXPECT_EQ(timeKillEvent(id), kTimerNoError);
  ASSERT_EQ(sleeper.elapsed.size(), 2u) << "a call came after the kill";
  EXPECT_EQ(sleeper.elapsed[0], 1u);
  EXPECT_GE(sleeper.elapsed[1], 1u);
  EXPECT_LT(sleeper.elapsed[1], kMaxSleepPeriods) << "the cut did not end the sleep";
  EXPECT_LE(sleeper.earlyMicros.load(), 0) << "a call came before its period's deadline";
}

}  // namespace
