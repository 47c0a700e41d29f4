// The multimedia timer: manual stepping, refusals, and the promise that no
// callback runs once timeKillEvent has returned, from another thread or from
// inside the callback itself.
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// Whether the clock thread that last called has ended: from then on nothing
// can call the callback, so its count is final.
bool ClockThreadEnded(const Counter& counter) {
  const std::string task = "/proc/self/task/" + std::to_string(counter.clockThread.load());
  return access(task.c_str(), F_OK) != 0;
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

}  // namespace
