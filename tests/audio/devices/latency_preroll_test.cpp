// The pre-roll of plug-in latency, call by call as a driver makes it before
// the first audible block: two priming calls, then the nodes with the most
// latency still to make up render one block ahead each, until every node
// has caught up. Latencies are set in the nodes by the test.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_time.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "midi/clock/transport_state.h"
#include "tests/audio/float_track_node.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr int16_t kSubBlocks = 20;  // the stream never asks for a refill here

class Preroll : public ::testing::Test {
 protected:
  void SetUp() override {
    gEngineError.store(0);
    gTransportRequest.store(0);
    gPreRollHold.store(0);
    gTrackActivityOn.store(0);
    gPrerollCount.store(2);
  }
  void TearDown() override {
    gTrackNodeCount = 0;
    for (AudioChannelNode*& entry : gTrackNodes) entry = nullptr;
    gClockNode = nullptr;
    gPrerollCount.store(0);
    gEngineError.store(0);
    gTransportRequest.store(0);
  }

  AudioChannelNode* Track(int32_t latency) {
    nodes_.emplace_back(&driver_, kBlock, kSubBlocks, kSubBlocks);
    AudioChannelNode* node = nodes_.back().node.get();
    node->section = 1;
    node->pluginLatency = latency;
    if (nodes_.size() > 1) nodes_[nodes_.size() - 2].node->next = node;
    gTrackNodes[gTrackNodeCount++] = node;
    return node;
  }
  int32_t Call() { return PrerollAudioNodes(nodes_.front().node.get(), kBlock); }

  AudioDriverOps driver_{};
  std::vector<FloatTrackNode> nodes_;
};

TEST_F(Preroll, TheLargestLatencyStartsFirstAndTheOthersJoinWhenItsLeadIsTheirs) {
  AudioChannelNode* a = Track(600);
  AudioChannelNode* b = Track(200);
  a->latencyDone = b->latencyDone = 77;  // left from an earlier run: priming clears it
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(gPrerollCount.load(), 1);
  EXPECT_EQ(a->latencyDone, 0);
  EXPECT_EQ(b->latencyDone, 0);
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(gPrerollCount.load(), 0);
  // Then per call: blocks needed = the largest ceil((L - done) / 256); a
  // node renders when ceil(L / 256) reaches it.
  const struct {
    int32_t result, doneA, doneB;
  } calls[] = {
      {0, 256, 0},    // needed 3: only the 600-frame node (3 blocks)
      {0, 512, 0},    // needed 2
      {1, 768, 256},  // needed 1: the 200-frame node joins; both caught up
  };
  for (const auto& c : calls) {
    EXPECT_EQ(Call(), c.result);
    EXPECT_EQ(a->latencyDone, c.doneA);
    EXPECT_EQ(b->latencyDone, c.doneB);
  }
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(Preroll, WithoutLatencyTheThirdCallIsReady) {
  Track(0);
  Track(0);
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Call(), 1);
}

TEST_F(Preroll, AnInputNeverHoldsThePrerollUp) {
  AudioChannelNode* input = Track(600);
  static int inputRecord;
  input->inputRecord = reinterpret_cast<AudioInputRecord*>(&inputRecord);
  Track(0);
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Call(), 1);
  EXPECT_EQ(input->pluginLatency, 0);
}

TEST_F(Preroll, ANodeRenderedAheadLeavesTheEnginePositionAlone) {
  AudioChannelNode* a = Track(600);
  gClockNode = a;
  gPositionOffset64.store(0);
  Call();
  Call();
  Call();
  EXPECT_EQ(gClockNode.load(), a);
  EXPECT_EQ(gPositionOffset64.load(), 0);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->subBlockCountdown, kSubBlocks - 1) << "the block ahead read one sub-block";
}

}  // namespace
