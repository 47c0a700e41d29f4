// Remove Silence on a stereo 16-bit track: stretches silent in both
// channels for longer than the spacing become gaps, cut where a channel
// crosses zero; a stretch silent in one channel only, and one shorter than
// the spacing, stay audio; a stretch that reaches the selection's end is
// taken up to that end (at the track's end, the track then ends before
// it). The samples read back are those of the file, and
// the file is never written.
#include "audiofiles/silence_edits.h"

#include <gtest/gtest.h>

#include <cmath>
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

class SilenceTrack : public ::testing::Test {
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

class SilenceEdits : public SilenceTrack, public ::testing::WithParamInterface<SilenceCase> {};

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
// 24-bit track and on float data (whose full scale is 1).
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
       {Format{kSampleTwos, 16, 64.0}, Format{kSampleIn24, 24, 64.0 * 256}, Format{kSampleFl32, 32, 64.0 / 32768}}) {
    const Handle data = NewTestAudioData(0, f.code, 1, f.bits, kSilenceTestRate);
    EXPECT_EQ(SilenceThresholdFor(data, settings), f.expected) << f.bits;
    TbHandleDispose(data);
  }
}

}  // namespace

// Define Silence measures the selection's peak over both channels, gaps and
// silenced stretches not measured; a level kept from a track of another
// size is compared in this track's units.
TEST_F(SilenceTrack, MeasuringRaisesTheLevelToTheSelectionsPeak) {
  struct MeasureCase {
    int64_t start, end;
    double kept;
    int16_t keptBits;
    double expected;
  };
  for (const MeasureCase& c : {MeasureCase{0, kSilenceTestFrames, 0, 16, kLoudLevel},
                               MeasureCase{1000, 1400, 0, 16, 0},
                               MeasureCase{1000, 1400, 7, 16, 7},
                               MeasureCase{1000, 1400, 7 * 256, 24, 7},
                               MeasureCase{1000, 1400, 0.5, 0, 0.5 * 32768},
                               MeasureCase{0, 1200, 6000, 16, 6000}}) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " kept " << c.kept << " at " << c.keptBits);
    SilenceSettings settings;
    settings.threshold = c.kept;
    settings.bits = c.keptBits;
    ASSERT_EQ(MeasureSilenceLevel(audio_, c.start, c.end, &settings), noErr);
    EXPECT_EQ(settings.threshold, c.expected);
    EXPECT_EQ(settings.bits, 16);
  }
  EXPECT_EQ(ReadFileBytes(path_), bytes_);
}

// The level as decibels below full scale, and the slider that shows it with
// the level's eighth root along its length.
TEST(SilenceDecibels, LevelsDecibelsAndSliderPositionsAgree) {
  struct LevelCase {
    double threshold;
    int16_t bits;
  };
  for (const LevelCase& c : {LevelCase{32768, 16}, LevelCase{327.68, 16}, LevelCase{1, 16}, LevelCase{8388608 * 0.001, 24},
                             LevelCase{0.001, 0}, LevelCase{0.5, 0}}) {
    SCOPED_TRACE(testing::Message() << c.threshold << " at " << c.bits);
    const double share = c.threshold / (c.bits == 0 ? 1.0 : std::pow(2.0, c.bits - 1));
    const double decibels = 20 * std::log10(share);
    EXPECT_NEAR(SilenceLevelDecibels(c.threshold, c.bits), decibels, 1e-9);
    EXPECT_NEAR(SilenceLevelOfDecibels(decibels, c.bits), c.threshold, c.threshold * 1e-9);
    const double position = kSilenceSliderBottom - std::pow(share, 1.0 / 8) * kSilenceSliderBottom;
    EXPECT_EQ(SilenceSliderPosition(decibels), std::lround(position));
    const double shown = 160 * std::log10((kSilenceSliderBottom - std::lround(position)) / double(kSilenceSliderBottom));
    EXPECT_NEAR(SilenceSliderDecibels(SilenceSliderPosition(decibels)), shown, 1e-9);
  }
  // Silence itself, and levels above full scale held there.
  EXPECT_EQ(SilenceLevelDecibels(0, 16), -HUGE_VAL);
  EXPECT_EQ(SilenceLevelOfDecibels(-HUGE_VAL, 16), 0.0);
  EXPECT_EQ(SilenceSliderPosition(-HUGE_VAL), kSilenceSliderBottom);
  EXPECT_EQ(SilenceSliderDecibels(kSilenceSliderBottom), -HUGE_VAL);
  EXPECT_EQ(SilenceLevelOfDecibels(6, 16), 32768.0);
  EXPECT_EQ(SilenceSliderPosition(6), 0);
  EXPECT_EQ(SilenceSliderDecibels(0), 0.0);
}
