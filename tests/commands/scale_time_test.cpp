// Scaling the time of a range on a 4/4 song at 384 clocks per quarter: event
// times, note durations and subsection lengths of the selected tracks, and
// with every track selected the markers and tempo events of the range; each
// value computed here from the rule (start + truncate((t - start) x n / d),
// lengths truncated but at least 1).
#include "commands/scale_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audiofiles/wiring.h"
#include "core/pascal_strings.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "commands/tempo_changes.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"
#include "model/track_numbers.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/test_env.h"
#include "tests/commands/command_song_fixture.h"

namespace {

int32_t Scaled(int32_t t, int32_t start, int32_t n, int32_t d) {
  return start + int32_t(std::trunc(double(t - start) * n / d));
}
int32_t ScaledLength(int32_t l, int32_t n, int32_t d) {
  return std::max(1, int32_t(std::trunc(double(l) * n / d)));
}

class ScaleTimeTest : public CommandSong {
 protected:
  void SetUp() override { MakeCommandSong(2); }
};

TEST_F(ScaleTimeTest, EventsOfTheRangeOnSelectedTracksScaleByTheRatio) {
  struct Case {
    int32_t start, end, n, d;
  };
  const std::vector<Ev> given = {NoteEv(100, 60, 90, 96), NoteEv(385, 62, 90, 96), ShortEv(600, 0xB0, 7, 100),
                                 NoteEv(1000, 64, 90, 2),  NoteEv(1536, 65, 90, 0), NoteEv(3000, 67, 90, 50)};
  const Case cases[] = {{1, 1537, 2, 1}, {1, 1537, 1, 3}, {300, 1200, 3, 2}, {101, 2000, 5, 7}};
  for (const Case& c : cases) {
    Give(0, given);
    Give(1, given);
    SelectTrackRange(0, 0);
    SelectRange(c.start, c.end);
    RunScaleTime(c.n, c.d, false);
    std::vector<Ev> expected;
    for (Ev e : given) {
      if (e.time >= c.start && e.time < c.end) {
        e.time = Scaled(e.time, c.start, c.n, c.d);
        if (e.IsNote() && e.duration != 0) e.duration = ScaledLength(e.duration, c.n, c.d);
      }
      expected.push_back(e);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    EXPECT_EQ(Read(0), expected) << c.n << "/" << c.d << " over " << c.start << ".." << c.end;
    EXPECT_EQ(Read(1), given);
    UndoLastStep();
    EXPECT_EQ(Read(0), given);
    DisposeHandleAndClear(&TrackAt(0)->eventList);
    DisposeHandleAndClear(&TrackAt(1)->eventList);
  }
  // The cases of the rule's own words.
  EXPECT_EQ(Scaled(385, 1, 2, 1), 769);
  EXPECT_EQ(Scaled(101, 1, 1, 3), 34);
  EXPECT_EQ(ScaledLength(2, 1, 3), 1);
}

TEST_F(ScaleTimeTest, SubsectionLengthsMarkersAndTempoEventsFollowWhenEveryTrackIsSelected) {
  SetCurrentTrackIndex(0);
  SelectTrackRange(0, 1);
  SelectRange(1, 3073);
  // A placement 70,000 clocks long (its length's bits 16-23 in their own byte).
  const SubsectionEvent placement{400, 0, kEventKindSubsection, 0, 0, 1, 0, kEventLongMarker, uint16_t(70000 & 0xFFFF)};
  const auto* b = reinterpret_cast<const uint8_t*>(&placement);
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), std::vector<uint8_t>(b, b + sizeof placement)));
  ASSERT_EQ(AddMarker(PStringLiteral("Verse"), 769, 0, false, 0), noErr);
  ASSERT_EQ(AddMarker(PStringLiteral("Coda"), 5000, 0, false, 0), noErr);
  ASSERT_EQ(SetTempoAt(1537, 1000), noErr);
  RunScaleTime(3, 2, true);
  const auto* sub = static_cast<const SubsectionEvent*>(TbHandleDeref(TrackAt(0)->eventList));
  EXPECT_EQ(int32_t{sub->time}, Scaled(400, 1, 3, 2));
  EXPECT_EQ(SubsectionEventLength(reinterpret_cast<const TrackEvent*>(sub)), ScaledLength(70000, 3, 2));
  EXPECT_EQ(int32_t{GetMarker(0)->time}, Scaled(769, 1, 3, 2));
  EXPECT_EQ(int32_t{GetMarker(1)->time}, 5000);  // beyond the range
  const ConductorEvent* tempo = GetConductorList(gCurrentSection);
  ASSERT_EQ(tempo->type, kConductorTempo);
  EXPECT_EQ(int32_t{tempo->time}, Scaled(1537, 1, 3, 2));
}

