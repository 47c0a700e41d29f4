// Normalize and Scale through the edit engine over a selection that spans
// two regions, a gap and a silenced region, on 16-bit, 24-bit and float
// tracks: the samples read back through the edited table against the
// test's own arithmetic, the files the regions named before left byte for
// byte as they were, and digital silence left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/gap_edits.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "model/section_slots.h"
#include "model/current_state.h"
#include "model/track_numbers.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

struct EditFormat {
  const char* name;
  OSType code;
  int16_t bits;
  int16_t channels;
};

const EditFormat kEditFormats[] = {
    {"16-bit big-endian stereo", kSampleTwos, 16, 2},
    {"16-bit little-endian mono", kSampleSowt, 16, 1},
    {"24-bit big-endian stereo", kSampleIn24, 24, 2},
    {"24-bit little-endian mono", kSample42ni, 24, 1},
    {"float big-endian stereo", kSampleFl32, 32, 2},
    {"float little-endian mono", kSample23lf, 32, 1},
};

bool IsFloat(const EditFormat& f) { return IsFloatSampleFormat(f.code); }
bool IsLittle(const EditFormat& f) { return IsLittleEndianSampleFormat(f.code); }
double HalfScale(const EditFormat& f) { return IsFloat(f) ? 1.0 : std::ldexp(1.0, f.bits - 1); }
int BytesPerFrame(const EditFormat& f) { return (f.bits / 8) * f.channels; }

// Samples as the format stores them.
std::string Encode(const EditFormat& f, const std::vector<double>& samples) {
  std::string bytes;
  const int size = f.bits / 8;
  for (double v : samples) {
    uint32_t word = 0;
    if (IsFloat(f)) {
      const auto x = float(v);
      std::memcpy(&word, &x, 4);
    } else {
      word = uint32_t(int32_t(v));
    }
    for (int i = 0; i < size; ++i) {
      const int shift = IsLittle(f) ? 8 * i : 8 * (size - 1 - i);
      bytes.push_back(char(uint8_t(word >> shift)));
    }
  }
  return bytes;
}

std::vector<double> Decode(const EditFormat& f, const uint8_t* bytes, size_t count) {
  std::vector<double> samples;
  const int size = f.bits / 8;
  for (size_t s = 0; s < count; ++s) {
    uint32_t word = 0;
    for (int i = 0; i < size; ++i) {
      const int shift = IsLittle(f) ? 8 * i : 8 * (size - 1 - i);
      word |= uint32_t(bytes[s * size_t(size) + size_t(i)]) << shift;
    }
    if (IsFloat(f)) {
      float x = 0;
      std::memcpy(&x, &word, 4);
      samples.push_back(x);
    } else {
      const int unused = 32 - f.bits;
      samples.push_back(double(int32_t(word << unused) >> unused));
    }
  }
  return samples;
}

// Interleaved frames of a wave at 60 % of full scale, distinct per channel
// and per file.
std::vector<double> Wave(const EditFormat& f, int frames, double phase) {
  std::vector<double> samples;
  const double amplitude = 0.6 * HalfScale(f);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < f.channels; ++c) {
      const double v = amplitude * std::sin(0.37 * i + phase + 1.3 * c);
      samples.push_back(IsFloat(f) ? double(float(v)) : std::trunc(v));
    }
  return samples;
}

// The timeline of the table: region A (200 frames of file A), a gap of 50,
// a silenced region of 60 frames (the first of file B) and region B (the
// next 240 frames of file B). The selection runs from inside region A to
// inside region B.
constexpr int kFramesA = 200, kGapFrames = 50, kSilencedFrames = 60, kFramesB = 240;
constexpr int kTotalFrames = kFramesA + kGapFrames + kSilencedFrames + kFramesB;
constexpr int kSelectionStart = 80;
constexpr int kSelectionEnd = kFramesA + kGapFrames + kSilencedFrames + 150;

// Frames of the two regions, not of the gap or the silenced region.
bool IsAudibleFrame(int frame) { return frame < kFramesA || frame >= kFramesA + kGapFrames + kSilencedFrames; }

