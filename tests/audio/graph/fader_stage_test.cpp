// The fader stage's arithmetic, against the rules computed here: the pan
// law, the master scale, the fixed-point gains with their arithmetic shift,
// the fades and the level ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"
#include "midi/clock/tick_scheduler.h"

namespace {

TEST(PanGains, FollowThePanLaw) {
  // The law: up to the centre the right side falls linearly (rounded), above
  // it the left side over 63 steps, rounded to nearest.
  auto law = [](int32_t level, int32_t pan) {
    const double l = std::max(level, 0), p = std::min(std::max(pan, 0), 127);
    if (p <= 64) return StereoGains{int32_t(l), int32_t(std::floor((p * l + 32) / 64))};
    return StereoGains{int32_t(std::floor(l * (127 - p) / 63 + 0.5)), int32_t(l)};
  };
  const struct {
    int32_t level, pan, left, right;
  } stated[] = {
      {0x8000, 64, 0x8000, 0x8000}, {0x8000, 0, 0x8000, 0},   {0x8000, 127, 0, 0x8000},
      {0x8000, 96, 16124, 0x8000},  {-5, 30, 0, 0},           {0x8000, -7, 0x8000, 0},
      {0x8000, 200, 0, 0x8000},     {100, 65, 98, 100},       {0, 96, 0, 0},
  };
  for (const auto& c : stated) {
    const StereoGains g = PanGains(c.level, c.pan);
    EXPECT_EQ(g.left, c.left) << c.level << " " << c.pan;
    EXPECT_EQ(g.right, c.right) << c.level << " " << c.pan;
  }
  for (int32_t level : {1, 63, 1000, 0x4000, 0x7FFF, 0x8000}) {
    for (int32_t pan = 0; pan <= 127; ++pan) {
      const StereoGains want = law(level, pan), got = PanGains(level, pan);
      ASSERT_EQ(got.left, want.left) << level << " " << pan;
      ASSERT_EQ(got.right, want.right) << level << " " << pan;
    }
  }
}

TEST(ApplyMasterScale, ScalesByTheMasterVolume) {
  const struct {
    int32_t scale, level, result;
  } cases[] = {
      {2048, 0x8000, 0x4000}, {0, 0x8000, 0},           {4096, 0x8000, 0x8000}, {5000, 0x8000, 0x8000},
      {1, 0x8000, 8},         {4095, 0x8000, 0x7FF8},   {2048, -3, -1},         {1039, 12345, 12345 * 1039 / 4096},
  };
  for (const auto& c : cases) {
    gMasterVolumeScale.store(c.scale);
    EXPECT_EQ(ApplyMasterScale(c.level), c.result) << c.scale << " " << c.level;
  }
  gMasterVolumeScale.store(4096);
}

// The master's scale reaches tracks, outputs and the master bus; an aux bus's fader takes
// its level alone (what reaches it carries the scale already); the pan law
// applies to every node.
TEST(SetNodeFaderGains, OnlyTheAuxBussesLeaveOutTheMasterScale) {
  const struct {
    const char* kind;
    uint8_t busNumberPlus1, outputNumberPlus1, master;
    int32_t level, pan;
    bool scaled;
  } cases[] = {
      {"track", 0, 0, 0, 0x8000, 64, true},  {"track panned", 0, 0, 0, 20000, 100, true},
      {"output", 0, 3, 0, 0x6000, 20, true}, {"aux bus", 2, 0, 0, 0x8000, 64, false},
      {"aux bus panned", 1, 0, 0, 20000, 100, false}, {"master bus", 3, 0, 1, 0x7000, 64, true},
  };
  for (int32_t scale : {4096, 2048, 1000}) {
    gMasterVolumeScale.store(scale);
    for (const auto& c : cases) {
      const auto node = std::make_unique<AudioChannelNode>();
      node->busNumberPlus1 = c.busNumberPlus1;
      node->outputNumberPlus1 = c.outputNumberPlus1;
      node->master = c.master;
      node->level = c.level;
      node->pan = int16_t(c.pan);
      const int32_t level = c.scaled && scale < 4096 ? int32_t(int64_t(c.level) * scale / 4096) : c.level;
      const StereoGains want = PanGains(level, c.pan);
      SetNodeFaderGains(node.get());
      EXPECT_EQ(node->leftGain, want.left) << c.kind << " at " << scale;
      EXPECT_EQ(node->rightGain, want.right) << c.kind << " at " << scale;
    }
  }
  gMasterVolumeScale.store(4096);
}

TEST(FaderSegment16, UnityCopiesAndOtherGainsShiftArithmetically) {
  const std::vector<int16_t> mono = {-3, 3, 0, 32767, -32768};
  struct Case {
    int32_t gl, gr;
  } const cases[] = {{0x8000, 0x8000}, {0x8000, 0x4000}, {0x1000, 0x7FFF}, {0, 0x2000}, {0x9000, 0x9000}};
  for (const Case& c : cases) {
    std::vector<int16_t> out(2 * mono.size(), 99);
    FaderSegment(mono.data(), out.data(), int32_t(mono.size()), 1, c.gl, c.gr);
    const bool copy = c.gl == c.gr && c.gl > 0x7FFF;
    for (size_t f = 0; f < mono.size(); ++f) {
      const int32_t s = mono[f];
      EXPECT_EQ(out[2 * f], copy ? s : int16_t((c.gl * s) >> 15)) << c.gl << " frame " << f;
      EXPECT_EQ(out[2 * f + 1], copy ? s : int16_t((c.gr * s) >> 15)) << c.gr << " frame " << f;
    }
  }
  // The stated case: the right side halved, -3 becomes -2 and 3 becomes 1.
  std::vector<int16_t> stereo = {-3, -3, 3, 3};
  FaderSegment(stereo.data(), stereo.data(), 2, 2, 0x8000, 0x4000);
  EXPECT_EQ(stereo, (std::vector<int16_t>{-3, -2, 3, 1}));
  // A mono source at the start of its own output is read before it is overwritten.
  std::vector<int16_t> inPlace = {10, 20, 30, 0, 0, 0};
  FaderSegment(inPlace.data(), inPlace.data(), 3, 1, 0x8000, 0x8000);
  EXPECT_EQ(inPlace, (std::vector<int16_t>{10, 10, 20, 20, 30, 30}));
}

// The 16-bit stage in every layout it meets (stereo in place or apart,
// mono apart or at the start of its own output), over an odd number of
// frames long enough for loops that take several frames at a time, with
// the full-scale samples among them: unity on both sides copies, a gain
// above unity on both sides copies too, every other gain shifts.
TEST(FaderSegment16, EveryLayoutAndGainGivesEveryFrame) {
  constexpr int32_t kFrames = 37;
  struct Gains {
    int32_t left, right;
  } const gains[] = {{0x8000, 0x8000}, {0x9000, 0x9000}, {0x8000, 0x4000}, {0x1000, 0x7FFF}, {0, 0x8000}};
  for (const Gains& g : gains) {
    for (const int32_t channels : {1, 2}) {
      for (const bool inPlace : {false, true}) {
        std::vector<int16_t> source(size_t(kFrames) * size_t(channels));
        for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t(int32_t(i * 1777 % 65536) - 32768);
        source[0] = 32767;
        source[source.size() - 1] = -32768;
        const bool copy = g.left == g.right && g.left >= 0x8000;
        std::vector<int16_t> expected(size_t(kFrames) * 2);
        for (int32_t f = 0; f < kFrames; ++f) {
          const int32_t l = source[size_t(channels == 2 ? 2 * f : f)];
          const int32_t r = source[size_t(channels == 2 ? 2 * f + 1 : f)];
          expected[size_t(2 * f)] = copy ? int16_t(l) : int16_t((g.left * l) >> 15);
          expected[size_t(2 * f + 1)] = copy ? int16_t(r) : int16_t((g.right * r) >> 15);
        }
        std::vector<int16_t> out(size_t(kFrames) * 2, 99);
        if (inPlace) std::copy(source.begin(), source.end(), out.begin());
        FaderSegment(inPlace ? out.data() : source.data(), out.data(), kFrames, channels, g.left, g.right);
        EXPECT_EQ(out, expected) << "gains " << g.left << "/" << g.right << ", " << channels
                                 << " channels, in place " << inPlace;
      }
    }
  }
}

TEST(FaderSegmentFloat, GainsOfOneCopy) {
  const std::vector<float> stereo = {0.5f, -0.5f, 0.25f, 1.0f};
  std::vector<float> out(4, 9.0f);
  FaderSegment(stereo.data(), out.data(), 2, 2, 1.0f, 1.0f);
  EXPECT_EQ(out, stereo);
  FaderSegment(stereo.data(), out.data(), 2, 2, 0.5f, 2.0f);
  EXPECT_EQ(out, (std::vector<float>{0.25f, -1.0f, 0.125f, 2.0f}));
  std::vector<float> mono = {0.5f, -1.0f, 0.0f, 0.0f};
  FaderSegment(mono.data(), mono.data(), 2, 1, 1.0f, 0.5f);
  EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.25f, -1.0f, -0.5f}));
}

