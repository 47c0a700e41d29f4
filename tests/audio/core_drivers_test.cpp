// The device drivers on mixing cores: the ASIO driver (through the test
// driver library) and the Windows audio driver's callback, each with a
// core that a test hook makes late. The first callback of a run hands the
// block out without waiting; a late core then costs one sub-block's
// dispatch silently, or stops playback with 47 when a buffer carries
// several sub-blocks; Windows audio plays silence until the cores caught
// up. No pass renders the test's node, so a block only plays what the
// test put into its halves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/devices/latency_preroll.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "platform/debug_output.h"
#include "platform/status.h"
#include "tests/audio/asio_fixture.h"

namespace {

// Longer than a driver waits for its cores (1000 ms), by a margin that a
// loaded machine does not eat.
constexpr int32_t kLateMilliseconds = 3000;
// Far longer than any core takes once it is no longer held back.
constexpr uint32_t kCatchUpBoundMs = 20000;

// A node with two halves of a float ramp. It is numbered for a core above
// those in use, which no pass renders: its halves hold what the test puts
// there, and the test writes them while cores run.
struct HeldNode {
  explicit HeldNode(AudioDriverOps* driver, int32_t frames) {
    ClearChannelNode(node.get());
    for (int h = 0; h < 2; ++h) {
      halves[h].assign(size_t(frames) * 2, 0.0f);
      node->outputBuffers[h] = halves[h].data();
    }
    node->driver = driver;
    node->outputSampleBits = 32;
    node->sampleBits = 32;
    node->framesPerBlock = uint16_t(frames);
    node->core = 200;
    for (int32_t half : {0, 1}) Fill(half);
  }
  // The half the driver plays next; the cores may be at the other one.
  void Refill() { Fill(node->driver->sinkHalf); }
  void Fill(int32_t half) {
    for (size_t i = 0; i < halves[half].size(); ++i) halves[half][i] = float(i + 1) / 1024.0f;
    node->halfHasSignal[half] = 1;
  }
  std::unique_ptr<AudioChannelNode> node = std::make_unique<AudioChannelNode>();
  std::vector<float> halves[2];
};

bool Silent(const std::vector<float>& buffer) {
  for (float v : buffer) {
    if (v != 0.0f) return false;
  }
  return true;
}

class CoreDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    gPrerollCount.store(0);
    gClockNode.store(nullptr);
    TakeEngineError();
    ClearTransportRequestBits(kTransportStop);
    DebugOutputClear();
  }
  void TearDown() override {
    gCoreTestHooks.lateCore.store(0);
    gCoreTestHooks.lateMilliseconds.store(0);
    // A block still in flight finishes before its cores are stopped.
    if (gRenderDoneEvent != nullptr && gMixCountdown.load() >= 0) EventWait(gRenderDoneEvent, kCatchUpBoundMs);
    gMixCoreCount = 0;
    TakeEngineError();
    ClearTransportRequestBits(kTransportStop);
  }
  static void MakeCoreLate(int32_t core) {
    gCoreTestHooks.lateMilliseconds.store(kLateMilliseconds);
    gCoreTestHooks.lateCore.store(core);
  }
  static void WaitForCores() {
    gCoreTestHooks.lateCore.store(0);
    ASSERT_EQ(EventWait(gRenderDoneEvent, kCatchUpBoundMs), WaitResult::Signaled);
  }
};

// --- ASIO -------------------------------------------------------------------

