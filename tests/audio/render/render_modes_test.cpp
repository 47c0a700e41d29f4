// The render mode of a node's rack over its inputs, computed here from the
// rule, the modes the engine refuses, and mode 0's conversion with its
// clip flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "audio/render/render_modes.h"
#include "platform/status.h"

namespace {

TEST(RenderModes, FollowTheRuleOverEveryInput) {
  // The stated rule, step by step.
  auto rule = [](const RenderModeInputs& in) {
    int32_t t = in.chainOutputs + 2 * std::max(in.ownChannels, 1) - 3;
    if (in.sampleBits > 16) {
      if (in.engineMode == 3 && !in.floatSource) {
        t += in.sampleBits > 24 ? 12 : 18;
      } else {
        t += 6;
        if (in.bus && in.chainOutputs == 1 && t == 6) t = 7;
        else if (in.bus && in.chainOutputs == 1 && t == 8) t = 11;
      }
    }
    const bool grouping = in.engineMode == 0 || in.engineMode == 5 || in.engineMode == 7 || in.engineMode == 8;
    if (grouping) {
      if (!in.bus && in.groupedOutputs) t += 24;
    } else if (t > 0 && (t % 6 == 1 || t % 6 == 2)) {
      t += 3;
    }
    return t;
  };
  for (int32_t o = 0; o <= 2; ++o)
    for (int32_t s = 0; s <= 2; ++s)
      for (int32_t bits : {8, 16, 20, 24, 32})
        for (int32_t kind : {0, 1, 3, 5, 7, 8, 24})
          for (int32_t flags = 0; flags < 8; ++flags) {
            const RenderModeInputs in{o, s, bits, kind, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
            ASSERT_EQ(ComputeRenderMode(in), rule(in)) << o << " " << s << " " << bits << " " << kind << " " << flags;
          }
  // A few stated outcomes: 16-bit stereo track, float stereo track, a float
  // bus fed by one chain output, 24-bit packed on an integer device.
  EXPECT_EQ(ComputeRenderMode({2, 1, 16, 0, false, false, false}), 1);
  EXPECT_EQ(ComputeRenderMode({2, 2, 32, 0, false, true, false}), 9);
  EXPECT_EQ(ComputeRenderMode({1, 1, 32, 0, true, true, false}), 7);
  EXPECT_EQ(ComputeRenderMode({1, 2, 32, 0, true, true, false}), 11);
  EXPECT_EQ(ComputeRenderMode({1, 1, 24, 3, false, false, false}), 18);
  EXPECT_EQ(ComputeRenderMode({1, 1, 16, 1, false, false, false}), 0);
  EXPECT_EQ(ComputeRenderMode({2, 1, 16, 1, false, false, false}), 4);  // 1 widened by 3 off the grouping kinds
}

TEST(RenderModes, UnsupportedModesAreRefused) {
  const int32_t rendered[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 21, 22, 23, 25, 27, 30, 31, 32, 33};
  for (int32_t mode = -3; mode < 60; ++mode) {
    const bool ok = std::find(std::begin(rendered), std::end(rendered), mode) != std::end(rendered);
    EXPECT_EQ(CheckRenderMode(mode), ok ? noErr : kErrUnimplemented) << mode;
  }
  EXPECT_EQ(CheckRenderMode(12), kErrUnimplemented);
  // A mono node with one chain output on a 32-bit integer device lands on
  // 12, which no conversion renders.
  EXPECT_EQ(ComputeRenderMode({1, 1, 32, 3, false, false, false}), 12);
  EXPECT_EQ(CheckRenderMode(ComputeRenderMode({1, 1, 32, 3, false, false, false})), kErrUnimplemented);
}

TEST(RenderModes, ModeZeroClampsAndReportsTheClip) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float chain;
    int16_t own;
    float wet;
    int32_t dry;
    int16_t out;
    bool clips;
  } const cases[] = {
      {100.7f, 256, 1.0f, 256, int16_t(100 + 256), false},     // the product truncated
      {-100.7f, -3, 1.0f, 128, int16_t(-100 + (-3 * 128 >> 8)), false},  // -1.5 shifts down to -2
      {1000.0f, 0, 32.0f, 256, 32000, false},
      {30000.0f, 10000, 1.0f, 256, 32767, true},
      {-30000.0f, -10000, 1.0f, 256, -32768, true},
      {0.5f, 32767, 0.0f, 512, 32767, true},  // dry gain above unity
      {nan, 5, 1.0f, 256, 5, false},          // a plug-in's NaN is silence
      {inf, 0, 1.0f, 256, 32767, true},
  };
  for (const Case& c : cases) {
    int16_t out = 0;
    EXPECT_EQ(ConvertChainMono16(&c.chain, &c.own, &out, 1, c.wet, c.dry), c.clips) << c.chain;
    EXPECT_EQ(out, c.out) << c.chain << " " << c.own;
  }
  // The flag covers the whole block: one clamped sample among clean ones.
  const std::vector<float> chain = {1.0f, 40000.0f, 2.0f};
  const std::vector<int16_t> own = {0, 0, 0};
  std::vector<int16_t> out(3);
  EXPECT_TRUE(ConvertChainMono16(chain.data(), own.data(), out.data(), 3, 1.0f, 256));
  EXPECT_EQ(out, (std::vector<int16_t>{1, 32767, 2}));
}

}  // namespace
