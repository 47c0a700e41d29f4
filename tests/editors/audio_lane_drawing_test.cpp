// The graphic editor's audio lane: the track's waveform at the editor's
// zoom and view start, each tick at the editor's own x for it, nothing left
// of the time axis' origin, and nothing for a track without audio.
#include "editors/audio_lane_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/waveform_drawing.h"
#include "editors/audio_lane_clicks.h"
#include "editors/editor_time_axis.h"
#include "midi/files/setup_record.h"
#include "model/audio_records.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kWidth = 400, kHeight = 60;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kFrames = 50000;

class AudioLane : public ::testing::Test {
 protected:
  // The program's resources hold the lane's texts.
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "audio-lane"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  static inline ResFileRef resources_ = -1;

  void SetUp() override {
    song_ = MakeTempoSong();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    std::vector<int> values;
    for (int f = 0; f < kFrames; ++f) {
      values.push_back(int(std::lround(std::sin(f * 0.003) * 20000 * (f % 7000) / 7000.0)) | 1);
    }
    const uint16_t file = EnterTestAudioFile("audio_lane", BigEndian16(values));
    const Handle data =
        NewTestAudioData(NewTestRegionTable({{file, 0, kFrames, false}}, 1, 16, 44100.0f), kSampleTwos, 1, 16, 44100.0f);
    AudioChannelData* d = AudioChannelDataOf(data);
    d->colour[0] = 0x10;
    d->colour[1] = 0x80;
    d->colour[2] = 0x30;
    // Drawn from the samples each time: no builder thread here.
    d->overviewState = kOverviewStateNone;
    track_ = SectionFirstTrack(gCurrentSection);
    track_->audioData = data;
    savedOrigin_ = gEditorTimeOrigin;
    savedStart_ = gViewStartTick;
  }
  void TearDown() override {
    gEditorTimeOrigin = savedOrigin_;
    gViewStartTick = savedStart_;
    SetEditorZoom(0, 0.0);
    TbHandleDispose(AudioChannelDataOf(track_->audioData)->regions);
    TbHandleDispose(track_->audioData);
    track_->audioData = 0;
    ReleaseTestAudioFiles();
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    FreeTempoSong(song_);
  }

  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) all.push_back(DrawSurfacePixel(port_->surface, x, y));
    return all;
  }

  // The track plays a region, a gap and a region (20000, 10000 and 20000
  // frames) in place of its whole file, at an eighth of a pixel a tick
  // from x 30 and tick 1; the table.
  Handle UseThreeRegions() {
    const Handle table =
        NewTestRegionTable({{0, 0, 20000, false}, {0, 0, 10000, true}, {0, 40000, 20000, false}}, 1, 16, 44100.0f);
    AudioChannelData* data = AudioChannelDataOf(track_->audioData);
    whole_ = data->regions;
    data->regions = table;
    SetEditorZoom(3, 0.0);
    gEditorTimeOrigin = 30;
    gViewStartTick = 1;
    return table;
  }
  void RestoreWholeRegion(Handle table) {
    AudioChannelDataOf(track_->audioData)->regions = whole_;
    TbHandleDispose(table);
  }

  Handle song_ = 0;
  Handle whole_ = 0;
  TbPort* port_ = nullptr;
  Track* track_ = nullptr;
  int16_t savedOrigin_ = 0;
  int32_t savedStart_ = 0;
};

