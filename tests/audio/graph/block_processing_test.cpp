// The per-block walk of a node list against its rules: the sub-block
// countdown (n, n - 1, ..., 2 switches to the other buffer, 1 asks for the
// buffer just left), the read failure that becomes error 47 at countdown 1,
// the group skip, the core filter, the sink and the halves, the stopping
// bit, the pre-roll hold and the relocation a jump asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/status.h"
#include "tests/audio/float_track_node.h"

namespace {

constexpr int32_t kFrames = 8;
constexpr int32_t kStep = kFrames * 2 * int32_t(sizeof(float));  // one stereo float sub-block

class BlockWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    gEngineError.store(0);
    gTransportRequest.store(0);
    gEngineStateFlags.store(0);
    gRestartPending.store(0);
    gRestartCores.store(0);
    gPreRollHold.store(0);
    gMixCountdown.store(-1);
    gTrackActivityOn.store(0);
    gAudioClockTicks.store(0.0);
    gAudioBlockTicks.store(0.0);
    gClockNode = nullptr;
  }
  void TearDown() override {
    gEngineError.store(0);
    gTransportRequest.store(0);
    gPlayChainStart.store(nullptr);
    gMixCoreCount = 0;
    gClockNode = nullptr;
    gTrackNodeCount = 0;
    for (AudioChannelNode*& entry : gTrackNodes) entry = nullptr;
  }

  // A track node of n sub-blocks per buffer standing at countdown c, with
  // its read pointer at `subBlock` (0-based) of buffer `half`.
  AudioChannelNode* Track(int16_t c, int16_t n, int32_t half = 0, int32_t subBlock = 0) {
    nodes_.emplace_back(&driver_, kFrames, n, c);
    AudioChannelNode* node = nodes_.back().node.get();
    node->streamHalf = half;
    node->subBlockRead = Start(node, half) + subBlock * kStep;
    if (nodes_.size() > 1) nodes_[nodes_.size() - 2].node->next = node;
    return node;
  }
  static uint8_t* Start(AudioChannelNode* node, int32_t half) {
    return static_cast<uint8_t*>(node->streamBuffers[half]);
  }
  AudioChannelNode* First() { return nodes_.front().node.get(); }
  void Block(int32_t core = 0, AudioNodeSink sink = nullptr, void* data = nullptr) {
    ProcessAudioBlock(First(), sink, data, nullptr, core);
  }

  AudioDriverOps driver_{};
  std::vector<FloatTrackNode> nodes_;
};

