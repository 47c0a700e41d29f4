// The virtual clock: it starts at 0, moves only when advanced, and a sleeper
// on it wakes only once the clock has passed its deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/layer.h"
#include "platform/time.h"
#include "tests/support/wait_until.h"

namespace {

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { TimeUseVirtualClock(true); }
  void TearDown() override { TimeUseVirtualClock(false); }
};

// Advances in 1 ms steps until `done`, handing the processor to the sleeper
// between steps; bounded so a broken sleep fails instead of hanging.
void AdvanceUntil(const std::atomic<bool>& done) {
  for (int step = 0; step < 100000 && !done.load(); ++step) {
    TimeAdvanceVirtual(1000);
    std::this_thread::yield();
  }
}

TEST_F(VirtualClock, StartsAtZeroAndMovesOnlyWhenAdvanced) {
  EXPECT_TRUE(TimeVirtualClockActive());
  EXPECT_EQ(TimeMicroseconds(), 0u);
  EXPECT_EQ(TbTicks(), 0u);
  TimeAdvanceVirtual(16666);  // tick 1 starts at 16,666.7 us
  EXPECT_EQ(TbTicks(), 0u);
  TimeAdvanceVirtual(1);
  EXPECT_EQ(TbTicks(), 1u);
  TimeAdvanceVirtual(2500000);
  EXPECT_EQ(TimeMilliseconds(), 2516u);
  EXPECT_EQ(TbTicks(), 151u);
  EXPECT_EQ(TimePerformanceNanoseconds(), 2516667000u) << "the counter follows it";
  // Switching it on again starts it from 0.
  TimeUseVirtualClock(true);
  EXPECT_EQ(TimeMicroseconds(), 0u);
  EXPECT_EQ(TimePerformanceNanoseconds(), 0u);
}

TEST_F(VirtualClock, SleeperWakesOnlyAfterItsDeadline) {
  std::atomic<bool> done{false};
  uint64_t slept = 0;
  std::thread sleeper([&] {
    uint64_t start = TimeMicroseconds();
    TimeSleepMilliseconds(10);
    slept = TimeMicroseconds() - start;
    done = true;
  });
  AdvanceUntil(done);
  sleeper.join();
  EXPECT_GE(slept, 10000u);
}

TEST_F(VirtualClock, NothingWakesWithoutAnAdvance) {
  std::atomic<uint64_t> wokeAt{0};
  std::thread sleeper([&] {
    TimeSleepMilliseconds(5);
    wokeAt = TimeMicroseconds();
  });
  // Parked on the virtual clock (a real sleep would never show here), it
  // wakes on the advance that reaches its deadline and not before.
  EXPECT_TRUE(WaitUntil([] { return TimeVirtualSleepers() == 1; }));
  TimeAdvanceVirtual(4999);
  TimeAdvanceVirtual(1);
  sleeper.join();
  EXPECT_EQ(wokeAt.load(), 5000u);
  EXPECT_EQ(TimeVirtualSleepers(), 0u);
}

TEST_F(VirtualClock, DelayTicksEndsOnTheTargetTick) {
  std::atomic<bool> done{false};
  uint32_t start = 0;
  uint32_t end = 0;
  std::thread sleeper([&] {
    start = TbTicks();
    TbDelayTicks(3, &end);
    done = true;
  });
  AdvanceUntil(done);
  sleeper.join();
  EXPECT_GE(end, start + 3);
}

TEST_F(VirtualClock, SwitchingOffReleasesSleepers) {
  std::atomic<bool> done{false};
  std::thread sleeper([&] {
    TimeSleepMilliseconds(50);
    done = true;
  });
  EXPECT_TRUE(WaitUntil([] { return TimeVirtualSleepers() == 1; }));
  TimeUseVirtualClock(false);
  sleeper.join();
  EXPECT_TRUE(done.load());
}

TEST(RealClock, MovesForwardAndTicksNeedTheLayer) {
  uint64_t before = TimeMicroseconds();
  const uint64_t counterBefore = TimePerformanceNanoseconds();
  TimeSleepMilliseconds(2);
  EXPECT_GE(TimeMicroseconds(), before + 2000);
  EXPECT_GE(TimePerformanceNanoseconds(), counterBefore + 2000000);
  uint32_t endTicks = 0;
  TbDelayTicks(0, &endTicks);
  EXPECT_LE(endTicks, TbTicks());

  TbLayerTerm();
  EXPECT_EQ(TbTicks(), 0u);
  endTicks = 7;
  TbDelayTicks(1, &endTicks);
  EXPECT_EQ(endTicks, 0u);
  ASSERT_EQ(TbLayerInit(0x47), noErr);
}

}  // namespace
