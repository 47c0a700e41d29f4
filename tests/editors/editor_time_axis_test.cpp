// The editor's time axis: zoom levels and their limits by resolution, the
// play cursor's width, and the conversions between times and window x in
// the clock axis and the sample axis, each checked against the scale rule
// computed here.
#include "editors/editor_time_axis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/resolution.h"
#include "model/time_ruler.h"

namespace {

// The scale a level stands for: 2^-L pixels a clock; in the sample axis
// 2^-(L + 5) pixels a frame, except the closest level, four pixels a frame.
double ScaleOf(int level) {
  // The general rule below would give 2^1 = 2 pixels a frame at level -6, so this level needs its
  // own branch. Level -5 gives 1 pixel a frame and level -1 gives 1/16.
  if (level == -6) return 4.0;
  return level < 0 ? std::pow(2.0, -(level + 5)) : std::pow(2.0, -level);
}

// The limits are compared while x is still a double, because converting a double outside the
// int32_t range is undefined.
int32_t Clamped(double x) {
  if (x < -16385) return -16385;
  if (x > 16385) return 16385;
  return int32_t(x);  // truncated
}

class EditorTimeAxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedResolution_ = gDocClocksPerQuarter;
    gDocClocksPerQuarter = 384;
    gEditorTimeOrigin = 40;
    gViewStartTick = 1;
    gViewStartSample = 0;
  }
  void TearDown() override {
    // The resolution goes back before the zoom is set, since the widest level allowed depends on
    // it.
    gDocClocksPerQuarter = savedResolution_;
    SetEditorZoom(4, 0.0);
    gEditorTimeOrigin = 0;
    gViewStartTick = 1;
    gViewStartSample = 0;
  }
  int32_t savedResolution_ = 0;
};

// Up to 96 clocks each doubling of the resolution allows one more level; from 192 on the limit
// stays at 12.
TEST_F(EditorTimeAxisTest, LargestLevelFollowsTheResolution) {
  const struct {
    int32_t clocksPerQuarter;
    int16_t largest;
  } cases[] = {{24, 7}, {48, 8}, {96, 9}, {192, 12}, {384, 12}, {960, 12}};
  for (const auto& c : cases) {
    gDocClocksPerQuarter = c.clocksPerQuarter;
    EXPECT_EQ(LargestEditorZoomLevel(), c.largest) << c.clocksPerQuarter;
  }
}

TEST_F(EditorTimeAxisTest, ZoomIsLimitedAndTheScaleFollowsALimitedLevel) {
  const struct {
    const char* what;
    int32_t clocksPerQuarter;
    int16_t level;
    double scale;
    int16_t wantLevel;
    double wantScale;  // 0: the scale of wantLevel
  } cases[] = {
      {"level alone", 384, 3, 0.0, 3, 0.0},
      {"one pixel a clock", 384, 0, 0.0, 0, 0.0},
      {"widest at 96", 96, 15, 0.0, 9, 0.0},
      {"widest at 384", 384, 13, 0.0, 12, 0.0},
      {"widest at 24 with a scale", 24, 10, 0.001, 7, 0.0},
      {"closest", 384, -9, 0.0, -6, 0.0},
      {"a sample level", 384, -3, 0.0, -3, 0.0},
      {"a scale kept as given", 384, 3, 0.3, 3, 0.3},
      {"sample level from a scale", 384, -1, 0.1, int16_t(std::trunc(std::log2(1 / 0.1)) - 5), 0.1},
      {"sample scale beyond the closest", 384, -1, 8.0, -6, 0.0},
      {"sample scale of two pixels is the closest level", 384, -1, 2.0, -6, 0.0},
  };
  // A limited level drops the scale given with it: level 10 at 24 clocks becomes 7, with 2^-7
  // instead of 0.001. In the sample axis the scale picks the level: 0.1 gives trunc(3.32) - 5 = -2
  // although -1 was asked, and 2.0 gives -1 - 5 = -6, whose scale is then 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gDocClocksPerQuarter = c.clocksPerQuarter;
    SetEditorZoom(c.level, c.scale);
    EXPECT_EQ(gEditorZoomLevel, c.wantLevel);
    EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, c.wantScale > 0 ? c.wantScale : ScaleOf(c.wantLevel));
    EXPECT_EQ(EditorAxisCountsSamples(), c.wantLevel < 0);
  }
}