class AsioCores : public CoreDrivers {
 protected:
  void SetUp() override {
    CoreDrivers::SetUp();
    OpenAsioTestLibrary(&library_);
    ResetAsioHost(64);
    gAudioSampleRate = 48000.0f;
    RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
  }
  void TearDown() override {
    CoreDrivers::TearDown();
    ResetAsioHost(64);
    UnregisterAsioLibrary(kAsioTestName);
    if (library_.handle != nullptr) dlclose(library_.handle);
  }
  // Opens the test driver with two cores in use at the stored choice 0, and
  // runs it up to the running state: the prime has dispatched the first
  // block with core 2 late.
  void RunToFirstBlock(int16_t subBlocks) {
    WriteAsioControl("channels 2 2\nlatency 64 64\n");
    ASSERT_EQ(OpenAsioDriver(kAsioTestName, true), noErr);
    gAsioSettings.threadPriority = 0;
    gAsioSettings.coresInUse = 2;
    gAsioSettings.subBlocks = subBlocks;
    ASSERT_EQ(gAsioDriver.ApplyDeviceSettings(nullptr), noErr);
    ASSERT_NE(gAsioCores, nullptr);
    EXPECT_EQ(gMixCoreCount, 2);
    EXPECT_EQ(gAsioSettings.threadPriority, 5) << "a stored choice of 0 is 5";
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(gAsioCores[i].priority.load(), kThreadPriorityHighest);
    ASSERT_EQ(gAsioDriver.PrepareNodeList(node_.node.get()), noErr);
    EXPECT_FALSE(AsioHelperInUse()) << "the cores render every block";
    ASSERT_EQ(library_.step(1), 0);
    ASSERT_EQ(gAsioState.load(), kAsioPrime);
    MakeCoreLate(2);
    ASSERT_EQ(library_.step(0), 0);
    ASSERT_EQ(gAsioState.load(), kAsioRunning);
    EXPECT_GT(gMixCountdown.load(), 0) << "the prime waited for its block";
  }
  AsioTestLibrary library_;
  HeldNode node_{&gAsioDriver, 64};
};

// One sub-block: the buffer whose cores are late skips its dispatch with a
// line on the debug output and no error; once they caught up the next
// buffer dispatches again.
TEST_F(AsioCores, OneSubBlockWithALateCoreSkipsTheDispatchWithoutAnError) {
  ASSERT_NO_FATAL_FAILURE(RunToFirstBlock(1));
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_NE(DebugOutputText().find("multicore time out"), std::string::npos);
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  ASSERT_NO_FATAL_FAILURE(WaitForCores());
  ASSERT_EQ(library_.step(0), 0);
  ASSERT_EQ(EventWait(gRenderDoneEvent, kCatchUpBoundMs), WaitResult::Signaled) << "no block was dispatched";
  EXPECT_EQ(gEngineError.load(), 0);
}

// Several sub-blocks: a late core stops playback with 47.
TEST_F(AsioCores, SeveralSubBlocksWithALateCoreStopWith47) {
  ASSERT_NO_FATAL_FAILURE(RunToFirstBlock(2));
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_NE(DebugOutputText().find("multicore time out"), std::string::npos);
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
}

// --- Windows audio ------------------------------------------------------------

class WinAudioCores : public CoreDrivers {
 protected:
  void SetUp() override {
    CoreDrivers::SetUp();
    savedSettings_ = gWinAudioSettings;
    gWinAudioSettings.blockFrames = kFrames;
    gWinAudioSettings.threadPriorityChoice = 0;
    gWinAudio.outputChannels = 2;
    gWinAudio.output.sampleFormat = paFloat32;
    gWinAudio.openRate = 48000.0f;
    gWinAudio.subBlocks = 1;
    gWinAudio.subBlockOffset = 0;
    gWinAudio.nodeList = node_.node.get();
  }
  void TearDown() override {
    CoreDrivers::TearDown();
    StopWinAudioCores();
    gWinAudioSettings = savedSettings_;
    gWinAudio.nodeList = nullptr;
    gWinAudio.outputChannels = 0;
    gWinAudioState.store(kWinAudioClosed);
    gNodeCoreCounter = 0;
  }
  // Prepares with "Multi-core processing" on `processors` processors and a
  // run of `nodes` channel nodes: the cores in use.
  static int32_t PrepareCores(int32_t processors, int32_t nodes) {
    gWinAudioSettings.coresInUse = uint8_t(processors);
    gMixCoreCount = uint8_t(processors);
    gNodeCoreCounter = nodes;
    EXPECT_EQ(StartWinAudioCores(), noErr);
    return gWinAudioSettings.coresInUse;
  }
  static std::vector<float> Call() {
    std::vector<float> out(size_t(kFrames) * 2, 0.5f);
    OnWinAudioStream(nullptr, out.data(), unsigned(kFrames), nullptr, 0, nullptr);
    return out;
  }
  static constexpr int32_t kFrames = 100;
  WinAudioSettings savedSettings_;
  HeldNode node_{&gWinAudioDriver, kFrames};
};