// Blocks long enough for the loops that take several frames at a time, of
// an odd length so that a remainder is left, in each layout the stage
// meets: stereo in place or apart, mono apart or at the start of its own
// output.
TEST(FaderSegmentFloat, EveryLayoutScalesEveryFrame) {
  constexpr int32_t kFrames = 37;
  constexpr float kLeft = 0.75f, kRight = -0.5f;
  for (const int32_t channels : {1, 2}) {
    for (const bool inPlace : {false, true}) {
      std::vector<float> source(size_t(kFrames) * size_t(channels));
      for (size_t i = 0; i < source.size(); ++i) source[i] = float(i + 1) / 64.0f;
      std::vector<float> expected(size_t(kFrames) * 2);
      for (int32_t f = 0; f < kFrames; ++f) {
        expected[size_t(2 * f)] = source[size_t(channels == 2 ? 2 * f : f)] * kLeft;
        expected[size_t(2 * f + 1)] = source[size_t(channels == 2 ? 2 * f + 1 : f)] * kRight;
      }
      std::vector<float> out(size_t(kFrames) * 2, 9.0f);
      if (inPlace) std::copy(source.begin(), source.end(), out.begin());
      FaderSegment(inPlace ? out.data() : source.data(), out.data(), kFrames, channels, kLeft, kRight);
      EXPECT_EQ(out, expected) << channels << " channels, in place " << inPlace;
    }
  }
}