TEST_F(EditorTimeAxisTest, PlayCursorWidthByLevel) {
  const struct {
    int16_t level;
    int16_t width;
  } cases[] = {{-6, 4}, {-2, 4}, {0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {12, 1}};
  for (const auto& c : cases) {
    SetEditorZoom(c.level, 0.0);
    EXPECT_EQ(gPlayCursorWidth, c.width) << c.level;
  }
}

// From level -5 to -1 the step is 2^(level + 10) frames, which is 32 pixels at each of these
// levels: 128 frames at a quarter pixel for level -3.
TEST_F(EditorTimeAxisTest, TheScrollArrowsStepManyFramesInTheAudioView) {
  const struct {
    int16_t level;
    int32_t step;
  } cases[] = {{-6, 1}, {-5, 1 << 5}, {-3, 1 << 7}, {-1, 1 << 9}, {0, 1}, {7, 1}};
  for (const auto& c : cases) {
    SetEditorZoom(c.level, 0.0);
    EXPECT_EQ(EditorLineScrollStep(), c.step) << c.level;
  }
}

TEST_F(EditorTimeAxisTest, ClocksToXInTheClockAxis) {
  for (const int16_t level : {0, 2, 5, 9}) {
    SetEditorZoom(level, 0.0);
    const double ppc = ScaleOf(level);
    const struct {
      int32_t tick, start;
    } cases[] = {{1, 1}, {100, 1}, {1537, 769}, {769, 1537}, {3, 1}, {2000000000, 1}, {1, 2000000000}};
    for (const auto& c : cases) {
      // The origin is added before truncation, which matters left of it: at level 9, tick 769 from
      // 1537 is -1.5 + 40 = 38.5, so 38, where truncating first would give 39.
      EXPECT_EQ(ClocksToEditorX(c.tick, c.start), Clamped((double(c.tick) - c.start) * ppc + 40))
          << "level " << level << " tick " << c.tick << " from " << c.start;
    }
  }
  // A scale kept as given converts with that scale.
  SetEditorZoom(3, 0.3);
  // The kept scale gives x 70; the level's own 1/8 would give 52.
  EXPECT_EQ(ClocksToEditorX(101, 1), Clamped(100 * 0.3 + 40));
}

TEST_F(EditorTimeAxisTest, XToClocksInvertsWithinAPixel) {
  SetEditorZoom(2, 0.0);
  // At level 2 a pixel is 4 clocks, so x 140 lies 100 * 4 = 400 clocks after the view start.
  gViewStartTick = 961;
  const struct {
    int32_t x;
    bool clamp;
    int32_t tick;
  } cases[] = {
      {40, false, 961},
      {41, false, 965},
      {140, false, 961 + 400},
      {30, false, 961 - 40},
      {30, true, 961},                // left of the origin counts as the origin
      {-16000, false, 1},             // never before the first tick
  };
  for (const auto& c : cases) EXPECT_EQ(EditorXToClocks(c.x, c.clamp), c.tick) << c.x;
}

TEST_F(EditorTimeAxisTest, SamplePositionsToXAndBack) {
  gViewStartSample = 1000000;
  for (const int16_t level : {-6, -5, -3, -1}) {
    SetEditorZoom(level, 0.0);
    const double ppf = ScaleOf(level);
    for (const int64_t p : {int64_t(1000000), int64_t(1000003), int64_t(1000640), int64_t(999900),
                            int64_t(1) << 40, int64_t(0), -(int64_t(1) << 50)}) {
      // Here the pixel offset is truncated before the origin is added, unlike in the clock axis:
      // at level -1, 100 frames before the view start is -6.25, so -6 and x 34.
      EXPECT_EQ(MsToEditorX(p), Clamped(std::trunc(double(p - 1000000) * ppf) + 40))
          << "level " << level << " position " << p;
    }
    for (const int32_t x : {40, 41, 45, 200, 39, 0}) {
      // Rounding only shows at level -6, as a pixel is a whole number of frames at the other
      // levels tested. There x 39 is -0.25 frames, which floor takes to the frame before the view
      // start.
      const double frames = (x - 40) / ppf;
      // The closest level shifts (floor); the others divide (truncated).
      const int64_t want = 1000000 + int64_t(level == -6 ? std::floor(frames) : std::trunc(frames));
      EXPECT_EQ(EditorXToMs(x), want) << "level " << level << " x " << x;
    }
  }
}

TEST_F(EditorTimeAxisTest, FarTimesAreClampedToTheWindowReach) {
  SetEditorZoom(-6, 0.0);
  // Four pixels a frame would take this product past 64 bits, so the limit has to hold without an
  // integer overflow.
  EXPECT_EQ(MsToEditorX(INT64_MAX), 16385);
  EXPECT_EQ(MsToEditorX(INT64_MIN + 1), -16385);
  SetEditorZoom(0, 0.0);
  EXPECT_EQ(ClocksToEditorX(INT32_MAX, 1), 16385);
  EXPECT_EQ(ClocksToEditorX(1, INT32_MAX), -16385);
}

}  // namespace
