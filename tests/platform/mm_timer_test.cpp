// The multimedia timer: manual stepping, refusals, the promise that no
// callback runs once timeKillEvent has returned, from another thread or from
// inside the callback itself, and parking: a parked timer runs no periods
// until woken, and a kill ends it at once.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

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
