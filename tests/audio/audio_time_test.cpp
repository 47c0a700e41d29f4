// Block counts and the engine's cached tick positions, against the rules:
// 120 BPM at 384 clocks per quarter puts tick t at (t - 1) / 768 seconds
// (the cases avoid exact half frames, which the tempo map's subframes blur).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "model/conductor_list.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/tempo_samples.h"
#include "model/track_records.h"
#include "tests/audio/engine_references.h"
#include "tests/model/track_song_fixture.h"

namespace {

TEST(BlocksForFrames, RoundsUpAndKeepsTheRemainder) {
  const struct {
    int64_t frames;
    int32_t block;
    int64_t blocks, remainder;
  } cases[] = {
      {600, 256, 3, (600 + 255) % 256}, {200, 256, 1, (200 + 255) % 256}, {256, 256, 1, 255},
      {257, 256, 2, 0},                 {1, 64, 1, 0},                     {-300, 256, 2, (300 + 255) % 256},
      {0, 256, 0, 0},                   {100, 0, 0, 0},                    {1LL << 40, 1000, ((1LL << 40) + 999) / 1000, ((1LL << 40) + 999) % 1000},
  };
  for (const auto& c : cases) {
    const BlockCount got = BlocksForFrames(c.frames, c.block);
    EXPECT_EQ(got.blocks, c.blocks) << c.frames << " / " << c.block;
    EXPECT_EQ(got.remainder, c.remainder) << c.frames << " / " << c.block;
  }
}

class CachedTickPositions : public TrackSong {
 protected:
  void SetUp() override { MakeSong(1); }
  static int64_t FrameOf(int32_t tick, double rate) {
    return int64_t(std::floor((tick - 1) / 768.0 * rate + 0.5));
  }
};

TEST_F(CachedTickPositions, ComputedOnceThenKeptOrRescaled) {
  TickSamplePosition cache{0, 0, 0.0f};
  EXPECT_EQ(TicksToSamples(385, &cache, false, 0, 48000.0f), FrameOf(385, 48000));
  EXPECT_EQ(int64_t(cache.sample), FrameOf(385, 48000));
  EXPECT_EQ(cache.rate, 48000.0f);
  // At the same rate the cache answers as it stands.
  EXPECT_EQ(TicksToSamples(769, &cache, false, 0, 48000.0f), FrameOf(385, 48000));
  // At another rate it is rescaled, not recomputed from the tick.
  EXPECT_EQ(TicksToSamples(769, &cache, false, 0, 44100.0f), FrameOf(385, 44100));
}

TEST_F(CachedTickPositions, ALoopFoldsTheTickFirst) {
  const struct {
    int32_t tick, loopTicks, folded;
  } cases[] = {
      {1001, 385, (1001 - 1) % 384 + 1},  // past the loop: folded into it
      {383, 385, 383},                    // inside it: as it is
      {385, 385, 1},                      // exactly one loop on: its start
      {5000, 1, 1},                       // a loop of one tick or none: tick 1
      {5000, 0, 1},
  };
  for (const auto& c : cases) {
    TickSamplePosition cache{0, 0, 0.0f};
    EXPECT_EQ(TicksToSamples(c.tick, &cache, true, c.loopTicks, 48000.0f), FrameOf(c.folded, 48000))
        << c.tick << " in " << c.loopTicks;
  }
  TickSamplePosition cache{0, 0, 0.0f};
  EXPECT_EQ(TicksToSamples(1001, &cache, false, 385, 48000.0f), FrameOf(1001, 48000));
}

// While the engine runs, its ticks are the run's, whatever section is
// current (a track inside a subsection is set up, and restarted, with the
// subsection current): a tick and a frame convert through the run's tempo
// map, both ways. With the engine stopped, the current section's map rules.
TEST_F(CachedTickPositions, TheRunsTempoMapRulesWhileTheEngineRuns) {
  constexpr int32_t kBar3 = 3073;
  gCurrentSection->sectionLength = 8000;
  ConductorEvent slower{kConductorTempo, 0, kBar3, 900, 0};
  ASSERT_EQ(PutConductorEvent(kBar3, &slower), noErr);
  NoteConductorListChanged();
  const Handle run = gCurrentSectionHandle;
  // The subsection has no tempo change: 120 BPM throughout.
  ResizeSubsectionRefs(1);
  PushCurrentSection();
  GetSubsectionRef(0);
  ASSERT_EQ(CreateSubsection(true), noErr);
  const std::vector<ReferenceTempo> runMap = {{1, 120.0}, {kBar3, 90.0}};
  // Frames a little past each tick's own, well inside the tick.
  constexpr int64_t kInside = 20;
  gEngineRun.section = run;
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "the engine runs" : "the engine stopped");
    gEngineRunning.store(running ? 1 : 0);
    for (const int32_t tick : {385, kBar3 + 384, 4993}) {
      const int64_t frame = running ? ReferenceTickFrame(tick, runMap, 384, 48000.0) : FrameOf(tick, 48000);
      TickSamplePosition cache{0, 0, 0.0f};
      EXPECT_EQ(TicksToSamples(tick, &cache, false, 0, 48000.0f), frame) << tick;
      ConductorState walk{};
      EXPECT_EQ(SamplesToClocks(&walk, EngineTempoSection(), frame + kInside, 48000.0f), tick) << tick;
    }
  }
  gEngineRunning.store(0);
  gEngineRun.section = 0;
  PopCurrentSection();
}

