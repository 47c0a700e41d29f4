// The ASIO buffer switch across threads: a second switch while the first is
// inside, the fast stop on the virtual clock, and the test driver's own
// timed thread.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/asio_driver.h"
#include "audio/audio_drivers.h"
#include "platform/time.h"
#include "tests/audio/asio_fixture.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kFrames = 64;
constexpr uint64_t kMicrosecondsPerTick = 1000000 / 60;

// What the switch hook saw, and how the test holds a switch inside.
std::atomic<int32_t> gSeen[8];
std::atomic<int32_t> gSeenCount{0};
std::atomic<bool> gHold{false};
std::atomic<bool> gInside{false};

void RecordingHook(int32_t index) {
  const int32_t n = gSeenCount.fetch_add(1);
  if (n < 8) gSeen[n].store(index);
  if (n == 0) {
    gInside.store(true);
    WaitUntil([] { return !gHold.load(); });
  }
}

class AsioSwitchThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenAsioTestLibrary(&library_);
    ResetAsioHost(kFrames);
    RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
    gSeenCount.store(0);
    gHold.store(true);
    gInside.store(false);
  }
  void TearDown() override {
    gHold.store(false);
    TimeUseVirtualClock(false);
    ResetAsioHost(kFrames);
    UnregisterAsioLibrary(kAsioTestName);
    if (library_.handle != nullptr) dlclose(library_.handle);
  }
  OSErr Open(const std::string& control) {
    WriteAsioControl(control);
    return OpenAsioDriver(kAsioTestName, true);
  }
  // Fills both halves of every output with a non-zero byte and marks them
  // written, so that a switch in the idle state clears its half.
  void DirtyOutputs() {
    for (int32_t channel = 0; channel < gAsio.outputs; ++channel) {
      for (int32_t half = 0; half < 2; ++half)
        std::memset(library_.buffer(0, channel, half), 0x5A, size_t(kFrames) * 4);
      gAsio.clearCounters[channel] = 2;
    }
  }
  bool HalfIsClear(int32_t channel, int32_t half) {
    const auto* bytes = static_cast<const uint8_t*>(library_.buffer(0, channel, half));
    return std::all_of(bytes, bytes + kFrames * 4, [](uint8_t b) { return b == 0; });
  }
  AsioTestLibrary library_;
};

TEST_F(AsioSwitchThreads, ASecondSwitchWhileTheFirstIsInsideIsProcessedAfterIt) {
  ASSERT_EQ(Open("channels 0 2\nbuffer 64 1024 64 -1\n"), noErr);
  DirtyOutputs();
  gAsioState.store(kAsioIdle);
  gAsioSwitchHook = RecordingHook;
  std::thread first([this] { library_.step(0); });
  ASSERT_TRUE(WaitUntil([] { return gInside.load(); }));
  // The driver's second switch, from another thread: it returns at once.
  library_.step(1);
  EXPECT_EQ(gSeenCount.load(), 1);
  gHold.store(false);
  first.join();
  ASSERT_EQ(gSeenCount.load(), 2);
  EXPECT_EQ(gSeen[0].load(), 0);
  EXPECT_EQ(gSeen[1].load(), 1);
  EXPECT_EQ(gAsio.reentry.load(), -1);
  for (int32_t channel = 0; channel < 2; ++channel) {
    EXPECT_TRUE(HalfIsClear(channel, 0));
    EXPECT_TRUE(HalfIsClear(channel, 1)) << "the pending half was filled, not the first one twice";
  }
}

TEST_F(AsioSwitchThreads, TheFastStopReturnsWithinSixtyTicksWhenNoSwitchComes) {
  ASSERT_EQ(Open("channels 0 2\n"), noErr);
  gAsioSettings.fastStart = 1;
  gAsioState.store(kAsioRunning);
  TimeUseVirtualClock(true);
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    gAsioDriver.StopDevice(0);
    returned.store(true);
  });
  ASSERT_TRUE(WaitUntil([] { return gAsioState.load() == kAsioStopping; }));
  TimeAdvanceVirtual(59 * kMicrosecondsPerTick);
  EXPECT_FALSE(returned.load());
  TimeAdvanceVirtual(2 * kMicrosecondsPerTick);
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
  stopper.join();
  EXPECT_EQ(gAsioState.load(), kAsioStopping) << "the driver keeps running and plays silence";
  EXPECT_EQ(library_.step(0), 0);
  EXPECT_EQ(gAsioState.load(), kAsioIdle);
}

TEST_F(AsioSwitchThreads, TheFastStopReturnsOnlyAfterTheSwitchInsideHasLeft) {
  ASSERT_EQ(Open("channels 0 2\n"), noErr);
  gAsioSettings.fastStart = 1;
  gAsioState.store(kAsioRunning);
  gAsioSwitchHook = RecordingHook;
  TimeUseVirtualClock(true);
  std::thread driver([this] { library_.step(0); });
  ASSERT_TRUE(WaitUntil([] { return gInside.load(); }));
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    gAsioDriver.StopDevice(0);
    returned.store(true);
  });
  ASSERT_TRUE(WaitUntil([] { return gAsioState.load() == kAsioStopping; }));
  TimeAdvanceVirtual(120 * kMicrosecondsPerTick);
  // Past the 60 ticks: the stop now waits on the switch alone.
  EXPECT_FALSE(WaitUntil([&] { return returned.load(); }, std::chrono::milliseconds(50)));
  gHold.store(false);
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
  driver.join();
  stopper.join();
  EXPECT_EQ(gAsio.reentry.load(), -1);
}

TEST_F(AsioSwitchThreads, TheTimedDriverCallsBackWithinItsPeriod) {
  ASSERT_EQ(Open("channels 2 2\nbuffer 64 1024 64 -1\nrates 48000\ntimed\npattern\n"), noErr);
  gAsioState.store(kAsioIdle);
  ASSERT_EQ(AsioStart(), noErr);
  ASSERT_TRUE(WaitUntil([this] { return library_.switches() >= 200; }));
  gAsioDriver.StopDevice(0);
  EXPECT_EQ(gAsioState.load(), kAsioStopped);
  EXPECT_EQ(library_.running(), 0);
  std::vector<int64_t> times(4096);
  times.resize(size_t(library_.callbackTimes(times.data(), int32_t(times.size()))));
  ASSERT_GE(times.size(), 200u);
  std::sort(times.begin(), times.end());
  const int64_t period = int64_t(kFrames * 1e9 / 48000.0);
  const int64_t p99 = times[times.size() * 99 / 100];
  RecordProperty("callback_p50_ns", std::to_string(times[times.size() / 2]));
  RecordProperty("callback_p99_ns", std::to_string(p99));
  RecordProperty("callback_max_ns", std::to_string(times.back()));
  RecordProperty("period_ns", std::to_string(period));
  EXPECT_LT(p99, period) << "p99 " << p99 << " ns of a " << period << " ns period";
}

}  // namespace
