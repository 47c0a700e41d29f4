// Resampling a selection of a 16-bit track of a sine: the samples read back
// through the edited table against the test's own straight-line reading
// between the input frames, the audio after the selection moved by the
// change of length; and the new file as sox reads it (rate, length, and
// the samples against sox's own speed change with its best resampler).
#include "audiofiles/resampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/region_reading.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kSineFrames = 20000;
constexpr int kGapFrames = 100;
constexpr int kTailFrames = 1000;
constexpr int kTotalFrames = kSineFrames + kGapFrames + kTailFrames;
constexpr int64_t kStart = 1000, kEnd = 11000;
constexpr double kSineHertz = 441, kRate = 44100, kAmplitude = 16000;

std::vector<int> Sine() {
  std::vector<int> samples;
  for (int i = 0; i < kSineFrames; ++i)
    samples.push_back(int(std::trunc(kAmplitude * std::sin(2 * M_PI * kSineHertz * i / kRate))));
  return samples;
}

class Resampling : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    sine_ = Sine();
    bytes_ = BigEndian16(sine_);
    const uint16_t file = EnterTestAudioFile("resample", bytes_, &path_);
    const Handle table = NewTestRegionTable(
        {{file, 0, kSineFrames, false}, {0, 0, kGapFrames, true}, {file, 0, kTailFrames, false}}, 1, 16, float(kRate));
    audio_ = NewTestAudioData(table, FourCC("twos"), 1, 16, float(kRate));
    for (int v : sine_) before_.push_back(v);
    before_.resize(kSineFrames + kGapFrames, 0);
    before_.insert(before_.end(), sine_.begin(), sine_.begin() + kTailFrames);
  }
  void TearDown() override {
    if (audio_ != 0) {
      TbHandleDispose(AudioChannelDataOf(audio_)->regions);
      TbHandleDispose(audio_);
    }
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  std::vector<int> TrackSamples(int frames) const { return ReadTestTrackSamples16(audio_, frames, 1); }

  // The selection read at input position p by a straight line between the
  // frames about it (the last frame held past the end).
  double Between(double p) const {
    const auto k = int64_t(std::floor(p));
    const double at = before_[size_t(kStart + std::min<int64_t>(k, kEnd - kStart - 1))];
    const double after = before_[size_t(kStart + std::min<int64_t>(k + 1, kEnd - kStart - 1))];
    return at + (p - double(k)) * (after - at);
  }

  std::vector<int> sine_, before_;
  std::string bytes_, path_;
  Handle audio_ = 0;
};

TEST_F(Resampling, TheSelectionIsReadBetweenItsFramesAndWhatFollowsMoves) {
  for (const double ratio : {0.5, 0.75, 1.6, 2.0}) {
    SCOPED_TRACE(ratio);
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &original), noErr);
    EditOutput output;
    ASSERT_EQ(OpenTestEditOutput("resample_out", &output), noErr);
    ASSERT_EQ(ApplyResample(audio_, kStart, kEnd, ratio, &output), noErr);
    const auto made = int64_t(std::llround((kEnd - kStart) / ratio));
    EXPECT_EQ(ResampledFrames(kEnd - kStart, ratio), made);
    const std::vector<int> after = TrackSamples(int(kTotalFrames - (kEnd - kStart) + made));
    for (int64_t f = 0; f < kStart; ++f) ASSERT_EQ(after[size_t(f)], before_[size_t(f)]) << f;
    for (int64_t j = 0; j < made; ++j) {
      // Computed in another order than the edit: a hair either side of an
      // integer before it is cut.
      ASSERT_NEAR(after[size_t(kStart + j)], std::trunc(Between(double(j) * ratio)), 1) << j;
    }
    for (int64_t f = kEnd; f < kTotalFrames; ++f)
      ASSERT_EQ(after[size_t(kStart + made + f - kEnd)], before_[size_t(f)]) << f;
    EXPECT_EQ(ReadFileBytes(path_), bytes_);
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = original;
  }
  EditOutput none;
  EXPECT_EQ(ApplyResample(audio_, kStart, kEnd, 0.0, &none), kErrParam);
  EXPECT_EQ(ApplyResample(audio_, kStart, kStart, 1.5, &none), kErrParam);
}