TEST_F(WinAudioCores, ASongOfOneChannelNodeUsesOneCore) {
  struct Case {
    int32_t processors;
    int32_t nodes;
    int32_t cores;
  };
  for (const Case& c : {Case{4, 1, 1}, Case{4, 0, 1}, Case{4, 3, 3}, Case{2, 5, 2}}) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.nodes) + " nodes");
    EXPECT_EQ(PrepareCores(c.processors, c.nodes), c.cores);
    EXPECT_EQ(gMixCoreCount, c.cores);
    EXPECT_EQ(gWinAudioSettings.threadPriorityChoice, 5) << "a stored choice of 0 is 5";
    EXPECT_EQ(gWinAudioSettings.coreThreadPriority, kThreadPriorityHighest);
    StopWinAudioCores();
  }
}

// An entry of the core array without a ring (its thread ended) takes no
// job, nor does any entry after it; the block still ends.
TEST_F(WinAudioCores, ACoreWithoutARingLeavesTheBlockToTheOthers) {
  ASSERT_EQ(PrepareCores(3, 3), 3);
  StopWorkerThread(&gWinAudioCores[1]);
  ASSERT_EQ(gWinAudioCores[1].ring.load(), nullptr);
  for (int32_t block = 0; block < 3; ++block) {
    DispatchWinCoreJobs(node_.node.get());
    ASSERT_EQ(EventWait(gRenderDoneEvent, kCatchUpBoundMs), WaitResult::Signaled) << "block " << block;
    EXPECT_EQ(gMixCountdown.load(), -1);
    EXPECT_TRUE(CoreTookNoJob(2));
    EXPECT_TRUE(CoreTookNoJob(3)) << "the entries after the first without a ring take none";
    EXPECT_FALSE(CoreTookNoJob(1));
  }
  EXPECT_EQ(gEngineError.load(), 0);
}

// One sub-block and a late core: the prime hands the first block out
// without waiting; the callback whose wait times out raises nothing, and
// the callbacks after it play silence, not the half the cores may still be
// writing, until a wait succeeded.
TEST_F(WinAudioCores, OneSubBlockWithALateCorePlaysSilenceWithoutAnError) {
  ASSERT_EQ(PrepareCores(2, 2), 2);
  gWinAudioState.store(kWinAudioPrime);
  MakeCoreLate(2);
  EXPECT_FALSE(Silent(Call())) << "the prime plays the pre-roll's block";
  ASSERT_EQ(gWinAudioState.load(), kWinAudioRunningCores);
  EXPECT_GT(gMixCountdown.load(), 0) << "the prime waited for its block";
  node_.Refill();
  EXPECT_FALSE(Silent(Call())) << "the finished half plays before the wait";
  node_.Refill();
  EXPECT_TRUE(Silent(Call())) << "after a time-out nothing is mixed from the nodes";
  ASSERT_NO_FATAL_FAILURE(WaitForCores());
  node_.Refill();
  EXPECT_TRUE(Silent(Call())) << "the wait that succeeds comes after the mixing";
  ASSERT_EQ(EventWait(gRenderDoneEvent, kCatchUpBoundMs), WaitResult::Signaled) << "no block was dispatched";
  node_.Refill();
  EXPECT_FALSE(Silent(Call())) << "caught up";
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
}

// --- Priorities -----------------------------------------------------------------

TEST(CorePriorities, EveryChoiceMapsAsTheThreadPriorityPopupSays) {
  struct Case {
    int32_t choice;
    int32_t priority;
  };
  for (const Case& c : {Case{kDefaultPriorityChoice, kThreadPriorityHighest}, Case{1, kThreadPriorityTimeCritical},
                        Case{2, kThreadPriorityLowest}, Case{3, kThreadPriorityNormal},
                        Case{4, kThreadPriorityAboveNormal}, Case{5, kThreadPriorityHighest},
                        Case{6, kThreadPriorityTimeCritical}, Case{7, kThreadPriorityTimeCritical}}) {
    EXPECT_EQ(CorePriorityForChoice(c.choice), c.priority) << "choice " << c.choice;
  }
  EXPECT_EQ(kThreadPriorityHighest, 2);
  EXPECT_EQ(kThreadPriorityTimeCritical, 15);
}

}  // namespace
