#include "platform/udev_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/fake_sound_events.h"
#include "tests/support/wait_until.h"

namespace {

std::mutex gSeenLock;
std::vector<std::pair<SoundDeviceEvent, std::string>> gSeen;
std::atomic<int> gIdles{0};
// How many Idle calls in a row answer that they must look again soon.
std::atomic<int> gRetries{0};

void Record(SoundDeviceEvent event, const char* device) {
  std::lock_guard<std::mutex> guard(gSeenLock);
  gSeen.emplace_back(event, device);
}
bool CountIdle() {
  gIdles.fetch_add(1);
  if (gRetries.load() == 0) return false;
  gRetries.fetch_sub(1);
  return true;
}

size_t SeenCount() {
  std::lock_guard<std::mutex> guard(gSeenLock);
  return gSeen.size();
}

class SoundDeviceMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gIdles = 0;
    gRetries = 0;
  }
  void TearDown() override { StopSoundDeviceMonitor(); }
  // Outlives the monitor's thread, which TearDown ends.
  FakeSoundEvents events;
};

TEST_F(SoundDeviceMonitorTest, HandsEachEventToItsOwnerInOrderAndIdlesBetween) {
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, CountIdle}));
  EXPECT_TRUE(SoundDeviceMonitorRunning());
  const std::vector<std::pair<SoundDeviceEvent, std::string>> sent = {
      {SoundDeviceEvent::kAdded, "/devices/card1"},
      {SoundDeviceEvent::kChanged, "/devices/card1"},
      {SoundDeviceEvent::kRemoved, "/devices/card1/pcmC1D0p"},
  };
  for (const auto& [event, device] : sent) events.Push(event, device);
  ASSERT_TRUE(WaitUntil([] { return SeenCount() == 3; }));
  {
    std::lock_guard<std::mutex> guard(gSeenLock);
    EXPECT_EQ(gSeen, sent);
  }
}

// With nothing to do the monitor sleeps without a limit; a wake from
// another thread (the JACK server's end) has Idle run at once, and an Idle
// that could not look yet is run again after the short retry.
TEST_F(SoundDeviceMonitorTest, IdleRunsOnAWakeAndRetriesOnlyWhenItAsks) {
  events.HoldTimeouts();
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, CountIdle}));
  ASSERT_TRUE(WaitUntil([&] { return events.WaitsStarted() >= 1; }));
  EXPECT_EQ(events.LastTimeout(), kSoundMonitorNoTimeout) << "nothing asked for a look soon";
  EXPECT_EQ(gIdles.load(), 1) << "one look at the start";
  for (int wake = 1; wake <= 3; ++wake) {
    WakeSoundDeviceMonitor();
    ASSERT_TRUE(WaitUntil([&] { return events.WaitsStarted() >= 1 + wake; }));
    EXPECT_EQ(gIdles.load(), 1 + wake);
    EXPECT_EQ(events.LastTimeout(), kSoundMonitorNoTimeout);
  }
  gRetries = 1;
  WakeSoundDeviceMonitor();
  ASSERT_TRUE(WaitUntil([&] { return events.WaitsStarted() >= 5; }));
  EXPECT_EQ(events.LastTimeout(), kSoundMonitorRetryMs) << "the look that failed is tried again soon";
  StopSoundDeviceMonitor();
  EXPECT_EQ(events.WaitsPastTheGuard(), 0);
  WakeSoundDeviceMonitor();  // no monitor: nothing
}

TEST_F(SoundDeviceMonitorTest, NoCallRunsOnceStopReturns) {
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, nullptr}));
  StopSoundDeviceMonitor();
  EXPECT_FALSE(SoundDeviceMonitorRunning());
  events.Push(SoundDeviceEvent::kAdded, "/devices/card2");
  EXPECT_EQ(SeenCount(), 0u);
  EXPECT_FALSE(events.Empty());
  // A second stop, and a new start after it, are as good as the first.
  StopSoundDeviceMonitor();
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, nullptr}));
  ASSERT_TRUE(WaitUntil([] { return SeenCount() == 1; }));
}

// Quitting stops the monitor: the stop wakes the wait it is in rather than
// let it run to its timeout (which the source here never ends on its own).
TEST_F(SoundDeviceMonitorTest, StopWakesTheWaitingMonitor) {
  events.HoldTimeouts();
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, CountIdle}));
  ASSERT_TRUE(WaitUntil([&] { return events.WaitsStarted() >= 1; }));
  StopSoundDeviceMonitor();
  EXPECT_FALSE(SoundDeviceMonitorRunning());
  EXPECT_EQ(events.WaitsPastTheGuard(), 0) << "the stop waited for the monitor's wait to run out";
  // The wake is spent: a monitor started again waits for events as before
  // (its first wait may begin before the start returns).
  const int waits = events.WaitsStarted();
  ASSERT_TRUE(StartSoundDeviceMonitorOn(events.Source(), SoundDeviceCalls{Record, nullptr}));
  ASSERT_TRUE(WaitUntil([&] { return events.WaitsStarted() > waits; }));
  events.Push(SoundDeviceEvent::kAdded, "/devices/card3");
  ASSERT_TRUE(WaitUntil([] { return SeenCount() == 1; }));
}

// The real udev may be out of reach (a container without netlink): then
// the start says so and leaves no thread; otherwise it runs and stops.
TEST_F(SoundDeviceMonitorTest, UdevStartsOrSaysItCannot) {
  const bool started = StartSoundDeviceMonitor(SoundDeviceCalls{Record, CountIdle});
  EXPECT_EQ(SoundDeviceMonitorRunning(), started);
  if (started) ASSERT_TRUE(WaitUntil([] { return gIdles.load() >= 1; }));
  StopSoundDeviceMonitor();
  EXPECT_FALSE(SoundDeviceMonitorRunning());
}

}  // namespace