class AmplitudeEdits : public ::testing::TestWithParam<EditFormat> {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    const EditFormat& f = GetParam();
    fileA_ = Wave(f, kFramesA, 0.0);
    fileB_ = Wave(f, kSilencedFrames + kFramesB, 2.0);
    bytesA_ = Encode(f, fileA_);
    bytesB_ = Encode(f, fileB_);
    const uint16_t a = EnterTestAudioFile("amp_edit_a", bytesA_, &pathA_);
    const uint16_t b = EnterTestAudioFile("amp_edit_b", bytesB_, &pathB_);
    const uint32_t silencedBytes = uint32_t(kSilencedFrames * BytesPerFrame(f));
    Handle table = NewTestRegionTable({{a, 0, kFramesA, false},
                                       {0, 0, kGapFrames, true},
                                       {b, 0, kSilencedFrames, false},
                                       {b, silencedBytes, kFramesB, false}},
                                      f.channels, f.bits, 44100.0f);
    static_cast<AudioRegion*>(TbHandleDeref(table))[2].flags |= kRegionSilenced;
    audio_ = NewTestAudioData(table, f.code, f.channels, f.bits, 44100.0f);
    ASSERT_EQ(OpenTestEditOutput("amp_edit_out", &output_), noErr);
  }

  void TearDown() override {
    if (audio_ != 0) {
      if (Handle table = AudioChannelDataOf(audio_)->regions) TbHandleDispose(table);
      TbHandleDispose(audio_);
    }
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  // The track's samples, interleaved, read through its table as any reader does.
  std::vector<double> TrackSamples(int frames = kTotalFrames) {
    const EditFormat& f = GetParam();
    std::vector<uint8_t> buffer(size_t(frames * BytesPerFrame(f)));
    EXPECT_EQ(ReadRegionTableRange(buffer.data(), AudioChannelDataOf(audio_)->regions, 0, frames,
                                   int32_t(buffer.size())),
              noErr);
    return Decode(f, buffer.data(), size_t(frames * f.channels));
  }

  // What the track holds before any edit: file A, silence for the gap and
  // the silenced region, then file B after its silenced frames.
  std::vector<double> SamplesBefore() {
    const EditFormat& f = GetParam();
    std::vector<double> samples = fileA_;
    samples.resize(size_t((kFramesA + kGapFrames + kSilencedFrames) * f.channels), 0.0);
    samples.insert(samples.end(), fileB_.begin() + kSilencedFrames * f.channels, fileB_.end());
    return samples;
  }

  // The samples before the edit with `map` applied to the selection's audible
  // frames (value and channel).
  template <typename Map>
  std::vector<double> Expected(Map map) {
    const EditFormat& f = GetParam();
    std::vector<double> samples = SamplesBefore();
    for (int frame = kSelectionStart; frame < kSelectionEnd; ++frame) {
      if (!IsAudibleFrame(frame)) continue;
      for (int c = 0; c < f.channels; ++c) {
        double& v = samples[size_t(frame * f.channels + c)];
        v = map(v, c);
      }
    }
    return samples;
  }

  // The edited table keeps every rule of a song's tables, and reads back as
  // `expected` (the track's frames, which an edit may have made more).
  void ExpectSamples(const std::vector<double>& expected) {
    const EditFormat& f = GetParam();
    EXPECT_EQ(CheckRegionTable(AudioChannelDataOf(audio_)->regions, gAudioFileCount, RegionTableUse::kEdited),
              RegionFault::kNone);
    const std::vector<double> actual = TrackSamples(int(expected.size() / size_t(f.channels)));
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
      if (IsFloat(f)) {
        ASSERT_NEAR(actual[i], expected[i], 1e-6) << "sample " << i;
      } else {
        ASSERT_EQ(actual[i], expected[i]) << "sample " << i;
      }
    }
  }

  void ExpectOriginalFilesUnchanged() {
    EXPECT_EQ(ReadFileBytes(pathA_), bytesA_);
    EXPECT_EQ(ReadFileBytes(pathB_), bytesB_);
  }

  // The largest |sample| of each channel over the selection's audible frames.
  std::vector<double> SelectionPeaks() {
    const EditFormat& f = GetParam();
    std::vector<double> peaks(2, 0.0);
    Expected([&](double v, int c) {
      peaks[size_t(c)] = std::max(peaks[size_t(c)], std::fabs(v));
      return v;
    });
    if (f.channels == 1) peaks[1] = peaks[0];
    return peaks;
  }

  // An integer result as stored: rounded half away from zero, held in range.
  double StoredInteger(double exact) {
    const double half = HalfScale(GetParam());
    return std::clamp(std::trunc(exact + (exact < 0 ? -0.5 : 0.5)), -half, half - 1);
  }

  std::vector<double> fileA_, fileB_;
  std::string bytesA_, bytesB_, pathA_, pathB_;
  Handle audio_ = 0;
  EditOutput output_;
};

