// The QuickTime sound writer, read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media_writer.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace {

// Frames of a counting ramp, each channel its own, as 16-bit big-endian
// bytes, and the same as little-endian bytes (what ffmpeg's s16le gives).
struct Ramp {
  std::vector<uint8_t> bigEndian;
  std::string littleEndian;
};
Ramp MakeRamp(int32_t frames, int16_t channels) {
  Ramp ramp;
  for (int32_t frame = 0; frame < frames; ++frame) {
    for (int16_t channel = 0; channel < channels; ++channel) {
      const auto value = uint16_t(int16_t(frame * 7 - 30000 + channel * 1000));
      ramp.bigEndian.push_back(uint8_t(value >> 8));
      ramp.bigEndian.push_back(uint8_t(value));
      ramp.littleEndian.push_back(char(value));
      ramp.littleEndian.push_back(char(value >> 8));
    }
  }
  return ramp;
}

// Written in blocks of uneven size, the movie holds every frame once, in
// order, at the rate and channels given, as uncompressed big-endian sound.
TEST(QuickTimeSoundWriterTest, EveryFrameWrittenIsInTheMovieInOrder) {
  const std::string folder = MakeTestFolder("media-writer");
  for (const int16_t channels : {int16_t(1), int16_t(2)}) {
    SCOPED_TRACE(channels);
    const std::string path = folder + "/ramp" + std::to_string(channels) + ".mov";
    const int32_t frames = 9000;
    const Ramp ramp = MakeRamp(frames, channels);
    QuickTimeSoundWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 32000, channels), noErr);
    int32_t first = 0;
    for (const int32_t block : {1, 4095, 3, 4901}) {
      ASSERT_EQ(writer.Write(ramp.bigEndian.data() + size_t(first) * 2 * size_t(channels), block), noErr);
      first += block;
    }
    ASSERT_EQ(first, frames);
    ASSERT_EQ(writer.Finish(), noErr);
    EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                            path + "'").text,
              "pcm_s16be,32000," + std::to_string(channels) + "\n");
    EXPECT_TRUE(RunTool("ffmpeg -v error -i '" + path + "' -f s16le -").text == ramp.littleEndian);
  }
}

// A rate of 0 or a third channel is refused before any file is made; a
// file that takes no more bytes (the file-size limit) is a failure, never a
// finished movie.
TEST(QuickTimeSoundWriterTest, RefusalsAndFailedWritesAreStatuses) {
  const std::string folder = MakeTestFolder("media-writer-refusals");
  const std::string path = folder + "/refused.mov";
  QuickTimeSoundWriter writer;
  EXPECT_EQ(writer.Open(path.c_str(), 0, 2), kErrParam);
  EXPECT_EQ(writer.Open(path.c_str(), 44100, 3), kErrParam);
  EXPECT_EQ(writer.Write("\0\0", 1), kErrParam);
  EXPECT_EQ(writer.Finish(), kErrParam);
  EXPECT_EQ(RunTool("ls -A '" + folder + "'").text, "");

  const Ramp ramp = MakeRamp(44100, 2);
  const std::string cut = folder + "/cut.mov";
  ASSERT_EQ(writer.Open(cut.c_str(), 44100, 2), noErr);
  OSErr status = noErr;
  {
    const FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.Set());
    for (int32_t first = 0; first < 44100 && status == noErr; first += 4410) {
      status = writer.Write(ramp.bigEndian.data() + size_t(first) * 4, 4410);
    }
    if (status == noErr) status = writer.Finish();
  }
  EXPECT_EQ(status, kErrIo);
}

}  // namespace
