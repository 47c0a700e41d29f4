// The fader law every gain of the mixer and the engine goes through, its
// inverse, and the channel volume that stores both.
#include <gtest/gtest.h>

#include "model/fader_law.h"
#include "model/output_channel.h"

namespace {

// The law as the mixer states it: p x p x 2.03162 in single precision,
// truncated and capped at unity, positions 0 and 1 their own gain.
uint16_t LawAt(int32_t p) {
  if (p <= 1) return uint16_t(p);
  const float f = float(p) * float(p) * 2.03162f;
  return f >= 32768.0f ? uint16_t(32768) : uint16_t(f);
}

TEST(FaderLaw, EveryEntryFollowsTheLawAndRisesToUnity) {
  for (int32_t p = 0; p < 128; ++p) EXPECT_EQ(gFaderLawTable[size_t(p)], LawAt(p)) << p;
  for (int32_t p = 1; p < 128; ++p) EXPECT_GT(gFaderLawTable[size_t(p)], gFaderLawTable[size_t(p - 1)]) << p;
  EXPECT_EQ(gFaderLawTable[2], 8);
  EXPECT_EQ(gFaderLawTable[64], 8321);
  EXPECT_EQ(gFaderLawTable[127], 0x8000);
}

TEST(FaderLaw, GainGivesTheFirstPositionNotBelowIt) {
  const struct {
    uint16_t gain;
    int16_t position;
  } cases[] = {
      {0, 0},                           // silence is the bottom
      {1, 1},                           // the smallest gain
      {LawAt(64), 64},                  // equal to an entry: that entry
      {uint16_t(LawAt(64) + 1), 65},    // between entries: the next one up
      {uint16_t(LawAt(127) - 1), 127},  // just below unity
      {0x8000, 127},                    // unity
      {0x8001, 128},                    // above every entry
      {0xFFFF, 128},
  };
  for (const auto& c : cases) EXPECT_EQ(GainToFaderPosition(c.gain), c.position) << c.gain;
  // Every entry finds its own position back.
  for (int32_t p = 0; p < 128; ++p) EXPECT_EQ(GainToFaderPosition(LawAt(p)), p);
}

TEST(FaderLaw, ChannelVolumeKeepsTheValueAndTakesTheClampedGain) {
  const struct {
    int32_t volume;
    uint32_t gain;
  } cases[] = {{0, 0}, {1, 1}, {100, LawAt(100)}, {127, 0x8000}, {200, 0x8000}, {-3, 0}};
  for (const auto& c : cases) {
    OutputChannel channel{};
    SetChannelVolume(&channel, c.volume);
    EXPECT_EQ(channel.volume, c.volume);
    EXPECT_EQ(channel.gain, c.gain) << c.volume;
  }
}

}  // namespace
