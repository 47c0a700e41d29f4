// Multi-core mixing of the engine's song: the capture device dispatches
// every block to mixing cores as the device drivers do (the halves the
// cores finished go to the device, then the next block is posted), and the
// capture is compared with the one a single worker renders. Float sums and
// saturating 16-bit sums depend on the order of their terms, so every
// track also sends to the aux bus: a bus fed from several cores must still
// come out bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/graph/block_processing.h"
#include "audio/graph/core_dispatch.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "platform/threads.h"

#include "tests/audio/engine_song.h"

namespace {

// Far longer than any block takes: a dispatch that loses a block never
// sets the event, and the test fails here instead of hanging.
constexpr uint32_t kBlockBoundMs = 20000;

using Capture = std::vector<std::vector<float>>;

class CoreDispatch : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    // Every audible track sends to aux bus 1 after its fader, as A does.
    for (int32_t t : {kTrackB, kTrackC, kTrackD}) GetOutputRecord(t)->sends[0] = GetOutputRecord(kTrackA)->sends[0];
    TakeOutputsPointer();
    RecountOutputs();
  }

  void TearDown() override {
    StopCores();
    gCoreTestHooks.fullRingCore.store(0);
    gCoreTestHooks.lateCore.store(0);
    gCoreTestHooks.lateMilliseconds.store(0);
    EngineSong::TearDown();
  }

  void StartCores(int32_t n) {
    StopCores();
    gMixCoreCount = uint8_t(n);
    if (n == 0) return;
    cores_ = std::make_unique<WorkerNode[]>(size_t(n));
    coreCount_ = n;
    ASSERT_EQ(StartCoreWorkers(cores_.get(), n, gCaptureDevice.blockFrames, kThreadPriorityNormal), noErr);
  }

  void StopCores() {
    if (coreCount_ > 0) StopCoreWorkers(cores_.get(), coreCount_);
    cores_.reset();
    coreCount_ = 0;
    gMixCoreCount = 0;
  }

  bool WorkersCaughtUp() const {
    for (int32_t i = 0; i < coreCount_; ++i) {
      if (!WorkerRingEmpty(&cores_[i])) return false;
    }
    return DiskWorkerCaughtUp();
  }

  // One device block with the cores: the halves they finished go to the
  // capture, then the next block is dispatched and waited for. As with the
  // single worker, the stream services the cores took on (they run them
  // after their share) have run before the next block, as on a device with
  // time to spare.
  void StepCoreBlock() {
    CaptureDevice& device = gCaptureDevice;
    for (int32_t wait = 0; wait < 10000 && !WorkersCaughtUp(); ++wait) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    AudioChannelNode* first = device.ops.nodeList;
    ASSERT_NE(first, nullptr);
    if (!device.prerolled) {
      if (PrerollAudioNodes(first, device.blockFrames) == 0) return;
      device.prerolled = true;
    }
    AudioDriverOps* driver = first->driver;
    for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
      node->skipThisBlock = node->finished.load();
      if (node->skipThisBlock == 0) CaptureNodeSink(node, driver->sinkHalf, &device);
    }
    driver->sinkHalf ^= 1;
    posted_.push_back(PostCoreJobs(cores_.get(), coreCount_, first));
    ASSERT_EQ(EventWait(gRenderDoneEvent, kBlockBoundMs), WaitResult::Signaled) << "block " << device.sinkRounds;
    ASSERT_EQ(gMixCountdown.load(), -1);
    ++device.sinkRounds;
    device.capturedFrames.store(std::min(device.sinkRounds * device.blockFrames, device.capacity));
  }

  // The whole song on `cores` mixing cores (0: one worker renders each
  // block on the device's thread). Its capture stays on the device until
  // the next start: a comparison reads it there, and only the capture the
  // others are compared with is copied (KeptCapture).
  void PlaySong(int32_t sampleBits, int32_t cores) {
    InstallCapture(256, sampleBits, false);
    StartCores(cores);
    posted_.clear();
    PlayFromStart();
    EXPECT_EQ(gEngineError.load(), 0) << "the start reported an engine error";
    const int64_t bound = kSongFrames / 256 + 64;
    for (int64_t b = 0; b < bound && gCaptureDevice.capturedFrames.load() < kSongFrames && !HasFatalFailure(); ++b) {
      if (cores == 0) {
        StepCaptureBlocks(1);
      } else {
        StepCoreBlock();
      }
    }
    EXPECT_GE(gCaptureDevice.capturedFrames.load(), kSongFrames);
    EXPECT_EQ(gEngineError.load(), 0) << "an engine error while the song played";
    StopPlaying();
    StopCores();
  }

  // The last song's capture of every pair, copied off the device.
  static Capture KeptCapture() {
    Capture capture;
    for (const std::vector<float>& pair : gCaptureDevice.pairs) {
      capture.emplace_back(pair.begin(), pair.begin() + kSongFrames * 2);
    }
    return capture;
  }

  // The first sample, bit for bit, where the last song's capture differs
  // from `want`; empty when none does. Equal pairs are told by one
  // comparison; only a pair that differs is searched sample by sample.
  static std::string CaptureDifference(const Capture& want) {
    for (size_t p = 0; p < want.size(); ++p) {
      const float* got = gCaptureDevice.pairs[p].data();
      if (std::memcmp(got, want[p].data(), want[p].size() * sizeof(float)) == 0) continue;
      for (size_t i = 0; i < want[p].size(); ++i) {
        if (std::memcmp(&got[i], &want[p][i], sizeof(float)) != 0) {
          return "pair " + std::to_string(p) + " sample " + std::to_string(i) + ": " + std::to_string(got[i]) +
                 " wanted " + std::to_string(want[p][i]);
        }
      }
    }
    return "";
  }

  std::unique_ptr<WorkerNode[]> cores_;
  int32_t coreCount_ = 0;
  std::vector<int32_t> posted_;
};