TEST_P(AmplitudeEdits, ScaleChangesOnlyTheSelectionsAudio) {
  const EditFormat& f = GetParam();
  SampleScale scale;
  ASSERT_EQ(SampleScaleOfChannel(audio_, &scale), noErr);
  for (double percent : {50.0, 170.0}) {
    SCOPED_TRACE(percent);
    const std::vector<double> before = TrackSamples();
    double divisors[2] = {};
    ASSERT_TRUE(ScaleDivisors(scale, percent, divisors));
    ASSERT_EQ(ApplyDivisors(audio_, kSelectionStart, kSelectionEnd, divisors, &output_), noErr);
    const double half = HalfScale(f);
    std::vector<double> expected = before;
    for (int frame = kSelectionStart; frame < kSelectionEnd; ++frame)
      for (int c = 0; c < f.channels; ++c) {
        double& v = expected[size_t(frame * f.channels + c)];
        v = IsFloat(f) ? std::clamp(double(float(v * percent / 100)), -1.0, 1.0)
                       : StoredInteger(v * (half - 1) / half * percent / 100);
      }
    ExpectSamples(expected);
  }
  ExpectOriginalFilesUnchanged();
}

TEST_P(AmplitudeEdits, NormalizeBringsTheSelectionsPeakToTheTarget) {
  const EditFormat& f = GetParam();
  SampleScale scale;
  ASSERT_EQ(SampleScaleOfChannel(audio_, &scale), noErr);
  double measured[2] = {};
  ASSERT_EQ(MeasureRangePeaks(audio_, kSelectionStart, kSelectionEnd, measured), noErr);
  const std::vector<double> peaks = SelectionPeaks();
  EXPECT_EQ(measured[0], peaks[0]);
  EXPECT_EQ(measured[1], peaks[1]);
  for (bool independent : {false, true}) {
    SCOPED_TRACE(independent);
    if (independent && f.channels == 1) continue;
    // Start from the untouched track each time.
    Handle saved = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &saved), noErr);
    constexpr double kTarget = 90.0;
    double divisors[2] = {};
    ASSERT_TRUE(NormalizeDivisors(scale, measured, kTarget, independent, divisors));
    ASSERT_EQ(ApplyDivisors(audio_, kSelectionStart, kSelectionEnd, divisors, &output_), noErr);
    const double half = HalfScale(f);
    const double top = IsFloat(f) ? 1.0 : half - 1;
    const double louder = std::max(peaks[0], peaks[1]);
    ExpectSamples(Expected([&](double v, int c) {
      const double divisor = (independent ? peaks[size_t(c)] : louder) * 100 / kTarget;
      const double exact = top * v / divisor;
      return IsFloat(f) ? double(float(std::clamp(exact, -1.0, 1.0))) : StoredInteger(exact);
    }));
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = saved;
  }
  ExpectOriginalFilesUnchanged();
}