TEST_F(AudioLane, TheWaveformFollowsTheEditorsZoomAndViewStart) {
  const Rect lane{10, 0, 50, kWidth};
  struct Case {
    int16_t level;  // 2^-level pixels per clock
    int32_t viewStart;
  };
  for (const Case c : {Case{0, 1}, Case{0, 200}, Case{2, 1}, Case{3, 150}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " from tick " + std::to_string(c.viewStart));
    SetEditorZoom(c.level, 0.0);
    gEditorTimeOrigin = 30;
    gViewStartTick = c.viewStart;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintAudioLane(track_, lane);
    const std::vector<uint32_t> drawn = Pixels();
    // The same waveform drawn where the test places the view: tick t at
    // 30 + (t - view start) x 2^-level, right of x 30 only.
    WaveformView view;
    view.lane = Rect{lane.top, 30, lane.bottom, lane.right};
    view.firstTick = c.viewStart;
    view.endTick = 1 << 20;
    view.originX = 30;
    view.pixelsPerTick = std::ldexp(1.0, -c.level);
    view.colour = TbRGBColor{0x1010, 0x8080, 0x3030};
    DrawSurfaceFill(port_->surface, kWhite);
    ASSERT_EQ(DrawWaveformFromSamples(track_->audioData, view), noErr);
    // Beside the waveform the lane holds only the region's frame, whose top
    // edge runs along the lane's second row.
    const std::vector<uint32_t> waveform = Pixels();
    const uint32_t frameColour = drawn[size_t((lane.top + 1) * kWidth + 40)];
    EXPECT_NE(frameColour, kWhite);
    int framePixels = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] == waveform[i]) continue;
      ++framePixels;
      EXPECT_EQ(drawn[i], frameColour) << "at " << i % kWidth << "," << i / kWidth;
    }
    EXPECT_GT(framePixels, 0);
    int inked = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool ink = drawn[size_t(y * kWidth + x)] != kWhite;
        inked += ink;
        if (x < 30 || y < lane.top || y >= lane.bottom) EXPECT_FALSE(ink) << x << "," << y;
      }
    }
    EXPECT_GT(inked, kWidth / 2);
  }
}

// In the sample axis the lane shows the track's frames one by one where
// the axis places them: frame f at 30 + trunc((f - the view's first frame)
// x pixels per frame), 4 pixels at the closest level and 2^-(level + 5)
// from -5 on, the region framed over them; nothing left of the origin.
TEST_F(AudioLane, TheSampleAxisShowsEveryFrame) {
  const Rect lane{10, 0, 50, kWidth};
  const float savedRate = gAudioSampleRate;
  const int64_t savedSample = gViewStartSample;
  gAudioSampleRate = 44100.0f;
  for (const int16_t level : {int16_t(-6), int16_t(-5), int16_t(-2)}) {
    SCOPED_TRACE(level);
    SetEditorZoom(level, 0.0);
    ASSERT_TRUE(EditorAxisCountsSamples());
    gEditorTimeOrigin = 30;
    gViewStartSample = 12345;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintAudioLane(track_, lane);
    const std::vector<uint32_t> drawn = Pixels();
    SampleWaveformView view;
    view.lane = Rect{lane.top, 30, lane.bottom, lane.right};
    view.firstFrame = 12345;
    view.originX = 30;
    view.pixelsPerFrame = level == -6 ? 4.0 : std::ldexp(1.0, -(level + 5));
    view.colour = TbRGBColor{0x1010, 0x8080, 0x3030};
    DrawSurfaceFill(port_->surface, kWhite);
    ASSERT_EQ(DrawSamplesAtSampleZoom(track_->audioData, view), noErr);
    // Beside the frames the lane holds only the region's frame, whose top
    // edge runs along the lane's second row (the region reaches past both
    // sides of the view).
    const std::vector<uint32_t> frames = Pixels();
    const uint32_t frameColour = drawn[size_t((lane.top + 1) * kWidth + 40)];
    EXPECT_NE(frameColour, kWhite);
    int framePixels = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] == frames[i]) continue;
      ++framePixels;
      EXPECT_EQ(drawn[i], frameColour) << "at " << i % kWidth << "," << i / kWidth;
      const auto y = int(i / kWidth);
      EXPECT_TRUE(y == lane.top + 1 || y == lane.bottom - 1) << "at " << i % kWidth << "," << y;
    }
    EXPECT_GT(framePixels, kWidth - 30);
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool ink = drawn[size_t(y * kWidth + x)] != kWhite;
        inked += ink;
        if (x < 30) EXPECT_FALSE(ink) << x << "," << y;
      }
    EXPECT_GT(inked, kWidth - 30);
  }
  gAudioSampleRate = savedRate;
  gViewStartSample = savedSample;
}