bool Silent(const std::vector<float>& pair) {
  for (float v : pair) {
    if (v != 0.0f) return false;
  }
  return true;
}

// Float and saturating 16-bit busses fed from several cores come out bit
// for bit as from one worker.
TEST_F(CoreDispatch, SeveralCoresGiveTheSingleWorkersOutputBitForBit) {
  for (int32_t bits : {32, 16}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit engine");
    // At full master volume the 16-bit aux bus saturates, where the order
    // of the terms decides the sum.
    gMasterVolumeScale = bits == 16 ? 4096 : kMasterScale;
    PlaySong(bits, 0);
    ASSERT_FALSE(HasFatalFailure());
    const Capture single = KeptCapture();
    ASSERT_FALSE(Silent(single[kAuxPair])) << "the aux bus is silent";
    if (bits == 16) {
      const auto [low, high] = std::minmax_element(single[kAuxPair].begin(), single[kAuxPair].end());
      ASSERT_TRUE(*low == -1.0f || *high == 32767.0f / 32768.0f) << "the aux bus never saturates";
    }
    for (int32_t cores : {2, 4}) {
      SCOPED_TRACE(std::to_string(cores) + " cores");
      PlaySong(bits, cores);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_EQ(CaptureDifference(single), "");
    }
  }
}

// A core whose ring is full takes no job: the block still ends, and the
// final pass renders that core's nodes. With no core taking the job the
// dispatcher ends the block itself.
TEST_F(CoreDispatch, AFullRingCostsNoStallAndNoNode) {
  PlaySong(32, 0);
  ASSERT_FALSE(HasFatalFailure());
  const Capture single = KeptCapture();
  struct Case {
    int32_t cores;
    int32_t fullCore;
    int32_t posted;
  };
  for (const Case& c : {Case{3, 2, 2}, Case{1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.cores) + " cores, core " + std::to_string(c.fullCore) + " full");
    gCoreTestHooks.fullRingCore.store(c.fullCore);
    PlaySong(32, c.cores);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CaptureDifference(single), "");
    ASSERT_FALSE(posted_.empty());
    for (int32_t posted : posted_) ASSERT_EQ(posted, c.posted);
  }
}