TEST_P(AmplitudeEdits, DigitalSilenceAndAFullScaleTrackAreLeftAlone) {
  const EditFormat& f = GetParam();
  SampleScale scale;
  ASSERT_EQ(SampleScaleOfChannel(audio_, &scale), noErr);
  double divisors[2] = {};
  // Only the gap and the silenced region: no peak to divide by.
  double peaks[2] = {};
  ASSERT_EQ(MeasureRangePeaks(audio_, kFramesA, kFramesA + kGapFrames + kSilencedFrames, peaks), noErr);
  EXPECT_EQ(peaks[0], 0.0);
  EXPECT_FALSE(NormalizeDivisors(scale, peaks, 100.0, false, divisors));
  EXPECT_FALSE(NormalizeDivisors(scale, peaks, 100.0, true, divisors));
  // A channel without a peak beside one with a peak keeps its samples.
  const double oneLoud[2] = {0.5 * HalfScale(f), 0.0};
  if (f.channels == 2) {
    ASSERT_TRUE(NormalizeDivisors(scale, oneLoud, 100.0, true, divisors));
    EXPECT_EQ(NormalizeSample(0.0, scale, divisors[1]), 0.0);
  }
  // Integer data already at the target, and scaling by 100 %.
  const double atTarget[2] = {HalfScale(f), HalfScale(f)};
  EXPECT_EQ(NormalizeDivisors(scale, atTarget, 100.0, false, divisors), IsFloat(f));
  EXPECT_EQ(ScaleDivisors(scale, 100.0, divisors), IsFloat(f));
}

struct FadeCase {
  double from;
  double to;
  FadeCurve curve;
};

// The gain of a fade at `p` of `n` frames, from the curves' definitions.
double ReferenceFadeGain(const FadeCase& c, double p, double n) {
  switch (c.curve) {
    case FadeCurve::kExponential1: {
      const double m = std::sqrt(c.from / 100) + p * (std::sqrt(c.to / 100) - std::sqrt(c.from / 100)) / n;
      return m * m;
    }
    case FadeCurve::kExponential2: {
      const double e0 = std::expm1(c.from / 141), e1 = std::expm1(c.to / 141);
      return 1.41 * std::log1p(e0 + p * (e1 - e0) / n);
    }
    default:
      return (c.from + p * (c.to - c.from) / n) / 100;
  }
}

TEST_P(AmplitudeEdits, FadeFollowsItsCurveAcrossTheSelection) {
  const EditFormat& f = GetParam();
  const FadeCase cases[] = {
      {0, 100, FadeCurve::kLinear},          {100, 0, FadeCurve::kExponential1},
      {0, 100, FadeCurve::kExponential2},    {30, 150, FadeCurve::kLinear},
      {150, 20, FadeCurve::kExponential1},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " curve " << int(c.curve));
    Handle saved = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &saved), noErr);
    FadeShape shape;
    shape.fromPercent = c.from;
    shape.toPercent = c.to;
    shape.curve = c.curve;
    ASSERT_EQ(ApplyFade(audio_, kSelectionStart, kSelectionEnd, shape, &output_), noErr);
    const double half = HalfScale(f);
    const double n = kSelectionEnd - kSelectionStart;
    std::vector<double> expected = SamplesBefore();
    for (int at = kSelectionStart; at < kSelectionEnd; ++at) {
      if (!IsAudibleFrame(at)) continue;
      const double gain = ReferenceFadeGain(c, at - kSelectionStart, n);
      for (int ch = 0; ch < f.channels; ++ch) {
        double& v = expected[size_t(at * f.channels + ch)];
        v = IsFloat(f) ? double(float(v * gain)) : std::trunc(std::clamp(v * gain, -half, half - 1));
      }
    }
    ExpectSamples(expected);
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = saved;
  }
  ExpectOriginalFilesUnchanged();
}

TEST_P(AmplitudeEdits, CombineMakesTheSelectionOneRegionOfTheNewFile) {
  const EditFormat& f = GetParam();
  const std::vector<double> before = TrackSamples();
  ASSERT_EQ(ApplyCombine(audio_, kSelectionStart, kSelectionEnd, &output_), noErr);
  ExpectSamples(before);
  const Handle table = AudioChannelDataOf(audio_)->regions;
  ASSERT_EQ(RegionCount(table), 3);
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  EXPECT_EQ(regions[0].length, uint64_t(kSelectionStart));
  EXPECT_EQ(regions[1].length, uint64_t(kSelectionEnd - kSelectionStart));
  EXPECT_EQ(regions[1].fileIndex, output_.entryIndex);
  EXPECT_EQ(regions[1].flags & (kRegionGap | kRegionSilenced), 0);
  EXPECT_EQ(regions[2].length, uint64_t(kTotalFrames - kSelectionEnd));
  EXPECT_EQ(output_.dataBytes, int64_t(kSelectionEnd - kSelectionStart) * BytesPerFrame(f));
  ExpectOriginalFilesUnchanged();
}