// Two regions with a gap between them: each region framed across the lane
// from its first tick's x to its last's, its name inside at the bottom
// left; the gap has no frame.
TEST_F(AudioLane, RegionsAreFramedAndNamedAndGapsAreNot) {
  const Handle table = UseThreeRegions();
  const Rect lane{10, 0, 50, kWidth};
  auto paint = [&](const char* name) {
    auto* first = static_cast<AudioRegion*>(TbHandleDeref(table));
    first->name[0] = uint8_t(std::strlen(name));
    std::memcpy(first->name + 1, name, first->name[0]);
    DrawSurfaceFill(port_->surface, kWhite);
    PaintAudioLane(track_, lane);
    return Pixels();
  };
  const std::vector<uint32_t> unnamed = paint("");
  const std::vector<uint32_t> named = paint("Verse");
  ConductorState state = {};
  auto xOf = [&](int64_t frame) {
    return 30 + int(std::floor((SamplesToClocks(&state, frame, 44100.0f) - 1) / 8.0));
  };
  const int aEnd = xOf(20000), bStart = xOf(30000), bEnd = xOf(50000);
  auto at = [&](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y * kWidth + x)]; };
  const int frameRow = lane.top + 1;
  // The top edge of each frame (clear of its rounded corners), none over the gap.
  EXPECT_NE(at(unnamed, 40, frameRow), kWhite);
  EXPECT_NE(at(unnamed, bStart + 10, frameRow), kWhite);
  for (int x = aEnd + 2; x < bStart - 1; ++x) EXPECT_EQ(at(unnamed, x, frameRow), kWhite) << x;
  // The right edge of the second region down the lane's middle rows.
  EXPECT_NE(at(unnamed, bEnd, lane.top + 12), kWhite);
  // The name changes pixels only inside the first region, near its bottom.
  int changed = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (at(named, x, y) == at(unnamed, x, y)) continue;
      ++changed;
      EXPECT_TRUE(x > 30 && x <= aEnd && y > lane.top + 10 && y < lane.bottom) << x << "," << y;
    }
  }
  EXPECT_GT(changed, 10) << "the name is drawn";
  RestoreWholeRegion(table);
}

// A region the edit range takes in some of, on a selected track, shows
// its two corner handles: squares of the handle's side in the frame's
// top-left and bottom-right corners, and nothing else changes. A range
// over the gap alone, or an unselected track, shows none.
TEST_F(AudioLane, ASelectedRegionShowsItsCornerHandles) {
  const Handle table = UseThreeRegions();
  const Rect lane{10, 0, 50, kWidth};
  const TrackSelection savedSelection = gTrackSelection;
  const int32_t savedStart = gSelectionStartTick, savedEnd = gSelectionEndTick;
  ConductorState state = {};
  auto tickOf = [&](int64_t frame) { return SamplesToClocks(&state, frame, 44100.0f); };
  auto xOf = [&](int64_t frame) { return 30 + int(std::floor((tickOf(frame) - 1) / 8.0)); };
  auto paint = [&](bool selected, int32_t from, int32_t to) {
    gTrackSelection = TrackSelection{};
    if (selected) {
      track_->number = 0;
      SetTrackSelectedBit(0);
      RecomputeSelectionBounds(&gTrackSelection, true);
    }
    SetRangeTicks(from, to);
    DrawSurfaceFill(port_->surface, kWhite);
    PaintAudioLane(track_, lane);
    return Pixels();
  };
  const std::vector<uint32_t> plain = paint(false, 1, 1);
  // The range from inside the gap into the second region.
  const std::vector<uint32_t> second = paint(true, tickOf(25000), tickOf(35000));
  EXPECT_EQ(paint(false, tickOf(25000), tickOf(35000)), plain);
  EXPECT_EQ(paint(true, tickOf(21000), tickOf(29000)), plain);
  // The second region's frame runs from its first column to one past its
  // last, from the lane's second row to its bottom.
  const int left = xOf(30000), right = xOf(50000) + 1, top = lane.top + 1, bottom = lane.bottom;
  const int side = kRegionHandleSize;
  auto inHandle = [&](int x, int y) {
    return (x >= left && x < left + side && y >= top && y < top + side) ||
           (x >= right - side && x < right && y >= bottom - side && y < bottom);
  };
  int changed = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t now = second[size_t(y * kWidth + x)];
      if (inHandle(x, y)) {
        EXPECT_NE(now, kWhite) << x << "," << y;
      } else {
        EXPECT_EQ(now, plain[size_t(y * kWidth + x)]) << x << "," << y;
      }
      changed += now != plain[size_t(y * kWidth + x)] ? 1 : 0;
    }
  }
  EXPECT_GT(changed, side * side);
  gTrackSelection = savedSelection;
  gSelectionStartTick = savedStart;
  gSelectionEndTick = savedEnd;
  RestoreWholeRegion(table);
}