class NodePositions : public ::testing::Test {
 protected:
  void SetUp() override { ClearChannelNode(node_.get()); }
  void TearDown() override { gPositionOffset64.store(0); }
  std::unique_ptr<AudioChannelNode> node_ = std::make_unique<AudioChannelNode>();
};

TEST_F(NodePositions, LatencyHalfIsTheParityOfTheShiftedBlock) {
  const struct {
    int32_t latency;
    uint16_t block;
    int64_t frames;
  } cases[] = {
      {0, 256, 0},   {600, 256, 0},   {200, 256, 0},  {300, 256, 256}, {600, 256, 256},
      {256, 256, 0}, {257, 256, 0},   {0, 256, 512},  {600, 64, 64},   {1, 1000, 999},
  };
  for (const auto& c : cases) {
    node_->pluginLatency = c.latency;
    node_->framesPerBlock = c.block;
    const int64_t expected = ((c.latency + c.frames + c.block - 1) / c.block) % 2;
    EXPECT_EQ(LatencyHalf(node_.get(), c.frames), expected) << c.latency << " + " << c.frames << " / " << c.block;
  }
  node_->pluginLatency = 600;
  node_->framesPerBlock = 0;
  EXPECT_EQ(LatencyHalf(node_.get(), 256), 0) << "no block length: half 0";
}

TEST_F(NodePositions, APositionIsTheStartPlusTheEngineOffsetNeverBelowZero) {
  const struct {
    int64_t start, offset, expected;
  } cases[] = {
      {100, -256, 0},  // the drivers' latency lead
      {100, -100, 0},
      {100, -99, 1},
      {100, 256, 356},
      {int64_t(30) * 60 * 48000, 48000, int64_t(30) * 60 * 48000 + 48000},
  };
  for (const auto& c : cases) {
    node_->startPosition = c.start;
    gPositionOffset64.store(c.offset);
    EXPECT_EQ(ChannelPositionWithOffset(node_.get()), c.expected) << c.start << " + " << c.offset;
  }
}

TEST_F(NodePositions, TheClockNodeMovesTheOffsetItsOwnWay) {
  gPositionOffset64.store(-256);
  AdvancePositionOffset(node_.get(), 256);
  AdvancePositionOffset(node_.get(), 256);
  EXPECT_EQ(gPositionOffset64.load(), 256);
  node_->backward = 1;
  AdvancePositionOffset(node_.get(), 64);
  EXPECT_EQ(gPositionOffset64.load(), 192);
}

}  // namespace