// Create Gaps: each period of P frames fades in over F frames, passes R,
// fades out over F and is silent for the rest; with the length kept the
// silence takes the period's end, else it is inserted after the fades and
// everything after the selection moves on by it.
struct GapCase {
  int periodFrames;
  int32_t passPercent, fadePercent;
  bool preserve;
};

// "Sync Time To:" gives a note value's length in seconds at the tempo in
// force: a beat is a quarter, 60 / BPM seconds long.
TEST(GapSync, ANoteLengthLastsItsShareOfABeat) {
  const struct {
    int32_t ticks, tempoTenths, clocksPerWhole;
    double seconds;
  } cases[] = {
      {384, 1200, 1536, 0.5},        // a quarter at 120 BPM
      {96, 1200, 1536, 0.125},       // a sixteenth at 120 BPM
      {192, 900, 1536, 60.0 / 90 / 2},  // an eighth at 90 BPM
      {1536, 1200, 1536, 2.0},       // a whole note: more than the dialog keeps
      {480, 1405, 1920, 60.0 / 140.5},  // a quarter at 480 PPQ and 140.5 BPM
      {384, 0, 1536, 0.0},           // no tempo
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_NEAR(GapSecondsOfTicks(c.ticks, c.tempoTenths, c.clocksPerWhole), c.seconds, 1e-12);
  }
}

TEST_P(AmplitudeEdits, CreateGapsChopsTheSelectionIntoFadedPeriods) {
  const EditFormat& f = GetParam();
  constexpr double kRate = 44100.0;
  for (const GapCase& c : {GapCase{100, 75, 15, true}, GapCase{100, 75, 15, false}, GapCase{120, 50, 0, false},
                           GapCase{90, 60, 50, true}, GapCase{70, 0, 20, false}}) {
    SCOPED_TRACE(testing::Message() << c.periodFrames << " frames, pass " << c.passPercent << " %, fade "
                                    << c.fadePercent << " %, " << (c.preserve ? "kept" : "grown"));
    Handle saved = 0;
    ASSERT_EQ(TbHandleDuplicate(AudioChannelDataOf(audio_)->regions, &saved), noErr);
    GapSettings settings;
    settings.gapSeconds = c.periodFrames / kRate;
    settings.passPercent = c.passPercent;
    settings.fadePercent = c.fadePercent;
    settings.preserveLength = c.preserve;
    // The period's parts from their definitions.
    const auto period = int64_t(std::trunc(settings.gapSeconds * kRate + 0.5));
    ASSERT_EQ(period, c.periodFrames);
    const auto fade = int64_t(std::trunc(c.fadePercent * 0.01 * double(period)));
    const auto pass = std::max<int64_t>(0, std::llround(double(period - 2 * fade) * c.passPercent / 100.0));
    const int64_t silence = period - 2 * fade - pass;
    const int64_t input = c.preserve ? period : 2 * fade + pass;
    const auto gain = [&](int64_t n) {
      if (n < fade) return double(n) / double(fade);
      if (n < fade + pass) return 1.0;
      if (n < 2 * fade + pass) return double(2 * fade + pass - n) / double(fade);
      return 0.0;
    };
    const std::vector<double> before = SamplesBefore();
    std::vector<double> expected;
    for (int frame = 0; frame < kTotalFrames; ++frame) {
      const int64_t i = frame - kSelectionStart;
      const bool inside = frame >= kSelectionStart && frame < kSelectionEnd;
      if (inside && !c.preserve && i > 0 && i % input == 0) expected.resize(expected.size() + size_t(silence * f.channels), 0.0);
      for (int ch = 0; ch < f.channels; ++ch) {
        const double v = before[size_t(frame * f.channels + ch)];
        if (!inside) {
          expected.push_back(v);
        } else {
          const double exact = gain(i % input) * v;
          expected.push_back(IsFloat(f) ? double(float(exact)) : std::trunc(exact));
        }
      }
    }
    ASSERT_EQ(ApplyCreateGaps(audio_, kSelectionStart, kSelectionEnd, settings, &output_), noErr);
    const auto frames = int(expected.size() / size_t(f.channels));
    const Handle table = AudioChannelDataOf(audio_)->regions;
    int64_t tableFrames = 0;
    for (int32_t r = 0; r < RegionCount(table); ++r)
      tableFrames += int64_t(static_cast<const AudioRegion*>(TbHandleDeref(table))[r].length);
    EXPECT_EQ(tableFrames, frames);
    ExpectSamples(expected);
    TbHandleDispose(AudioChannelDataOf(audio_)->regions);
    AudioChannelDataOf(audio_)->regions = saved;
  }
  ExpectOriginalFilesUnchanged();
}

