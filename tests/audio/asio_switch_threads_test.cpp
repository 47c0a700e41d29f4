// The ASIO buffer switch across threads: a second switch while the first is
// inside, the fast stop on the virtual clock, the test driver's own timed
// thread, and the helper thread that renders the next block while the
// driver plays this one.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/worker_threads.h"
#include "midi/clock/transport_state.h"
#include "platform/time.h"
#include "tests/audio/asio_fixture.h"
#include "tests/audio/float_track_node.h"
#include "tests/support/test_env.h"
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

// How long each switch takes beside its period is the timed-driver benchmark's
// figure: under a sanitizer or a loaded machine it says nothing about the code.
TEST_F(AsioSwitchThreads, TheTimedDriverCallsBackUntilItIsStopped) {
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
  EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int64_t t) { return t > 0; }));
}

// --- The helper thread --------------------------------------------------------

// A float track whose stream holds more sub-blocks than a run plays, so that
// it needs no disk read: sub-block k, frame f, side s holds Source(k, f, s),
// a float every output type stores exactly.
constexpr int16_t kStreamSubBlocks = 250;
constexpr int32_t kRunBlocks = 40;

float Source(int32_t subBlock, int32_t frame, int32_t side) {
  const float value = float((subBlock * kFrames + frame) % 1000 + 1) / 1024.0f;
  return side == 0 ? value : -value;
}

struct SourceTrack {
  SourceTrack() : track(&gAsioDriver, kFrames, kStreamSubBlocks, kStreamSubBlocks) {
    auto* samples = reinterpret_cast<float*>(track.stream[0].data());
    for (int32_t k = 0; k <= kStreamSubBlocks; ++k)
      for (int32_t f = 0; f < kFrames; ++f)
        for (int32_t side = 0; side < 2; ++side) samples[(k * kFrames + f) * 2 + side] = Source(k, f, side);
    track.node->stageFlags = kStageFader;
    track.node->outputPair = 0;
    track.node->conversion.halfHasData[0] = 1;
  }
  AudioChannelNode* node() { return track.node.get(); }
  FloatTrackNode track;
};

// Switch j plays the block rendered at switch j - 1, which read sub-block j
// (a track moves its read on before each block): from a start where half 0
// renders first, switch 0 plays nothing yet.
std::vector<float> ExpectedBlock(int32_t j, int32_t side) {
  std::vector<float> block(size_t(kFrames), 0.0f);
  if (j >= 1)
    for (int32_t f = 0; f < kFrames; ++f) block[size_t(f)] = Source(j, f, side);
  return block;
}

std::vector<float> FloatsAt(const void* bytes, size_t count) {
  std::vector<float> out(count);
  std::memcpy(out.data(), bytes, count * sizeof(float));
  return out;
}

OSErr FailingThreadStart(int32_t, WorkerNode* node, void (*)(WorkerNode*), int32_t) {
  node->result.store(kErrMemFull);
  return kErrMemFull;
}

class AsioHelperThread : public AsioSwitchThreads {
 protected:
  void SetUp() override {
    AsioSwitchThreads::SetUp();
    gEngineError.store(0);
    gEngineStateFlags.store(0);
    gMixCountdown.store(-1);
  }
  void TearDown() override {
    gAsioStartHelperThread = StartWorkerThread;
    StopAsioHelper();
    gEngineError.store(0);
    AsioSwitchThreads::TearDown();
  }
  // Opens the float-output driver and prepares the engine with the track
  // as its node list, the priority choice given; the engine runs.
  void PrepareRun(const std::string& extra, int32_t priorityChoice, AudioChannelNode* node) {
    ASSERT_EQ(Open("channels 0 2\nbuffer 64 1024 64 -1\nrates 48000\ntype out 0 19\ntype out 1 19\n" + extra),
              noErr);
    gAsioSettings.attenuateOutputs = 0;
    gAsioSettings.threadPriority = priorityChoice;
    ASSERT_EQ(gAsioDriver.PrepareNodeList(node), noErr);
    gAsioDriver.bufferHalf = 0;
    gAsioDriver.sinkHalf = 1;
    gAsioState.store(kAsioRunning);
  }
  // Both output channels of every switch, stepped from this thread.
  std::vector<std::vector<float>> StepRun(int32_t blocks) {
    std::vector<std::vector<float>> played;
    for (int32_t j = 0; j < blocks; ++j) {
      const int32_t index = j & 1;
      EXPECT_EQ(library_.step(index), 0);
      for (int32_t channel = 0; channel < 2; ++channel)
        played.push_back(FloatsAt(library_.buffer(0, channel, index), size_t(kFrames)));
    }
    return played;
  }
  void ExpectReference(const std::vector<std::vector<float>>& played) {
    for (size_t i = 0; i < played.size(); ++i) {
      const int32_t j = int32_t(i / 2), side = int32_t(i % 2);
      ASSERT_EQ(played[i], ExpectedBlock(j, side)) << "switch " << j << " side " << side;
    }
  }
};