TEST_F(BlockWalk, SubBlocksAdvanceThenTheOtherBufferStartsAtCountdownTwo) {
  AudioChannelNode* node = Track(4, 5, 0, 1);
  const struct {
    int16_t countdownAfter;
    uint8_t* read;
  } expected[] = {
      {3, Start(node, 0) + 2 * kStep},
      {2, Start(node, 0) + 3 * kStep},
      {1, Start(node, 1)},  // c - 1 = 1: the first sub-block of the other buffer
  };
  for (const auto& e : expected) {
    Block();
    EXPECT_EQ(node->subBlockCountdown, e.countdownAfter);
    EXPECT_EQ(node->subBlockRead, e.read) << "countdown " << e.countdownAfter;
    EXPECT_EQ(node->streamHalf, 0) << "the half changes only when the old one is asked for again";
  }
  EXPECT_EQ(node->readFailed.load(), 0);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(BlockWalk, ABufferNotReadyWhenNeededStopsWithError47AtCountdownOne) {
  AudioChannelNode* node = Track(2, 5, 0, 3);
  node->fills.requested[1].store(1);  // the read of buffer 1 has not completed
  Block();
  EXPECT_EQ(node->readFailed.load(), 1);
  EXPECT_EQ(gEngineError.load(), 0);
  Block();
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(node->subBlockCountdown, 1) << "the node renders nothing that block";
  EXPECT_EQ(node->streamHalf, 0);
  // An earlier error is kept.
  gEngineError.store(-108);
  Block();
  EXPECT_EQ(gEngineError.load(), -108);
}

// The other buffer's first sub-block, which the block at countdown 2
// plays, holds samples from an earlier fill. Read in time, they are what
// the node puts out; not read in time, the buffer is still the disk
// worker's, and the node puts out silence instead of what it held before.
TEST_F(BlockWalk, ABufferNotReadyInTimePlaysAsSilence) {
  const struct {
    const char* what;
    bool ready;
  } cases[] = {{"read in time", true}, {"not read in time", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nodes_.clear();
    AudioChannelNode* node = Track(2, 5, 0, 3);
    std::vector<float> held(2 * kFrames);
    for (size_t i = 0; i < held.size(); ++i) held[i] = 0.25f + float(i) / 64.0f;
    std::memcpy(Start(node, 1), held.data(), held.size() * sizeof(float));
    node->conversion.halfHasData[1] = 1;
    node->stageFlags |= kStageFader;
    if (!c.ready) node->fills.requested[1].store(1);
    Block();
    // Whichever output half the block went to holds the block; the other
    // holds nothing.
    const std::vector<float>& out0 = nodes_.back().output[0];
    const std::vector<float>& out1 = nodes_.back().output[1];
    const std::vector<float>& written = out0 != std::vector<float>(out0.size(), 0.0f) ? out0 : out1;
    EXPECT_EQ(written, c.ready ? held : std::vector<float>(held.size(), 0.0f));
    EXPECT_EQ(node->readFailed.load(), c.ready ? 0 : 1) << "the miss is still told at the next switch";
  }
}

TEST_F(BlockWalk, AFailedRefillWaitsOutTheLastFourBlocksOfItsBuffer) {
  // Countdowns at which no retry is due: the flag stands, the count grows,
  // and the node's stream is left alone (a retry of a stream without
  // regions would end it).
  for (int16_t c : {int16_t(5), int16_t(4), int16_t(3)}) {
    nodes_.clear();
    AudioChannelNode* node = Track(c, 8, 0, 8 - c);
    node->readFailed.store(1);
    Block();
    EXPECT_EQ(node->readFailed.load(), 1) << c;
    EXPECT_EQ(node->failureCount, 1) << c;
    EXPECT_EQ(node->finished.load(), 0) << c;
    EXPECT_EQ(node->subBlockCountdown, c - 1) << c;
  }
}

TEST_F(BlockWalk, AFailedRefillIsRetriedWhileMoreThanFourBlocksRemain) {
  // Every request busy, the node's own included: the retry fails again.
  ResetReadRequests();
  std::vector<DiskReadRequest*> taken;
  for (int32_t i = 0; i < kReadRequestCount; ++i) taken.push_back(AllocReadRequest());
  ASSERT_EQ(AllocReadRequest(), nullptr);
  AudioChannelNode* node = Track(7, 8, 0, 1);
  SetRequestState(&node->request, kRequestTaken);
  node->readFailed.store(1);
  Block();  // c = 7
  EXPECT_EQ(node->readFailed.load(), 1);
  EXPECT_EQ(node->failureCount, 1);
  EXPECT_EQ(node->finished.load(), 0);
  // A request comes free: the retry at c = 6 takes it, the one at c = 5
  // (four blocks left) does not try.
  FreeReadRequest(taken.back());
  taken.pop_back();
  node->subBlockCountdown = 5;
  Block();
  EXPECT_EQ(node->readFailed.load(), 1);
  EXPECT_EQ(ReadRequestsInUse(), kReadRequestCount - 1) << "no retry with four blocks left";
  node->subBlockCountdown = 6;
  Block();
  EXPECT_EQ(node->readFailed.load(), 0) << "the retry got its request";
  EXPECT_EQ(node->failureCount, 3);
  ResetReadRequests();
  SetRequestState(&node->request, 0);
}

TEST_F(BlockWalk, AFinishedNodeRunsWhileItsGroupIsAlive) {
  AudioChannelNode* alone = Track(4, 5);
  AudioChannelNode* grouped = Track(4, 5);
  AudioChannelNode* partner = Track(4, 5);
  AudioChannelNode* deadGroup = Track(4, 5);
  AudioChannelNode* deadPartner = Track(4, 5);
  alone->finished.store(1);
  grouped->finished.store(1);
  grouped->linkedNodes[0] = partner;
  deadGroup->finished.store(1);
  deadGroup->linkedNodes[0] = deadPartner;
  deadPartner->finished.store(1);
  deadPartner->linkedNodes[0] = deadGroup;
  Block();
  EXPECT_EQ(alone->subBlockCountdown, 4);
  EXPECT_EQ(grouped->subBlockCountdown, 3);
  EXPECT_EQ(partner->subBlockCountdown, 3);
  EXPECT_EQ(deadGroup->subBlockCountdown, 4);
  EXPECT_EQ(deadPartner->subBlockCountdown, 4);
}

TEST_F(BlockWalk, ACoreRendersOnlyItsOwnNodesAndLeavesTheListAlone) {
  Section chain{};
  gPlayChainStart.store(&chain);
  gTrackActivityOn.store(1);
  gAudioBlockTicks.store(12.0);
  const uint8_t cores[] = {1, 2, 0, 2};
  for (uint8_t core : cores) Track(4, 5)->core = core;
  gClockNode = First();
  driver_.bufferHalf = 1;
  Block(2);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    EXPECT_EQ(nodes_[i].node->subBlockCountdown, cores[i] == 2 ? 3 : 4) << i;
  }
  EXPECT_EQ(driver_.bufferHalf, 1);
  EXPECT_EQ(gAudioClockTicks.load(), 0.0);
  // Core 0 renders its nodes and does the list's work: the half turns and
  // the audio clock moves by one block.
  Block(0);
  EXPECT_EQ(nodes_[2].node->subBlockCountdown, 3);
  EXPECT_EQ(nodes_[0].node->subBlockCountdown, 4);
  EXPECT_EQ(driver_.bufferHalf, 0);
  EXPECT_EQ(gAudioClockTicks.load(), 12.0);
  // The clock moves only for the clock node's list.
  gClockNode = nodes_[1].node.get();
  Block(0);
  EXPECT_EQ(gAudioClockTicks.load(), 12.0);
}

struct SinkCalls {
  std::vector<std::pair<AudioChannelNode*, int32_t>> calls;
};

void RecordSink(AudioChannelNode* node, int32_t sinkHalf, void* data) {
  static_cast<SinkCalls*>(data)->calls.emplace_back(node, sinkHalf);
}

TEST_F(BlockWalk, TheSinkTakesEveryRunningNodeWithTheSinkHalf) {
  AudioChannelNode* a = Track(4, 5);
  AudioChannelNode* finished = Track(4, 5);
  AudioChannelNode* b = Track(4, 5);
  finished->finished.store(1);
  driver_.sinkHalf = 1;
  SinkCalls sink;
  Block(-1, RecordSink, &sink);
  const std::vector<std::pair<AudioChannelNode*, int32_t>> expected = {{a, 1}, {b, 1}};
  EXPECT_EQ(sink.calls, expected);
  EXPECT_EQ(driver_.sinkHalf, 0);
  EXPECT_EQ(driver_.bufferHalf, 1);
  EXPECT_EQ(finished->skipThisBlock, 1);
  // A block without a sink leaves the sink half alone.
  Block(-1);
  EXPECT_EQ(driver_.sinkHalf, 0);
  EXPECT_EQ(driver_.bufferHalf, 0);
}

TEST_F(BlockWalk, WhileStoppingEveryNodeFinishesSilently) {
  AudioChannelNode* a = Track(4, 5);
  AudioChannelNode* b = Track(2, 5);
  a->peakLeft.store(100);
  b->peakRight.store(200);
  gEngineStateFlags.store(kEngineStopping);
  Block(3);  // even a core that owns none of them
  for (AudioChannelNode* node : {a, b}) {
    EXPECT_EQ(node->finished.load(), 1);
    EXPECT_EQ(node->peakLeft.load(), 0);
    EXPECT_EQ(node->peakRight.load(), 0);
  }
  Block(0);
  EXPECT_EQ(a->subBlockCountdown, 4);
  EXPECT_EQ(b->subBlockCountdown, 2);
  gEngineStateFlags.store(0);
}

TEST_F(BlockWalk, HeldNodesWaitForThePreRollThenStepBackOneSubBlock) {
  AudioChannelNode* held = Track(4, 5, 0, 2);
  AudioChannelNode* click = Track(4, 5, 0, 2);
  held->hold = click->hold = 1;
  click->internalTrack = 1;
  held->latencyCountdown = click->latencyCountdown = 300;
  held->halfHasSignal[1] = 1;
  driver_.bufferHalf = 0;
  gPreRollHold.store(1);
  Block();
  EXPECT_EQ(held->subBlockCountdown, 4);
  EXPECT_EQ(held->halfHasSignal[1], 0) << "the half not being filled holds no signal";
  EXPECT_EQ(click->subBlockCountdown, 3) << "the metronome's track renders on";
  gPreRollHold.store(0);
  Block();
  EXPECT_EQ(held->hold, 0);
  EXPECT_EQ(held->latencyCountdown, 0);
  // Back one sub-block and two more blocks on the countdown, then this
  // block's sub-block: the one it held at.
  EXPECT_EQ(held->subBlockRead, Start(held, 0) + 2 * kStep);
  EXPECT_EQ(held->subBlockCountdown, 4 + 2 - 1);
  EXPECT_EQ(click->hold, 0);
  EXPECT_EQ(click->subBlockCountdown, 2) << "the metronome's track does not step back";
}

TEST_F(BlockWalk, AJumpMarksTheCoresOfPlayingTracksAndEachCoreTakesItsOwn) {
  gMixCoreCount = 2;
  AudioChannelNode* a = Track(4, 5);
  AudioChannelNode* b = Track(4, 5);
  AudioChannelNode* ended = Track(4, 5);
  a->core = 0;
  b->core = 1;
  ended->core = 2;
  ended->finished.store(1);
  gPositionOffset64.store(4800);
  for (AudioChannelNode* node : {a, b, ended}) {
    node->startPosition = 100;
    node->section = 1;
    node->hasRegions = 1;
    gTrackNodes[gTrackNodeCount++] = node;
  }
  // Playback already asked to stop: the request is left for the engine.
  SetTransportRequestBits(kTransportStop);
  RequestTrackNodeRestart();
  EXPECT_EQ(gRestartCores.load(), 0b11u);
  EXPECT_EQ(gRestartPending.load(), kRestartRequested);
  // A block away from countdown 1 relocates nothing.
  Block(1);
  EXPECT_EQ(gRestartCores.load(), 0b11u);
  // Core 1 at countdown 1 takes its bit and relocates its node only.
  b->subBlockCountdown = 1;
  Block(1);
  EXPECT_EQ(gRestartCores.load(), 0b01u);
  // Relocated: its stream re-seeks at its position after the jump, where
  // the block it renders now begins (one block past the one the device
  // plays).
  EXPECT_NE(b->fadeState, 0);
  EXPECT_EQ(b->playPosition, 100 + 4800 + kFrames);
  EXPECT_EQ(a->fadeState, 0);
  EXPECT_EQ(gRestartPending.load(), kRestartRequested);
  a->subBlockCountdown = 1;
  Block(0);
  EXPECT_EQ(gRestartCores.load(), 0u);
  EXPECT_NE(a->fadeState, 0);
  EXPECT_EQ(ended->fadeState, 0);
  EXPECT_EQ(gRestartPending.load(), kRestartNone);
  gPositionOffset64.store(0);
}

TEST_F(BlockWalk, WaitingForNodesToLeaveTheirFillRange) {
  AudioChannelNode* node = Track(4, 5);
  node->section = 1;
  node->hasRegions = 1;
  node->relocationStart = 0;
  node->relocationEnd = 1000;
  gPositionOffset64.store(500);
  gRestartPending.store(kRestartLeavingFill);
  Block();
  EXPECT_EQ(gRestartPending.load(), kRestartLeavingFill);
  gPositionOffset64.store(1000);
  Block();
  EXPECT_EQ(gRestartPending.load(), kRestartNone);
  gPositionOffset64.store(0);
}

}  // namespace