TEST_P(AmplitudeEdits, AFailedWriteLeavesTheTableAsItWas) {
  // An output that takes no writes: the edit stops with the file layer's
  // status and the regions still name the files they named.
  const std::string path = MakeTestFolder("amp_edit_readonly") + "/edit.raw";
  WriteFileBytes(path, "");
  NativeFile readOnly = kNoNativeFile;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                           &readOnly),
            noErr);
  EditOutput output;
  output.file = readOnly;
  output.entryIndex = EnterTestAudioEntry(readOnly);
  const Handle table = AudioChannelDataOf(audio_)->regions;
  const std::string before(static_cast<const char*>(TbHandleDeref(table)), size_t(TbHandleSize(table)));
  SampleScale scale;
  ASSERT_EQ(SampleScaleOfChannel(audio_, &scale), noErr);
  double divisors[2] = {};
  ASSERT_TRUE(ScaleDivisors(scale, 50.0, divisors));
  EXPECT_NE(ApplyDivisors(audio_, kSelectionStart, kSelectionEnd, divisors, &output), noErr);
  EXPECT_NE(ApplyCombine(audio_, kSelectionStart, kSelectionEnd, &output), noErr);
  GapSettings gaps;
  gaps.preserveLength = false;
  EXPECT_NE(ApplyCreateGaps(audio_, kSelectionStart, kSelectionEnd, gaps, &output), noErr);
  const Handle after = AudioChannelDataOf(audio_)->regions;
  ASSERT_EQ(after, table);
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(table)), size_t(TbHandleSize(table))), before);
  ExpectOriginalFilesUnchanged();
}

// The edit's one undo step, as a command takes it: the region table of the
// track before the edit comes back, and Redo gives the edited one back.
struct UndoEditRun {
  double divisors[2];
  EditOutput* output;
  OSErr status;
};
UndoEditRun gUndoEditRun;

void ScaleCurrentTrackForUndo() {
  SetCurrentUndoKind(kUndoKindScaleAmplitude);
  gUndoEditRun.status = ApplyDivisors(gCurrentTrack->audioData, kSelectionStart, kSelectionEnd,
                                      gUndoEditRun.divisors, gUndoEditRun.output);
}

