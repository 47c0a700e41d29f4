// Block counts and the engine's cached tick positions, against the rules:
// 120 BPM at 384 clocks per quarter puts tick t at (t - 1) / 768 seconds
// (the cases avoid exact half frames, which the tempo map's subframes blur).
#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_time.h"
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

}  // namespace