// A stereo track's lane has "L" and "R" in its header strip, one on each
// half of the lane; a mono track's strip stays empty.
TEST_F(AudioLane, AStereoLaneNamesItsChannelsInItsHeaderStrip) {
  const Rect lane{10, 30, 50, kWidth};
  SetEditorZoom(0, 0.0);
  gEditorTimeOrigin = 30;
  gViewStartTick = 1;
  auto strip = [&](int top, int bottom) {
    int inked = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 30; ++x) inked += DrawSurfacePixel(port_->surface, x, y) != kWhite;
    return inked;
  };
  DrawSurfaceFill(port_->surface, kWhite);
  PaintAudioLane(track_, lane);
  EXPECT_EQ(strip(0, kHeight), 0) << "mono";
  AudioChannelData* data = AudioChannelDataOf(track_->audioData);
  data->format.channels = 2;
  data->overviewState = kOverviewStateUnreadable;  // the letters alone
  DrawSurfaceFill(port_->surface, kWhite);
  PaintAudioLane(track_, lane);
  EXPECT_GT(strip(lane.top, 30), 5) << "L on the upper half";
  EXPECT_GT(strip(30, lane.bottom), 5) << "R on the lower half";
  EXPECT_EQ(strip(0, lane.top) + strip(lane.bottom, kHeight), 0);
  data = AudioChannelDataOf(track_->audioData);
  data->format.channels = 1;
}

// While the overview is built in the background the lane draws the samples
// and says so, centred in the lane; once built it draws the overview and
// says nothing.
TEST_F(AudioLane, TheLaneSaysSoWhileItsOverviewIsBuilt) {
  const Rect lane{10, 0, 50, kWidth};
  const std::string building = "Building Audio Overview...";
  SetEditorZoom(0, 0.0);
  gEditorTimeOrigin = 30;
  gViewStartTick = 1;
  const Handle data = track_->audioData;
  AudioChannelDataOf(data)->overviewState = kOverviewStateReady;
  const auto textsDrawn = [&] {
    std::vector<DrawTextRecord> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.text == building) texts.push_back(r);
    return texts;
  };
  DrawTextJournalClear();
  PaintAudioLane(track_, lane);
  const std::vector<DrawTextRecord> shown = textsDrawn();
  ASSERT_EQ(shown.size(), 1u);
  Str255 text = {};
  text[0] = uint8_t(building.size());
  std::memcpy(text + 1, building.data(), building.size());
  EXPECT_EQ(shown[0].rect.left, (lane.left + lane.right - TbTextWidth(text)) / 2);
  EXPECT_GE(shown[0].rect.top, lane.top);
  EXPECT_LE(shown[0].rect.bottom, lane.bottom);
  while (IsOverviewBuildRunning()) std::this_thread::yield();
  EXPECT_EQ(CollectBuiltOverviews(), 1);
  DrawTextJournalClear();
  PaintAudioLane(track_, lane);
  EXPECT_TRUE(textsDrawn().empty()) << "an overview that is there is drawn without a word";
  WaitForOverviewBuilder();
  DropTrackOverview(data);
  AudioChannelDataOf(data)->overviewState = kOverviewStateNone;
}

TEST_F(AudioLane, ATrackWithoutAudioDrawsNothing) {
  const Handle data = track_->audioData;
  track_->audioData = 0;
  DrawSurfaceFill(port_->surface, kWhite);
  PaintAudioLane(track_, Rect{10, 0, 50, kWidth});
  track_->audioData = data;
  for (uint32_t pixel : Pixels()) ASSERT_EQ(pixel, kWhite);
}

}  // namespace
