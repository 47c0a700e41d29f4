// A jump while audio tracks play: the user-interface thread asks the engine
// to relocate them and waits until a block took the request. The wait ends
// with the engine's answer, with a start or stop of playback, and at the
// latest after two seconds, so a device that stopped calling back cannot
// freeze the user interface. Time is the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "midi/clock/transport_state.h"
#include "platform/time.h"

namespace {

class TrackRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    ClearChannelNode(node_.get());
    node_->section = 1;
    node_->hasRegions = 1;
    gTrackNodes[0] = node_.get();
    gTrackNodeCount = 1;
    gTransportRequest.store(0);
    gRestartPending.store(kRestartNone);
    gRestartCores.store(0);
  }
  void TearDown() override {
    gTrackNodes[0] = nullptr;
    gTrackNodeCount = 0;
    gRestartPending.store(kRestartNone);
    gRestartCores.store(0);
    gTransportRequest.store(0);
    TimeUseVirtualClock(false);
  }

  // Runs the request on its own thread; `whileWaiting` acts once the
  // request is posted. Returns the virtual ticks the request took.
  template <typename Act>
  uint32_t TimedRequest(Act whileWaiting) {
    std::atomic<bool> done{false};
    const uint32_t start = TbTicks();
    std::thread ui([&] {
      RequestTrackNodeRestart();
      done.store(true);
    });
    while (gRestartPending.load() != kRestartRequested) std::this_thread::yield();
    whileWaiting();
    // The clock moves a millisecond at a time, so the waiter wakes at every step.
    for (int32_t ms = 0; !done.load() && ms < 10000; ++ms) {
      const uint64_t before = TimeVirtualSleepsBegun();
      TimeAdvanceVirtual(1000);
      while (!done.load() && TimeVirtualSleepsBegun() == before) std::this_thread::yield();
    }
    ui.join();
    return TbTicks() - start;
  }

  std::unique_ptr<AudioChannelNode> node_ = std::make_unique<AudioChannelNode>();
};

TEST_F(TrackRestart, TheWaitEndsWhenABlockTookTheRequest) {
  const uint32_t ticks = TimedRequest([] {
    EXPECT_EQ(gRestartCores.load(), 1u) << "the node's core, 0";
    gRestartCores.store(0);
    gRestartPending.store(kRestartNone);
  });
  EXPECT_LE(ticks, 1u);
}

TEST_F(TrackRestart, AStopOfPlaybackEndsTheWait) {
  const uint32_t ticks = TimedRequest([] { SetTransportRequestBits(kTransportStop); });
  EXPECT_LE(ticks, 1u);
  EXPECT_EQ(gRestartPending.load(), kRestartRequested) << "the request stays for the engine";
}

TEST_F(TrackRestart, ADeviceThatStoppedCallingBackReleasesTheInterfaceAfterTwoSeconds) {
  const uint32_t ticks = TimedRequest([] {});
  EXPECT_GE(ticks, 120u);
  EXPECT_LE(ticks, 122u);
}

TEST_F(TrackRestart, NoPlayingTrackAsksNothing) {
  node_->finished.store(1);
  RequestTrackNodeRestart();
  EXPECT_EQ(gRestartPending.load(), kRestartNone);
  EXPECT_EQ(gRestartCores.load(), 0u);
}

}  // namespace