// Offline waits have no deadline: a late core is waited for; only a core
// thread that has ended with the block unfinished gives 47.
TEST_F(CoreDispatch, OfflineWaitOutlastsALateCoreAndStopsOnlyForAnEndedOne) {
  InstallCapture(256, 32, false);
  StartCores(2);
  ASSERT_FALSE(HasFatalFailure());
  PlayFromStart();
  AudioChannelNode* first = gCaptureDevice.ops.nodeList;
  ASSERT_NE(first, nullptr);
  bool prerolled = false;
  for (int32_t block = 0; block < 1000 && !prerolled; ++block) prerolled = PrerollAudioNodes(first, 256) != 0;
  ASSERT_TRUE(prerolled);
  gCoreTestHooks.lateMilliseconds.store(1500);
  gCoreTestHooks.lateCore.store(2);
  ASSERT_EQ(PostCoreJobs(cores_.get(), 2, first), 2);
  EXPECT_EQ(WaitCoreJobsOffline(cores_.get(), 2), noErr);
  EXPECT_EQ(gMixCountdown.load(), -1);
  gCoreTestHooks.lateCore.store(0);

  // A block whose second core ended before it could finish.
  StopWorkerThread(&cores_[1]);
  gMixCountdown.store(1);
  EventReset(gRenderDoneEvent);
  EXPECT_EQ(WaitCoreJobsOffline(cores_.get(), 2), kMsgTooSlowForPlayback);
  gMixCountdown.store(-1);
  StopPlaying();
}

// Whether a block is shared, and with how many cores, follows its work
// against a core's wake-up: every woken core and the posting thread must
// each get a part of at least kWakesPerPart wake-ups. A block too small,
// or one whose work is not known yet, is mixed by one thread, and the
// cores and the limit the machine's load set bound the rest.
TEST(CoresWorthWaking, FollowTheBlocksWorkAgainstTheWakeUps) {
  constexpr int64_t kWake = 20000;            // an idle machine's wake-up
  constexpr int64_t kLoadedWake = 2000000;    // a core kept waiting for a processor
  constexpr int64_t kPart = kWakesPerPart * kWake;
  struct Case {
    const char* name;
    int64_t work;
    int64_t wake;
    int32_t cores;
    int32_t limit;
    int32_t wanted;
  };
  const Case cases[] = {
      {"work not known yet", 0, kWake, 8, 8, 0},
      {"one part short of a shared block", 2 * kPart - 1, kWake, 8, 8, 0},
      {"two parts: one core beside the posting thread", 2 * kPart, kWake, 8, 8, 1},
      {"five parts: four cores", 5 * kPart + kPart / 2, kWake, 8, 8, 4},
      {"ample work: every core", 100 * kPart, kWake, 8, 8, 8},
      {"ample work: the cores the render may use", 100 * kPart, kWake, 2, 8, 2},
      {"ample work: the machine's limit", 100 * kPart, kWake, 8, 3, 3},
      {"ample work: sharing stopped paying", 100 * kPart, kWake, 8, 0, 0},
      {"a loaded machine's wake-ups outweigh the work", 100 * kPart, kLoadedWake, 8, 8, 0},
      {"a loaded machine and far more work", 100 * kPart * (kLoadedWake / kWake), kLoadedWake, 8, 8, 8},
      {"no cores", 100 * kPart, kWake, 0, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockSharing block;
    block.workNanoseconds = c.work;
    block.wakeNanoseconds = c.wake;
    block.cores = c.cores;
    block.wakeLimit = c.limit;
    EXPECT_EQ(CoresWorthWaking(block), c.wanted);
  }
}

}  // namespace
