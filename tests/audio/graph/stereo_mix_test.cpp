// The mixing primitives: the first contributor writes and later ones add,
// mono feeds both sides, gains are 0x8000 = unity with an arithmetic shift,
// sums saturate, a skipped bus takes nothing, and a mix with both gains 0
// leaves what earlier contributors wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/graph/stereo_mix.h"

namespace {

// Runs the mixers on blocks of a few frames and compares the destination buffers with expected
// ones. The 16-bit table test takes its expectation from Expected16, which works in 64 bits and
// narrows through Sat16, so an overflow shows as a clamp and not a wrap; the float table applies
// its formula inline, and the rest use literal results. The hasData byte carries state between
// calls: at 0 a mix overwrites, at 1 it adds, and a mix that writes leaves it at 1, so calls
// sharing one byte act as successive contributors.
int16_t Sat16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// The 16-bit rule, per sample: unity copies or adds, other gains take
// (s x g) >> 15 first.
std::vector<int16_t> Expected16(const std::vector<int16_t>& before, bool filled, const std::vector<int16_t>& source,
                                int32_t channels, int32_t gl, int32_t gr) {
  const size_t frames = source.size() / size_t(channels);
  std::vector<int16_t> out(before);
  for (size_t f = 0; f < frames; ++f) {
    for (int side = 0; side < 2; ++side) {
      const int64_t s = channels == 2 ? source[2 * f + size_t(side)] : source[f];
      const int32_t g = side == 0 ? gl : gr;
      // The shortcut needs both gains at unity, but a single unity gain gives the same sample
      // through the shift, since (s x 0x8000) >> 15 is s. For the panned mono case, 20000 x 16124
      // = 322480000, which shifts down to 9841.
      const int64_t v = (gl == 0x8000 && gr == 0x8000) ? s : (s * g) >> 15;
      // The clamp comes after the gain and the addition: 5000 already there plus 30000 at unity is
      // 35000, stored as 32767. A first write ignores the old sample altogether.
      out[2 * f + size_t(side)] = filled ? Sat16(before[2 * f + size_t(side)] + v) : Sat16(v);
    }
  }
  return out;
}

TEST(MixStereoInt16, FirstWriterCopiesAndLaterOnesAddWithSaturation) {
  const std::vector<int16_t> stereo = {1000, -1000, 30000, -30000, -3, 3, 32767, -32768};
  const std::vector<int16_t> mono = {-3, 3, 20000, -20000};
  const std::vector<int16_t> garbage(8, 1234);  // an empty destination holds anything
  const std::vector<int16_t> earlier = {10, -10, 5000, -5000, 0, 0, 1, -1};
  struct Case {
    const char* name;
    const std::vector<int16_t>* source;
    int32_t channels, gl, gr;
  } const cases[] = {
      {"stereo unity", &stereo, 2, 0x8000, 0x8000},
      {"stereo half right", &stereo, 2, 0x8000, 0x4000},
      {"stereo quiet", &stereo, 2, 0x1234, 0x0F00},
      {"mono unity", &mono, 1, 0x8000, 0x8000},
      {"mono left only", &mono, 1, 0x8000, 0},
      {"mono panned", &mono, 1, 16124, 0x8000},
  };
  for (const Case& c : cases) {
    const int32_t frames = int32_t(c.source->size()) / c.channels;
    for (bool filled : {false, true}) {
      std::vector<int16_t> dest = filled ? earlier : garbage;
      uint8_t hasData = filled ? 1 : 0;
      MixStereo(c.source->data(), dest.data(), frames, &hasData, c.gl, c.gr, c.channels, nullptr);
      EXPECT_EQ(hasData, 1) << c.name;
      EXPECT_EQ(dest, Expected16(filled ? earlier : garbage, filled, *c.source, c.channels, c.gl, c.gr))
          << c.name << (filled ? " into a filled destination" : " into an empty one");
    }
  }
}

TEST(MixStereoInt16, AnIdenticalSecondAddDoublesAndClamps) {
  const std::vector<int16_t> block = {100, -100, 20000, -20000};
  std::vector<int16_t> dest(4, 0);
  uint8_t hasData = 0;
  MixStereo(block.data(), dest.data(), 2, &hasData, 0x8000, 0x8000, 2, nullptr);
  EXPECT_EQ(dest, block);
  // hasData is 1 from the first call, so this one adds: 20000 + 20000 = 40000 clamps to 32767, and
  // -40000 to -32768.
  MixStereo(block.data(), dest.data(), 2, &hasData, 0x8000, 0x8000, 2, nullptr);
  EXPECT_EQ(dest, (std::vector<int16_t>{200, -200, 32767, -32768}));
}

TEST(MixStereoInt16Gain, ArithmeticShiftRoundsTowardsMinusInfinity) {
  const std::vector<int16_t> source = {-3, -3, 3, 3};
  std::vector<int16_t> dest(4, 77);
  uint8_t hasData = 0;
  MixStereo(source.data(), dest.data(), 2, &hasData, 0x8000, 0x4000, 2, nullptr);
  // -3 x 0x4000 >> 15 is -1.5 rounded down to -2, where a division would truncate to -1; 3 gives
  // 1.5 and so 1. The left side at unity is exact.
  EXPECT_EQ(dest, (std::vector<int16_t>{-3, -2, 3, 1}));
}

TEST(MixStereoFloat, FirstWriterCopiesAndLaterOnesAdd) {
  const std::vector<float> stereo = {0.5f, -0.25f, 1.5f, -2.0f, 0.0f, 0.125f};
  const std::vector<float> mono = {0.5f, -0.75f, 0.25f};
  const std::vector<float> earlier = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  struct Case {
    const char* name;
    const std::vector<float>* source;
    int32_t channels;
    float gl, gr;
  } const cases[] = {
      {"stereo unity", &stereo, 2, 1.0f, 1.0f},
      {"stereo gains", &stereo, 2, 0.5f, 0.75f},
      {"mono unity", &mono, 1, 1.0f, 1.0f},
      {"mono left only", &mono, 1, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const int32_t frames = int32_t(c.source->size()) / c.channels;
    for (bool filled : {false, true}) {
      // The 99 fill would show in the result if a first write added to the destination.
      std::vector<float> dest = filled ? earlier : std::vector<float>(6, 99.0f);
      uint8_t hasData = filled ? 1 : 0;
      MixStereo(c.source->data(), dest.data(), frames, &hasData, c.gl, c.gr, c.channels, nullptr);
      EXPECT_EQ(hasData, 1);
      for (int32_t f = 0; f < frames; ++f) {
        for (int side = 0; side < 2; ++side) {
          const float s = c.channels == 2 ? (*c.source)[size_t(2 * f + side)] : (*c.source)[size_t(f)];
          const float v = s * (side == 0 ? c.gl : c.gr);
          // Float sums are not clamped: 0.3 + 1.5 stays 1.8, and a first write of -2.0 at unity
          // stays -2.0.
          const float want = filled ? earlier[size_t(2 * f + side)] + v : v;
          EXPECT_FLOAT_EQ(dest[size_t(2 * f + side)], want) << c.name << " frame " << f << " side " << side;
        }
      }
    }
  }
}

TEST(MixStereoFloat, AMonoSourceAtTheStartOfItsOwnDestinationIsReadFirst) {
  // Three mono samples sit in the first half of a six-sample stereo destination. A front-to-back
  // pass that read as it wrote would store frame 0 over the 2.0 in slot 1 before reading it, so
  // each sample has to be read before a write reaches its slot.
  std::vector<float> buffer = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
  uint8_t hasData = 0;
  MixStereo(buffer.data(), buffer.data(), 3, &hasData, 1.0f, 0.5f, 1, nullptr);
  EXPECT_EQ(buffer, (std::vector<float>{1.0f, 0.5f, 2.0f, 1.0f, 3.0f, 1.5f}));
}

TEST(MixIntoDestination, ChoosesTheFormatByTheDestinationBits) {
  const std::vector<float> f = {0.5f, -0.5f};
  std::vector<float> fdest(2, 0.0f);
  uint8_t fHas = 0;
  // The integer gains scale to float for a 32-bit destination: 0x4000 / 0x8000 = 0.5, so the left
  // 0.5 becomes 0.25, while the right keeps -0.5 at unity.
  MixIntoDestination(f.data(), fdest.data(), 1, &fHas, 0x4000, 0x8000, 32);
  EXPECT_EQ(fdest, (std::vector<float>{0.25f, -0.5f}));
  const std::vector<int16_t> i = {-3, 3};
  std::vector<int16_t> idest(2, 0);
  uint8_t iHas = 0;
  MixIntoDestination(i.data(), idest.data(), 1, &iHas, 0x8000, 0x4000, 16);
  EXPECT_EQ(idest, (std::vector<int16_t>{-3, 1}));
}

// Another node already wrote this block; a silent contributor must not
// take its signal away.
TEST(MixIntoDestination, BothGainsZeroLeaveTheDestinationUntouched) {
  for (int32_t bits : {16, 24, 32}) {
    std::vector<uint8_t> before(32, 0x5A);
    std::vector<uint8_t> dest(before);
    const std::vector<uint8_t> source(32, 0x11);
    for (uint8_t has : {0, 1}) {
      uint8_t hasData = has;
      MixIntoDestination(source.data(), dest.data(), 2, &hasData, 0, 0, bits);
      // With hasData 0 the flag has to stay 0 as well, so that the next contributor overwrites the
      // stale bytes and does not add to them.
      EXPECT_EQ(hasData, has) << bits;
      EXPECT_EQ(dest, before) << bits;
    }
  }
}

TEST(BusMixing, ASkippedBusTakesNothingWhateverTheGains) {
  NodeMixGuard bus;
  bus.skip.store(1);
  const std::vector<int16_t> i = {5, 6};
  std::vector<int16_t> idest = {1, 2};
  const std::vector<float> f = {0.5f, 0.5f};
  std::vector<float> fdest = {1.0f, 2.0f};
  for (int32_t g : {0x8000, 0x4000}) {
    uint8_t hasData = 1;
    MixStereo(i.data(), idest.data(), 1, &hasData, g, g, 2, &bus);
    MixStereo(f.data(), fdest.data(), 1, &hasData, 1.0f, 0.5f, 2, &bus);
  }
  EXPECT_EQ(idest, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(fdest, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(bus.spin.load(), 0);
  bus.skip.store(0);
  uint8_t hasData = 1;
  MixStereo(i.data(), idest.data(), 1, &hasData, 0x8000, 0x8000, 2, &bus);
  // Clearing skip is enough to bring the mix back: 1 + 5 = 6 and 2 + 6 = 8.
  EXPECT_EQ(idest, (std::vector<int16_t>{6, 8}));
  EXPECT_EQ(bus.spin.load(), 0);  // released after the mix
}

}  // namespace
