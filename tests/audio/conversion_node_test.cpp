// A conversion to another rate runs the source through the engine's
// conversion node: sines written at one rate come out as the same sines at
// the other, every frame where the formula puts it, for the source's whole
// length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "audio/conversion_node.h"
#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/test_env.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLeftHertz = 440.0, kRightHertz = 660.0;
constexpr double kAmplitude = 0.5;

double Tone(int channel, double seconds) {
  return channel == 0 ? kAmplitude * std::sin(2 * kPi * kLeftHertz * seconds)
                      : -kAmplitude * std::sin(2 * kPi * kRightHertz * seconds);
}

// A full-scale sample of `bytes` bytes (4 with `isFloat`: a float).
void PutSample(uint8_t* at, int bytes, bool isFloat, double value) {
  if (isFloat) {
    const float f = float(value);
    std::memcpy(at, &f, 4);
    return;
  }
  const int64_t top = int64_t(1) << (8 * bytes - 1);
  const int64_t v = std::llround(value * double(top - 1));
  for (int b = 0; b < bytes; ++b) at[b] = uint8_t(uint64_t(v) >> (8 * b));
}

double GetSample(const uint8_t* at, int bytes, bool isFloat) {
  if (isFloat) {
    float f = 0;
    std::memcpy(&f, at, 4);
    return f;
  }
  uint64_t word = 0;
  for (int b = 0; b < bytes; ++b) word |= uint64_t(at[b]) << (8 * b);
  const int shift = 64 - 8 * bytes;
  return double(int64_t(word << shift) >> shift) / double((int64_t(1) << (8 * bytes - 1)) - 1);
}

class ConversionNode : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gAudioEngine;
    gAudioEngine.SetupConversionNode = SetupConversionNode;
    gAudioEngine.ConvertNodeHalf = ConvertNodeHalf;
    folder_ = MakeTestFolder("conversion_node");
  }
  void TearDown() override { gAudioEngine = saved_; }

  AudioEngineHooks saved_{};
  std::string folder_;
};

TEST_F(ConversionNode, AnotherRateGivesTheSameSoundAtThatRateForTheWholeLength) {
  struct Case {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    bool isFloat;
    uint32_t rate;
    int32_t toRate;
  };
  const Case cases[] = {
      {"mono16_up.wav", 1, 16, false, 22050, 44100},
      {"stereo24_down.wav", 2, 24, false, 48000, 44100},
      {"stereo_float_up.wav", 2, 32, true, 44100, 48000},
  };
  constexpr uint32_t kFrames = 5001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bytes = c.bits / 8;
    std::string file = WaveBytes(kFrames, c.channels, c.rate, c.bits, c.isFloat ? 3 : 1);
    auto* data = reinterpret_cast<uint8_t*>(file.data()) + 44;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      for (int channel = 0; channel < c.channels; ++channel)
        PutSample(data + (size_t(frame) * c.channels + size_t(channel)) * size_t(bytes), bytes, c.isFloat,
                  Tone(channel, double(frame) / c.rate));
    }
    const std::string in = folder_ + "/" + c.name;
    const std::string out = folder_ + "/out.wav";
    WriteFileBytes(in, file);
    const FileSpec source = SpecOfPath(in);
    FileSpec destination = SpecOfPath(out);
    ExportSettings settings = {};
    settings.fileType = kFileTypeWave;
    settings.sampleRate = c.toRate;
    ASSERT_EQ(ConvertAudioFile(&source, &destination, kFileTypeWave, kConvertingAudioMessage, &settings), noErr);

    const std::string made = ReadFileBytes(out);
    ASSERT_GE(made.size(), 44u);
    EXPECT_EQ(LoadField<uint32_t>(reinterpret_cast<const uint8_t*>(made.data()), 24), uint32_t(c.toRate));
    const size_t at = made.find("data");
    ASSERT_NE(at, std::string::npos);
    const auto* got = reinterpret_cast<const uint8_t*>(made.data()) + at + 8;
    const size_t frameBytes = size_t(c.channels) * size_t(bytes);
    const int64_t frames = int64_t((made.size() - at - 8) / frameBytes);
    // The source's length at the new rate, to the frame.
    EXPECT_EQ(frames, int64_t(std::ceil(double(kFrames) * c.toRate / c.rate)));
    // Straight lines between the source's frames stay within a few
    // thousandths of the sine; a frame early or late is off by far more.
    const double slope = 2 * kPi * kRightHertz / c.rate;
    const double tolerance = kAmplitude * slope * slope / 8 + 2.0 / 32768;
    // The last output frame may lie past the last source frame.
    for (int64_t frame = 0; frame + 1 < frames; ++frame) {
      for (int channel = 0; channel < c.channels; ++channel) {
        const double expected = Tone(channel, double(frame) / c.toRate);
        const double value = GetSample(got + size_t(frame) * frameBytes + size_t(channel) * size_t(bytes), bytes,
                                       c.isFloat);
        ASSERT_NEAR(value, expected, tolerance) << "frame " << frame << " channel " << channel;
      }
    }
  }
}

TEST_F(ConversionNode, TheNodeStreamsAtLeastTheRecordsChannelsAndIsLentOutsideTheRun) {
  SoundDescription mono{};
  mono.code = FourCC("sowt");
  mono.channels = 1;
  mono.bits = 16;
  mono.rateFixed = 22050u << 16;
  ConversionRecord record{44100, &mono, 32, 2};
  const int32_t counted = gTrackNodeCount;
  AudioChannelNode* node = nullptr;
  ASSERT_EQ(SetupConversionNode(&record, &node, kConversionNodeCreate), noErr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->channels, 2);
  EXPECT_EQ(node->sampleRate, 22050.0f);
  EXPECT_EQ(gTrackNodeCount, counted) << "not counted among the run's nodes";
  // Released, the slot keeps its value.
  AudioChannelNode* const lent = node;
  EXPECT_EQ(SetupConversionNode(&record, &node, kConversionNodeRelease), noErr);
  EXPECT_EQ(node, lent);
  EXPECT_EQ(node->channelData, nullptr);

  // An engine sample size of 0 is the reader's -50; any other mode -108.
  record.engineSampleSize = 0;
  EXPECT_EQ(SetupConversionNode(&record, &node, kConversionNodeCreate), kErrParam);
  EXPECT_EQ(SetupConversionNode(&record, &node, kConversionNodeRelease), noErr);
  EXPECT_EQ(SetupConversionNode(&record, &node, 2), kErrMemFull);
}

}  // namespace
