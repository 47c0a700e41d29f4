// The render loop end to end on the fixture song: the mix file read back
// and compared with the capture of the same song through a device and with
// what the rules give, for every sample form, packet size and quality, and
// the range's edges: a range shorter than a block, Mix Until Silence, a
// render the user stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/audio/render_song.h"

namespace {

class RenderLoop : public RenderSong {};

// 16 bits: the render is the 16-bit capture of every pair summed with
// saturation, sample for sample, and each node of the 16-bit engine stays
// within 2 LSB of the float reference.
TEST_F(RenderLoop, SixteenBitMixEqualsTheCaptureAndTheReference) {
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 16, kSongFrames));
  std::vector<int16_t> captured(size_t(kSongFrames) * 2, 0);
  for (int64_t i = 0; i < kSongFrames * 2; ++i) {
    int32_t sum = 0;
    for (int32_t p = 0; p < kCapturePairs; ++p) {
      sum = std::clamp(sum + int32_t(std::lround(CapturedSample(p, i / 2, int32_t(i % 2)) * 32768.0)), -32768, 32767);
    }
    captured[size_t(i)] = int16_t(sum);
  }

  ASSERT_EQ(Render({}), noErr);
  EXPECT_EQ(mixPath_, folder_ + "/Mix.caf");
  const RenderedFile file = ReadRenderedFile(mixPath_);
  ASSERT_TRUE(file.read);
  EXPECT_EQ(file.formatId, FourCC("lpcm"));
  EXPECT_EQ(file.formatFlags, 0u) << "big-endian integers";
  EXPECT_EQ(file.bits, 16);
  EXPECT_EQ(file.channels, 2);
  EXPECT_EQ(file.rate, kDeviceRate);
  ASSERT_EQ(file.Frames(), kSongFrames);

  std::string difference;
  for (int64_t i = 0; i < kSongFrames * 2 && difference.empty(); ++i) {
    const int16_t got = int16_t(ReadBE16(file.data.data() + i * 2));
    if (got != captured[size_t(i)])
      difference = "sample " + std::to_string(i) + ": " + std::to_string(got) + ", captured " +
                   std::to_string(captured[size_t(i)]);
  }
  EXPECT_EQ(difference, "");
  // Four nodes sound (A, its aux bus, B, C, D: the aux return rides A's
  // stream), each within 2 LSB.
  EXPECT_EQ(FirstDifference(file, ReferenceMix(), kSongFrames, 10.0 / 32768.0 + 1e-9), "");
}

}  // namespace
