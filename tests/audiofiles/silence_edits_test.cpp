// Remove Silence on a stereo 16-bit track: stretches silent in both
// channels for longer than the spacing become gaps, cut where a channel
// crosses zero; a stretch silent in one channel only, and one shorter than
// the spacing, stay audio; a stretch that reaches the selection's end is
// taken up to that end (at the track's end, the track then ends before
// it). The samples read back are those of the file, and
// the file is never written.
#include "audiofiles/silence_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audiofiles/region_reading.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

// At this rate the spacing of 0.15 s is 150 frames.
constexpr float kSilenceTestRate = 1000.0f;
constexpr int kSilenceTestFrames = 4000;
constexpr int kLoudLevel = 5000;

struct QuietSpan {
  int start, end;
  bool left, right;  // which channels are silent there
};

// The left channel holds +5000 and the right -5000 except where a span
// silences them: leaving silence, the right channel crosses zero.
const QuietSpan kQuietSpans[] = {
    {1000, 1400, true, true},   // both channels, 400 frames: a gap
    {2000, 2400, true, false},  // the left channel only: stays audio
    {3000, 3100, true, true},   // 100 frames, below the spacing: stays audio
    {3500, 4000, true, true},   // up to the file's end
};

std::vector<int> StereoSamples() {
  std::vector<int> samples;
  for (int frame = 0; frame < kSilenceTestFrames; ++frame) {
    int left = kLoudLevel, right = -kLoudLevel;
    for (const QuietSpan& q : kQuietSpans) {
      if (frame < q.start || frame >= q.end) continue;
      if (q.left) left = 0;
      if (q.right) right = 0;
    }
    samples.push_back(left);
    samples.push_back(right);
  }
  return samples;
}

struct ExpectedRecord {
  int64_t frames;
  bool gap;
};

struct SilenceCase {
  const char* name;
  int64_t start, end;
  std::vector<ExpectedRecord> records;
};

class SilenceEdits : public ::testing::TestWithParam<SilenceCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    bytes_ = BigEndian16(StereoSamples());
    const uint16_t file = EnterTestAudioFile("silence_edit", bytes_, &path_);
    const Handle table = NewTestRegionTable({{file, 0, kSilenceTestFrames, false}}, 2, 16, kSilenceTestRate);
    audio_ = NewTestAudioData(table, kSampleTwos, 2, 16, kSilenceTestRate);
  }
  void TearDown() override {
    if (Handle table = AudioChannelDataOf(audio_)->regions) TbHandleDispose(table);
    TbHandleDispose(audio_);
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  std::string bytes_, path_;
  Handle audio_ = 0;
};

TEST_P(SilenceEdits, SilentStretchesOfBothChannelsBecomeGaps) {
  const SilenceCase& c = GetParam();
  ASSERT_EQ(RemoveSilenceInRange(audio_, c.start, c.end, SilenceSettings{}), noErr);
  const Handle table = AudioChannelDataOf(audio_)->regions;
  EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
  ASSERT_EQ(RegionCount(table), int32_t(c.records.size()));
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  for (size_t i = 0; i < c.records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(int64_t(regions[i].length), c.records[i].frames);
    EXPECT_EQ((regions[i].flags & kRegionGap) != 0, c.records[i].gap);
  }
  // The gaps held only zeros: the track reads as the file.
  std::string read(bytes_.size(), '\x55');
  ASSERT_EQ(
      ReadRegionTableRange(reinterpret_cast<uint8_t*>(read.data()), table, 0, kSilenceTestFrames, int32_t(read.size())),
      noErr);
  EXPECT_EQ(read, bytes_);
  EXPECT_EQ(ReadFileBytes(path_), bytes_);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, SilenceEdits,
    // Silence up to the track's end leaves the track ending where it starts.
    ::testing::Values(SilenceCase{"WholeTrack", 0, kSilenceTestFrames, {{1000, false}, {400, true}, {2100, false}}},
                      SilenceCase{"EndingInsideSilence",
                                  500,
                                  3800,
                                  {{1000, false}, {400, true}, {2100, false}, {300, true}, {200, false}}}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

// A level measured on 16-bit audio means the same share of full scale on a
// 24-bit track and on float data.
TEST(SilenceThreshold, TheLevelFollowsTheTracksSampleSize) {
  SilenceSettings settings;
  settings.threshold = 64;
  settings.bits = 16;
  struct Format {
    OSType code;
    int16_t bits;
    double expected;
  };
  for (const Format& f :
       {Format{kSampleTwos, 16, 64.0}, Format{kSampleIn24, 24, 64.0 * 256}, Format{kSampleFl32, 32, 64.0 / 65536}}) {
    const Handle data = NewTestAudioData(0, f.code, 1, f.bits, kSilenceTestRate);
    EXPECT_EQ(SilenceThresholdFor(data, settings), f.expected) << f.bits;
    TbHandleDispose(data);
  }
}

}  // namespace