// The selection of the current track resampled into a file of the media
// folder: sox reads it at the track's rate and of the new length, and its
// samples agree with sox's own speed change of the same frames (sox's
// best resampler) within a stated level; the sine's frequency scales by
// the ratio.
TEST_F(Resampling, TheNewFileAgreesWithSox) {
  const EditOutputSong song("resample_song");
  const std::string& folder = song.folder;
  gCurrentTrack->audioData = audio_;
  // The selection's frames as a file of their own, for sox.
  const std::string input = folder + "/selection.raw";
  WriteFileBytes(input, bytes_.substr(size_t(kStart) * 2, size_t(kEnd - kStart) * 2));
  for (const double ratio : {0.5, 2.0}) {
    SCOPED_TRACE(ratio);
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &original), noErr);
    SetRangeFromAudioPositions(float(kRate), kStart, kEnd);
    FileSpec made = {};
    ASSERT_EQ(ResampleTrackAudio(ratio, &made), noErr);
    const std::string path = SpecPath(&made);
    const int64_t frames = ResampledFrames(kEnd - kStart, ratio);
    EXPECT_EQ(Trimmed(RunTool("soxi -r \"" + path + "\"").text), "44100");
    EXPECT_EQ(Trimmed(RunTool("soxi -s \"" + path + "\"").text), std::to_string(frames));
    const ToolOutput ours = RunTool("sox \"" + path + "\" -t raw -e signed-integer -b 16 -L -");
    const ToolOutput theirs = RunTool("sox -t raw -r 44100 -e signed-integer -b 16 -c 1 -B \"" + input +
                                      "\" -t raw -e signed-integer -b 16 -L - speed " + std::to_string(ratio) +
                                      " rate -v 44100");
    ASSERT_EQ(ours.status, 0);
    ASSERT_EQ(theirs.status, 0);
    const auto sample = [](const std::string& raw, size_t i) {
      return double(int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1])) << 8));
    };
    ASSERT_EQ(ours.text.size(), size_t(frames) * 2);
    const size_t compared = std::min(ours.text.size(), theirs.text.size()) / 2;
    ASSERT_GT(compared, size_t(frames) - 2);
    // Away from the edges, where sox's filter sees the silence beyond.
    const size_t edge = 200;
    double worst = 0, squares = 0;
    int crossings = 0;
    for (size_t i = edge; i < compared - edge; ++i) {
      const double difference = std::fabs(sample(ours.text, i) - sample(theirs.text, i));
      worst = std::max(worst, difference);
      squares += difference * difference;
      if ((sample(ours.text, i) < 0) != (sample(ours.text, i - 1) < 0)) ++crossings;
    }
    const double rms = std::sqrt(squares / double(compared - 2 * edge));
    // A straight line between frames against a long filter: within 0.1 %
    // of the sine's amplitude at worst, 0.05 % in the mean square (found:
    // 9 and 4.2 steps of 16000 at 0.5, 1 and 0.5 at 2).
    EXPECT_LT(worst, 0.001 * kAmplitude);
    EXPECT_LT(rms, 0.0005 * kAmplitude);
    const double seconds = double(compared - 2 * edge) / kRate;
    EXPECT_NEAR(crossings / 2.0 / seconds, kSineHertz * ratio, 2.0);
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = original;
  }
  gCurrentTrack->audioData = 0;
}

// The progress window of a long edit: begun with the edit's message for
// its frames, advanced to them buffer by buffer, ended; none for 1024
// frames or fewer. Its Cancel stops the edit with -128 and the track keeps
// its samples.
struct ProgressCalls {
  int begun = 0, ended = 0;
  int16_t message = 0;
  int64_t end = 0;
  std::vector<int64_t> updates;
  OSErr answer = noErr;
};
ProgressCalls gProgressCalls;

TEST_F(Resampling, ALongEditShowsItsProgressAndStopsWhenCancelled) {
  const UserInterfaceHooks saved = gUserInterface;
  gUserInterface.BeginProgressDefault = [](int16_t message, int32_t, int64_t end, int16_t) {
    ++gProgressCalls.begun;
    gProgressCalls.message = message;
    gProgressCalls.end = end;
    return noErr;
  };
  gUserInterface.UpdateProgress = [](int64_t value) {
    gProgressCalls.updates.push_back(value);
    return gProgressCalls.answer;
  };
  gUserInterface.EndProgress = [] { ++gProgressCalls.ended; };
  EditOutput output;
  ASSERT_EQ(OpenTestEditOutput("resample_progress", &output), noErr);
  const std::vector<int> before = TrackSamples(kTotalFrames);
  const double divisors[2] = {65536, 65536};  // half the level
  const struct {
    const char* what;
    bool resample;
    int64_t frames;
    OSErr answer;
  } cases[] = {
      {"resampling, let run", true, kEnd - kStart, noErr},
      {"resampling, cancelled", true, kEnd - kStart, kErrUserCanceled},
      {"an amplitude edit, cancelled", false, kEnd - kStart, kErrUserCanceled},
      {"1024 frames: no window", false, 1024, noErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gProgressCalls = ProgressCalls{};
    gProgressCalls.answer = c.answer;
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &original), noErr);
    OSErr status = noErr;
    {
      const EditProgress progress(30, c.frames);
      status = c.resample ? ApplyResample(audio_, kStart, kStart + c.frames, 0.5, &output)
                          : ApplyDivisors(audio_, kStart, kStart + c.frames, divisors, &output);
    }
    if (c.frames <= kLeastProgressFrames) {
      EXPECT_EQ(status, noErr);
      EXPECT_EQ(gProgressCalls.begun, 0);
      EXPECT_TRUE(gProgressCalls.updates.empty());
      EXPECT_EQ(gProgressCalls.ended, 0);
    } else {
      EXPECT_EQ(gProgressCalls.begun, 1);
      EXPECT_EQ(gProgressCalls.message, 30);
      EXPECT_EQ(gProgressCalls.end, c.frames);
      EXPECT_EQ(gProgressCalls.ended, 1);
      ASSERT_FALSE(gProgressCalls.updates.empty());
      if (c.answer == noErr) {
        EXPECT_EQ(status, noErr);
        EXPECT_TRUE(std::is_sorted(gProgressCalls.updates.begin(), gProgressCalls.updates.end()));
        EXPECT_EQ(gProgressCalls.updates.back(), c.frames);
      } else {
        EXPECT_EQ(status, kErrUserCanceled);
        EXPECT_EQ(gProgressCalls.updates.size(), 1u);
        EXPECT_EQ(TrackSamples(kTotalFrames), before);
      }
    }
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = original;
  }
  gUserInterface = saved;
}

}  // namespace