TEST(FadeStates, EachBlockMovesToTheNextState) {
  const struct {
    uint8_t state, next;
    bool runs;
  } cases[] = {
      {kFadeNone, kFadeNone, true},          {kFadeOutToSilence, kFadeSilent1, true},
      {kFadeOutToEnd, kFadeEnded, true},     {kFadeSilent1, kFadeSilent2, false},
      {kFadeSilent2, kFadeCut, false},       {kFadeCut, kFadeEnded, false},
      {kFadeEnded, kFadeEnded, false},       {kFadeIn1, kFadeSteady, true},
      {kFadeIn2, kFadeSteady, true},         {kFadeSteady, kFadeSteady, true},
      {kFadeLevelRamp, kFadeNone, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextFadeState(c.state), c.next) << int(c.state);
    EXPECT_EQ(FadeStageRuns(c.state), c.runs) << int(c.state);
  }
}

TEST(Fades, OutAndInOverOneBlock) {
  constexpr int32_t n = 5;
  for (uint8_t state : {kFadeOutToSilence, kFadeOutToEnd, kFadeIn1, kFadeIn2, kFadeSteady}) {
    std::vector<int16_t> block(2 * n, -1000);
    std::vector<float> fblock(2 * n, 1.0f);
    FadeBlock(block.data(), n, state);
    FadeBlock(fblock.data(), n, state);
    const bool out = state == kFadeOutToSilence || state == kFadeOutToEnd;
    const bool in = state == kFadeIn1 || state == kFadeIn2;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t want = out ? -1000 * (n - 1 - k) / n : in ? -1000 * k / n : -1000;
      EXPECT_EQ(block[size_t(2 * k)], want) << int(state) << " frame " << k;
      EXPECT_EQ(block[size_t(2 * k + 1)], want);
    }
    for (int32_t k = 0; k < 2 * n; ++k) {
      const float want = out ? float(2 * n - 1 - k) / float(2 * n) : in ? float(k) / float(2 * n) : 1.0f;
      EXPECT_FLOAT_EQ(fblock[size_t(k)], want) << int(state) << " sample " << k;
    }
  }
}