TEST_F(AsioHelperThread, RendersTheSameBlocksAsInlineRenderingInStepMode) {
  struct Case {
    int32_t priorityChoice;
    bool helper;
    int32_t threadPriority;  // the helper's, from the choice
  };
  const Case cases[] = {{1, false, 0},
                        {5, true, kThreadPriorityHighest},
                        {0, true, kThreadPriorityHighest},
                        {2, true, kThreadPriorityLowest},
                        {6, true, kThreadPriorityTimeCritical}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priorityChoice);
    SourceTrack source;
    PrepareRun("", c.priorityChoice, source.node());
    EXPECT_EQ(AsioHelperInUse(), c.helper);
    if (c.helper) EXPECT_EQ(gAsioHelper.priority.load(), c.threadPriority);
    if (c.priorityChoice == 0) EXPECT_EQ(gAsioSettings.threadPriority, 5) << "a choice 0 is 5";
    ExpectReference(StepRun(kRunBlocks));
    EXPECT_EQ(gEngineError.load(), 0);
    gAsioDriver.StopDevice(0);
    StopAsioHelper();
    EXPECT_FALSE(AsioHelperInUse());
    ResetAsioHost(kFrames);
  }
}

// The pre-roll leaves the first two blocks in the track's halves; the
// prime plays half 0 on index 0, the next switch half 1, and the blocks
// rendered from then on follow, inline as on the helper.
TEST_F(AsioHelperThread, ThePrimePlaysBothPrerolledHalvesThenTheRenderedBlocks) {
  for (int32_t choice : {1, 5}) {
    SCOPED_TRACE(choice);
    SourceTrack source;
    PrepareRun("", choice, source.node());
    const float prerolled[2] = {0.25f, 0.5f};
    for (int32_t half = 0; half < 2; ++half) {
      for (int32_t f = 0; f < kFrames; ++f) {
        source.track.output[half][size_t(2 * f)] = prerolled[half];
        source.track.output[half][size_t(2 * f + 1)] = -prerolled[half];
      }
      source.node()->halfHasSignal[half] = 1;
    }
    // As the pre-roll's priming passes leave the driver record.
    gAsioDriver.bufferHalf = 0;
    gAsioDriver.sinkHalf = 0;
    gAsioState.store(kAsioPrime);
    const std::vector<std::vector<float>> played = StepRun(kRunBlocks);
    EXPECT_EQ(gAsioState.load(), kAsioRunning);
    for (size_t i = 0; i < played.size(); ++i) {
      const int32_t j = int32_t(i / 2), side = int32_t(i % 2);
      std::vector<float> expected(size_t(kFrames), side == 0 ? prerolled[std::min(j, 1)] : -prerolled[std::min(j, 1)]);
      // Switch j from 2 on plays the block rendered at switch j - 1.
      if (j >= 2) expected = ExpectedBlock(j - 1, side);
      ASSERT_EQ(played[i], expected) << "switch " << j << " side " << side;
    }
    EXPECT_EQ(gEngineError.load(), 0);
    gAsioDriver.StopDevice(0);
    StopAsioHelper();
    ResetAsioHost(kFrames);
  }
}

TEST_F(AsioHelperThread, AHelperThatDoesNotStartLeavesRenderingInline) {
  gAsioStartHelperThread = FailingThreadStart;
  SourceTrack source;
  PrepareRun("", 5, source.node());
  EXPECT_FALSE(AsioHelperInUse());
  EXPECT_EQ(gAsioSettings.threadPriority, 1) << "the choice of no helper";
  ExpectReference(StepRun(kRunBlocks));
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(AsioHelperThread, TheTimedDriverPlaysTheReferenceWithAndWithoutTheHelper) {
  for (int32_t choice : {1, 5}) {
    SCOPED_TRACE(choice);
    const std::string folder = MakeTestFolder("asio_helper_timed_" + std::to_string(choice));
    SourceTrack source;
    PrepareRun("timed\ndump " + folder + "\n", choice, source.node());
    EXPECT_EQ(AsioHelperInUse(), choice != 1);
    ASSERT_EQ(AsioStart(), noErr);
    ASSERT_TRUE(WaitUntil([this] { return library_.switches() >= kRunBlocks; }));
    gAsioDriver.StopDevice(0);
    StopAsioHelper();
    EXPECT_EQ(gEngineError.load(), 0);
    for (int32_t channel = 0; channel < 2; ++channel) {
      const std::string bytes = ReadFileBytes(folder + "/out_" + std::to_string(channel) + ".raw");
      ASSERT_GE(bytes.size(), size_t(kRunBlocks) * kFrames * sizeof(float));
      for (int32_t j = 0; j < kRunBlocks; ++j) {
        const std::vector<float> block = FloatsAt(bytes.data() + size_t(j) * kFrames * sizeof(float), kFrames);
        ASSERT_EQ(block, ExpectedBlock(j, channel)) << "switch " << j << " channel " << channel;
      }
    }
    ResetAsioHost(kFrames);
  }
}

}  // namespace