TEST_F(ScaleTimeTest, AZeroDenominatorOrAnEmptyRangeChangesNothing) {
  const std::vector<Ev> given = {NoteEv(100, 60, 90, 96)};
  Give(0, given);
  SelectTrackRange(0, 0);
  SelectRange(1, 1537);
  RunScaleTime(2, 0, false);
  EXPECT_EQ(Read(0), given);
  SelectRange(50, 50);
  RunScaleTime(2, 1, false);
  EXPECT_EQ(Read(0), given);
}

// Scale Time on an audio track of a sine at 44.1 kHz (120 BPM, 384 clocks a
// quarter: 22,050 frames a quarter) over quarters 2 and 3: the range's
// frames become round(length x n / d) frames read by a straight line between
// the input frames at j x d / n; the audio after the range moves with its
// end when the insert/delete switch is on, else stays where it was (a
// longer range covers its first frames, a shorter one leaves silence). One
// undo step gives the samples back; the original file is never written.
class ScaleTimeAudio : public CommandSong {
 protected:
  static constexpr int kQuarter = 22050;
  static constexpr int kFrames = 4 * kQuarter;
  static constexpr int64_t kStart = kQuarter, kEnd = 3 * kQuarter;

  void SetUp() override {
    MakeCommandSong(2);
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    song_ = std::make_unique<EditOutputSong>("scale_time_audio");
    for (int i = 0; i < kFrames; ++i) before_.push_back(int(std::trunc(12000 * std::sin(2 * M_PI * i / 441.0))));
    bytes_ = BigEndian16(before_);
    const uint16_t file = EnterTestAudioFile("scale_time_audio_file", bytes_, &path_);
    SelectTrackNumber(0);
    gCurrentTrack->audioData = NewTestAudioData(NewTestRegionTable({{file, 0, kFrames, false}}, 1, 16, 44100.0f),
                                                FourCC("twos"), 1, 16, 44100.0f);
    gCurrentTrack->kind = kTrackKindAudio;
    SetTrackSelectedBit(0);
    SelectRange(1 + 384, 1 + 3 * 384);
  }
  void TearDown() override {
    CommandSong::TearDown();
    ReleaseTestAudioFiles();
    gAudioFilesHooks = savedHooks_;
    song_.reset();
  }
  std::vector<int> Samples(int frames) {
    SelectTrackNumber(0);
    return ReadTestTrackSamples16(gCurrentTrack->audioData, frames, 1);
  }
  // The range read at input position p by a straight line (the last frame
  // held past its end).
  double Between(double p) const {
    const auto k = int64_t(std::floor(p));
    const double at = before_[size_t(kStart + std::min<int64_t>(k, kEnd - kStart - 1))];
    const double next = before_[size_t(kStart + std::min<int64_t>(k + 1, kEnd - kStart - 1))];
    return at + (p - double(k)) * (next - at);
  }

  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
  std::unique_ptr<EditOutputSong> song_;
  std::vector<int> before_;
  std::string bytes_, path_;
};