TEST(LevelRamp, MovesFromTheRampFromGainToTheCurrentOne) {
  std::vector<float> block(8, 1.0f);
  LevelRampFloat(block.data(), 4, 0x4000, 0x8000, 0x8000, 0x8000);
  EXPECT_EQ(block, (std::vector<float>{0.5f, 1.0f, 0.625f, 1.0f, 0.75f, 1.0f, 0.875f, 1.0f}));
  // A current gain of 0 ramps against unity.
  std::vector<float> down(4, 1.0f);
  LevelRampFloat(down.data(), 2, 0x2000, 0x2000, 0, 0x4000);
  EXPECT_FLOAT_EQ(down[0], 0.25f);
  EXPECT_FLOAT_EQ(down[2], 0.25f + 0.75f / 2);
  EXPECT_FLOAT_EQ(down[1], 0.5f);
  EXPECT_FLOAT_EQ(down[3], 0.5f + 0.5f / 2);
}

}  // namespace

namespace {

TEST(SumFloatStereo, CopiesOrAddsWithPeaksAndTheClipRule) {
  const struct {
    float source, before;
    bool copy;
    float result;
    bool clips;
  } cases[] = {
      {0.5f, 9.0f, true, 0.5f, false},    {1.0f, 0.0f, true, 1.0f, false},   // a copied 1.0 is not a clip
      {-1.0f, 0.0f, true, -1.0f, false},  {1.25f, 0.0f, true, 1.25f, true},
      {0.5f, 0.25f, false, 0.75f, false}, {0.5f, 0.5f, false, 1.0f, true},   // a sum reaching 1.0 is
      {-0.5f, -0.5f, false, -1.0f, false}, {-0.5f, -0.75f, false, -1.25f, true},
  };
  for (const auto& c : cases) {
    // The case on the left, a quiet sample on the right.
    const float source[2] = {c.source, -0.125f};
    float destination[2] = {c.before, c.copy ? 7.0f : 0.0f};
    bool clipped = false;
    const StereoPeaks<float> peaks = SumStereo(source, destination, &clipped, 1, c.copy);
    EXPECT_EQ(destination[0], c.result) << c.source << " " << c.before;
    EXPECT_EQ(destination[1], -0.125f);
    EXPECT_EQ(clipped, c.clips) << c.source << " " << c.before << (c.copy ? " copied" : " summed");
    EXPECT_EQ(peaks.left, std::fabs(c.source));
    EXPECT_EQ(peaks.right, 0.125f);
  }
  // A clip once set stays set.
  const float quiet[2] = {0.0f, 0.0f};
  float destination[2] = {0.0f, 0.0f};
  bool clipped = true;
  SumStereo(quiet, destination, &clipped, 1, true);
  EXPECT_TRUE(clipped);
}

// The 16-bit master copies or adds with saturation; its clip byte is
// raised by a sum that saturated, never by a copy, and its peaks are the
// largest magnitudes of the node's block.
TEST(SumStereo, SixteenBitSumsSaturateAndSayThatTheyClipped) {
  const struct {
    int16_t source, before;
    bool copy;
    bool clips;
  } cases[] = {
      {-32768, 99, true, false},   {32767, 0, true, false},   {1000, -3000, false, false},
      {20000, 20000, false, true}, {-20000, -20000, false, true}, {-32768, 32767, false, false},
  };
  for (const auto& c : cases) {
    const int16_t source[2] = {c.source, -7};
    int16_t destination[2] = {c.before, 5};
    bool clipped = false;
    const StereoPeaks<int16_t> peaks = SumStereo(source, destination, &clipped, 1, c.copy);
    const int32_t sum = c.copy ? c.source : std::clamp(int32_t(c.before) + c.source, -32768, 32767);
    EXPECT_EQ(destination[0], sum) << c.source << " " << c.before;
    EXPECT_EQ(destination[1], c.copy ? -7 : -2);
    EXPECT_EQ(clipped, c.clips) << c.source << " " << c.before;
    EXPECT_EQ(peaks.left, std::abs(int32_t(c.source)));
    EXPECT_EQ(peaks.right, 7);
  }
}

}  // namespace
