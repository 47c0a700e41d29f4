// A sample's value set by hand: the row of the lane read as a value by the
// test's own scale, and the one frame written anew on a stereo track
// (in regions and in a gap), only the channel chosen changing, the files
// named before untouched.
#include "audiofiles/sample_value_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audiofiles/region_reading.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

TEST(SampleValueRows, ARowReadsAsItsShareOfFullScale) {
  SampleScale sixteen;
  sixteen.half = 32768;
  SampleScale floats;
  floats.half = 1;
  floats.floatData = true;
  SampleScale eight;  // unsigned: silence at 128
  eight.half = 128;
  eight.zero = 128;
  const struct {
    const char* name;
    const SampleScale* scale;
    int16_t top, height;
    int32_t row;
    double value;
  } cases[] = {
      {"16-bit, the middle of a lane of 66", &sixteen, 0, 66, 32, 65536.0 * 32 / 64 - 32768},
      {"16-bit, a quarter down a lane at 100", &sixteen, 100, 66, 116, 65536.0 * 16 / 64 - 32768},
      {"16-bit, the top row", &sixteen, 10, 66, 10, -32768},
      {"16-bit, the last row: held at full scale", &sixteen, 10, 66, 75, 32767},
      {"float, three quarters down", &floats, 0, 42, 30, 2.0 * 30 / 40 - 1},
      {"float, the last row: held at 1", &floats, 0, 42, 41, 1.0},
      {"unsigned 8-bit, the middle", &eight, 0, 34, 16, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(SampleValueAtRow(c.top, c.height, c.row, *c.scale), c.value);
  }
}

constexpr int kFrames = 300;

class SampleValueEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    for (int f = 0; f < kFrames; ++f) {
      values_.push_back(100 + f);
      values_.push_back(-100 - f);
    }
    bytes_ = BigEndian16(values_);
    const uint16_t file = EnterTestAudioFile("sample_value", bytes_, &path_);
    // Two regions of the file with a gap between.
    const Handle table = NewTestRegionTable({{file, 0, 100, false}, {0, 0, 20, true}, {file, 400, 200, false}}, 2,
                                            16, 44100.0f);
    audio_ = NewTestAudioData(table, FourCC("twos"), 2, 16, 44100.0f);
    ASSERT_EQ(OpenTestEditOutput("sample_value_out", &output_), noErr);
  }
  void TearDown() override {
    if (audio_ != 0) {
      TbHandleDispose(AudioChannelDataOf(audio_)->regions);
      TbHandleDispose(audio_);
    }
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }
  std::vector<int> Samples() const { return ReadTestTrackSamples16(audio_, 320, 2); }
  std::vector<int> values_;
  std::string bytes_, path_;
  Handle audio_ = 0;
  EditOutput output_;
};

TEST_F(SampleValueEdit, OnlyTheChosenChannelOfTheFrameChanges) {
  const struct {
    int64_t frame;
    int16_t channel;
    int value;
  } cases[] = {{0, 0, 5000}, {57, 1, -32768}, {99, 0, 32767}, {105, 1, 1234}, {250, 0, -7}};
  std::vector<int> expected = Samples();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    ASSERT_EQ(SetSampleValue(audio_, c.frame, c.channel, c.value, &output_), noErr);
    // In the gap the other channel reads as silence, as it did.
    expected[size_t(c.frame * 2 + c.channel)] = c.value;
    EXPECT_EQ(Samples(), expected);
  }
  EXPECT_EQ(ReadFileBytes(path_), bytes_);
  EXPECT_EQ(SetSampleValue(audio_, 320, 0, 1, &output_), kErrParam);
  EXPECT_EQ(SetSampleValue(audio_, 10, 2, 1, &output_), kErrParam);
  EXPECT_EQ(Samples(), expected);
}

}  // namespace