TEST_P(AmplitudeEdits, OneUndoStepRestoresTheTrack) {
  // Undo and Redo exchange tracks with the song's own sections: the tempo
  // song becomes its first.
  const Handle song = gCurrentSectionHandle;
  ASSERT_EQ(ResizeSectionArray(1), noErr);
  gSectionHandles[0] = song;
  SetCurrentTrackIndex(0);
  gCurrentTrack->audioData = audio_;
  audio_ = 0;  // the song owns it now
  gCurrentTrack->number = 0;
  RebuildTrackNumberMap();
  ASSERT_EQ(AllocUndoStore(4), noErr);
  Handle& audio = gCurrentTrack->audioData;
  const auto samplesOf = [&](Handle data) {
    std::swap(audio_, data);
    std::vector<double> samples = TrackSamples();
    std::swap(audio_, data);
    return samples;
  };
  const std::vector<double> before = samplesOf(audio);

  SampleScale scale;
  ASSERT_EQ(SampleScaleOfChannel(audio, &scale), noErr);
  ASSERT_TRUE(ScaleDivisors(scale, 40.0, gUndoEditRun.divisors));
  gUndoEditRun.output = &output_;
  gUndoEditRun.status = kErrParam;
  ASSERT_EQ(RunUndoableCurrentTrack(ScaleCurrentTrackForUndo), 1);
  ASSERT_EQ(gUndoEditRun.status, noErr);
  SetCurrentTrackIndex(0);
  const std::vector<double> edited = samplesOf(gCurrentTrack->audioData);
  ASSERT_NE(edited, before);

  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  SetCurrentTrackIndex(0);
  EXPECT_EQ(samplesOf(gCurrentTrack->audioData), before);
  EXPECT_FALSE(CanUndo());
  ASSERT_TRUE(CanRedo());
  RedoNextStep();
  EXPECT_EQ(gCurrentSectionHandle, song);
  SetCurrentTrackIndex(0);
  ASSERT_NE(gCurrentTrack->audioData, Handle(0));
  EXPECT_EQ(samplesOf(gCurrentTrack->audioData), edited);
  EXPECT_TRUE(CanUndo());
  ExpectOriginalFilesUnchanged();
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

// Every stored layout the edits write, with the level of silence and the
// byte order each keeps.
struct DivisionFormat {
  const char* name;
  OSType code;
  int16_t bits;
  int16_t channels;
  bool isUnsigned;
  bool isFloat;
  bool little;
};

const DivisionFormat kDivisionFormats[] = {
    {"8-bit unsigned stereo", kSampleRaw, 8, 2, true, false, false},
    {"8-bit signed mono", kSampleTwos, 8, 1, false, false, false},
    {"16-bit big-endian stereo", kSampleTwos, 16, 2, false, false, false},
    {"16-bit little-endian mono", kSampleSowt, 16, 1, false, false, true},
    {"24-bit big-endian mono", kSampleIn24, 24, 1, false, false, false},
    {"24-bit little-endian stereo", kSample42ni, 24, 2, false, false, true},
    {"32-bit big-endian stereo", kSampleIn32, 32, 2, false, false, false},
    {"32-bit little-endian mono", kSample23ni, 32, 1, false, false, true},
    {"float big-endian mono", kSampleFl32, 32, 1, false, true, false},
    {"float little-endian stereo", kSample23lf, 32, 2, false, true, true},
};

// Divisors as fractions of half the full scale, per channel: gains up,
// down, near 1, large enough to clip nearly everything, irrational ones
// whose reciprocals are inexact, and a silent second channel (0).
const double kDivisorFractions[][2] = {
    {0.6, 0.45}, {1.1111111111111112, 3.0}, {0.9999, 1.0001}, {0.7071067811865476, 0.3183098861837907},
    {0.0003, 0.017}, {0.123456789, 0.0}};

uint32_t StoredWord(const DivisionFormat& f, double value) {
  if (!f.isFloat) return uint32_t(int64_t(value));
  const auto single = float(value);
  uint32_t word = 0;
  std::memcpy(&word, &single, 4);
  return word;
}

std::string EncodeDivision(const DivisionFormat& f, const std::vector<double>& samples) {
  std::string bytes;
  const int size = f.bits / 8;
  for (double v : samples) {
    const uint32_t word = StoredWord(f, v);
    for (int i = 0; i < size; ++i) bytes.push_back(char(uint8_t(word >> (f.little ? 8 * i : 8 * (size - 1 - i)))));
  }
  return bytes;
}

std::vector<double> DecodeDivision(const DivisionFormat& f, const std::vector<uint8_t>& bytes) {
  std::vector<double> samples;
  const size_t size = size_t(f.bits / 8);
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    uint32_t word = 0;
    for (size_t i = 0; i < size; ++i) word |= uint32_t(bytes[at + i]) << (f.little ? 8 * i : 8 * (size - 1 - i));
    if (f.isFloat) {
      float x = 0;
      std::memcpy(&x, &word, 4);
      samples.push_back(x);
    } else if (f.isUnsigned) {
      samples.push_back(double(word));
    } else {
      const int unused = 32 - f.bits;
      samples.push_back(double(int32_t(word << unused) >> unused));
    }
  }
  return samples;
}