TEST_F(ScaleTimeAudio, TheRangesFramesAreStretchedAndWhatFollowsMovesOnlyWhenAsked) {
  struct Case {
    int32_t n, d;
    bool insertDelete;
  };
  for (const Case c : {Case{2, 1, true}, Case{2, 1, false}, Case{1, 2, true}, Case{1, 2, false}, Case{3, 4, false}}) {
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d) + (c.insertDelete ? " moving what follows" : ""));
    RunScaleTime(c.n, c.d, false, uint8_t(kScaleTimeStretchAudio | (c.insertDelete ? kScaleTimeInsertDeleteAudio : 0)));
    const auto made = int64_t(std::llround(double(kEnd - kStart) * c.n / c.d));
    const int64_t total = c.insertDelete ? kFrames - (kEnd - kStart) + made : std::max<int64_t>(kFrames, kStart + made);
    const std::vector<int> after = Samples(int(total));
    std::string difference;
    const auto check = [&](int64_t at, double want, double tolerance) {
      if (difference.empty() && std::fabs(after[size_t(at)] - want) > tolerance)
        difference = "frame " + std::to_string(at) + " holds " + std::to_string(after[size_t(at)]) + ", wanted " +
                     std::to_string(want);
    };
    for (int64_t f = 0; f < kStart; ++f) check(f, before_[size_t(f)], 0);
    // Computed in another order than the edit: a hair either side of an
    // integer before it is cut.
    for (int64_t j = 0; j < made; ++j) check(kStart + j, std::trunc(Between(double(j) * c.d / c.n)), 1);
    for (int64_t f = kEnd; f < kFrames; ++f) {
      if (c.insertDelete) {
        check(kStart + made + f - kEnd, before_[size_t(f)], 0);
      } else if (f >= kStart + made) {
        check(f, before_[size_t(f)], 0);
      }
    }
    // A shorter range leaves silence up to where the range ended.
    if (!c.insertDelete)
      for (int64_t f = kStart + made; f < kEnd; ++f) check(f, 0, 0);
    EXPECT_EQ(difference, "");
    UndoLastStep();
    EXPECT_EQ(Samples(kFrames), before_);
    EXPECT_EQ(ReadFileBytes(path_), bytes_);
  }
}

// Fitting a range's tempos to a duration 4/5 of what it lasts: each stretch
// takes the fastest tempo a tick of which lasts no less than its share
// (1200 x 5/4 = 1500 on the first stretch, about 1250 on the second; a
// tick at tempo T lasts 600 / (T x 384) seconds), the stretch moving to the
// next faster tempo part way when the slower overshoots, so that the range
// then lasts the new duration within one tick; the tempo events outside the
// range stay.
TEST_F(ScaleTimeTest, TemposFittedToADurationMakeTheRangeLastIt) {
  gClocksPerQuarter = 384;  // the song's clocks per quarter
  LoadTempoTables();
  gCurrentSection->defaultTempo = 1200;
  ASSERT_EQ(SetTempoAt(1537, 1000), noErr);
  ASSERT_EQ(SetTempoAt(5000, 900), noErr);
  SelectRange(1, 3073);
  const double before = double(TicksToSubframes(3073)) - TicksToSubframes(1);
  const double wanted = before * 4 / 5;
  ASSERT_TRUE(ScaleTemposToDuration(1, 3073, before, wanted));
  EXPECT_EQ(TempoInForceAt(1), 1500);
  const int32_t second = TempoInForceAt(1537);
  EXPECT_GE(second, 1249);
  EXPECT_LE(second, 1251);
  EXPECT_NEAR(double(TicksToSubframes(3073)) - TicksToSubframes(1), wanted, TicksToSubframesAtTempo(1500, 1) + 1.0);
  EXPECT_EQ(TempoInForceAt(5000), 900);
  // Nothing for durations that are not positive or an empty range.
  EXPECT_FALSE(ScaleTemposToDuration(1, 3073, before, 0.0));
  EXPECT_FALSE(ScaleTemposToDuration(50, 50, before, wanted));
}

}  // namespace