// Interleaved samples as stored: every extreme and the values next to
// silence first, then values spread over the whole range.
std::vector<double> DivisionSamples(const DivisionFormat& f, int frames) {
  const double half = f.isFloat ? 1.0 : std::ldexp(1.0, f.bits - 1);
  const double zero = f.isUnsigned ? half : 0.0;
  std::vector<double> levels = {-half, -half + 1, -1, 0, 1, half - 1, -half / 2, half / 2};
  if (f.isFloat) levels = {-1.0, -1e-7, 0.0, 1e-7, 1.0, 0.5, -0.25, 0.999999};
  uint64_t state = 0x9E3779B97F4A7C15u;
  std::vector<double> samples;
  for (int i = 0; i < frames * f.channels; ++i) {
    double level = 0;
    if (size_t(i) < levels.size()) {
      level = levels[size_t(i)];
    } else {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const double unit = double(state >> 11) / double(uint64_t(1) << 53);  // [0, 1)
      level = f.isFloat ? double(float(2 * unit - 1)) : std::floor(unit * 2 * half) - half;
    }
    samples.push_back(f.isFloat ? double(float(level)) : zero + level);
  }
  return samples;
}

// Normalize and Scale give every sample exactly what dividing it by its
// channel's divisor gives (rounded half away from zero and held in range
// for integers, the float of the quotient held in range for float data),
// in every layout and for gains whose reciprocals are inexact; a channel
// without a divisor keeps its samples.
TEST(AmplitudeDivision, EverySampleIsTheQuotientInEveryLayoutAndGain) {
  constexpr int kFrames = 3000;
  for (const DivisionFormat& f : kDivisionFormats) {
    for (const auto& fractions : kDivisorFractions) {
      SCOPED_TRACE(std::string(f.name) + " divisors " + std::to_string(fractions[0]) + " " +
                   std::to_string(fractions[1]));
      ASSERT_NE(MakeTempoSong(), Handle(0));
      const std::vector<double> samples = DivisionSamples(f, kFrames);
      const uint16_t file = EnterTestAudioFile("amp_divide", EncodeDivision(f, samples));
      Handle table = NewTestRegionTable({{file, 0, kFrames, false}}, f.channels, f.bits, 44100.0f);
      Handle audio = NewTestAudioData(table, f.code, f.channels, f.bits, 44100.0f);
      EditOutput output;
      ASSERT_EQ(OpenTestEditOutput("amp_divide_out", &output), noErr);
      const double half = f.isFloat ? 1.0 : std::ldexp(1.0, f.bits - 1);
      const double zero = f.isUnsigned ? half : 0.0;
      const double top = f.isFloat ? 1.0 : half - 1;
      const double divisors[2] = {fractions[0] * half, fractions[1] * half};
      ASSERT_EQ(ApplyDivisors(audio, 0, kFrames, divisors, &output), noErr);
      std::vector<uint8_t> bytes(size_t(kFrames * f.channels * (f.bits / 8)));
      ASSERT_EQ(ReadRegionTableRange(bytes.data(), AudioChannelDataOf(audio)->regions, 0, kFrames,
                                     int32_t(bytes.size())),
                noErr);
      const std::vector<double> actual = DecodeDivision(f, bytes);
      ASSERT_EQ(actual.size(), samples.size());
      for (size_t i = 0; i < samples.size(); ++i) {
        const double divisor = divisors[i % size_t(f.channels)];
        double expected = samples[i];
        if (divisor > 0) {
          const double quotient = top * (samples[i] - zero) / divisor;
          expected = f.isFloat ? double(float(std::clamp(quotient, -1.0, 1.0)))
                               : zero + std::clamp(std::round(quotient), -half, top);
        }
        ASSERT_EQ(actual[i], expected) << "sample " << i << " of " << samples[i];
      }
      TbHandleDispose(AudioChannelDataOf(audio)->regions);
      TbHandleDispose(audio);
      ReleaseTestAudioFiles();
      DisposeEverySection();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, AmplitudeEdits, ::testing::ValuesIn(kEditFormats),
                         [](const ::testing::TestParamInfo<EditFormat>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
