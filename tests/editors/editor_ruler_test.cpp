// The graphic editor's ruler and beat grid on an offscreen surface: bar
// lines, beats and subdivisions at the x the time axis gives them, across a
// meter change from 4/4 to 7/8, thinned out at wide zoom; the labels as bar
// numbers or, with the SMPTE display switch, as time codes; and a strip
// drawn alone equal to the same strip of a whole drawing. Every expected x
// is computed here from the bar lengths and the zoom's scale.
#include "editors/editor_ruler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/win32_helpers.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/step_entry_values.h"
#include "model/conductor_edits.h"
#include "model/conductor_state.h"
#include "model/document_header.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "model/conductor_bars.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/model/tempo_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

constexpr int16_t kWidth = 1000, kHeight = 120;
constexpr int16_t kOrigin = 40;
constexpr int32_t kQuarter = 384;
constexpr int32_t kFourFourBar = 4 * kQuarter, kSevenEightBar = 7 * kQuarter / 2;
// The meter turns 7/8 at the start of this bar (0-based).
constexpr int32_t kChangeBar = 2;
constexpr int32_t kLastBar = 400;
constexpr int16_t kGround = 5;
const Rect kRuler{0, kOrigin, 30, kWidth};
const Rect kLane{40, kOrigin, kHeight, kWidth};

// The tick where bar b starts: 4/4 bars before the change, 7/8 after.
int32_t BarTick(int32_t b) {
  if (b <= kChangeBar) return 1 + b * kFourFourBar;
  return 1 + kChangeBar * kFourFourBar + (b - kChangeBar) * kSevenEightBar;
}
int32_t BeatsOf(int32_t b) { return b < kChangeBar ? 4 : 7; }
int32_t BeatLength(int32_t b) { return b < kChangeBar ? kQuarter : kQuarter / 2; }

// x on the clock axis at level L: (t - view start) / 2^L, truncated, from
// the origin; the view starts at tick 1.
int32_t X(int32_t tick, int16_t level) { return ((tick - 1) >> level) + kOrigin; }

uint32_t Entry(int n) { return SchemeEntryPixel(n); }

class EditorRuler : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    InstallDistinctSchemeColours();
    gListRowHeight = 15;
    gListFontMeasures.descent = 3;
    gEditorTimeOrigin = kOrigin;
    gViewStartTick = 1;
    gDocHeader.eventListDisplay = 0;
    gNoteValueButtons = 0;
    gQuantizeLength = 0;
    gCurrentSection->lastBarLow = kLastBar;
    gCurrentSection->lastBarHigh = 0;
    gConductorState.beatsPerBar = 7;
    gConductorState.clocksPerBeat = kQuarter / 2;
    gConductorState.clocksPerBar = kSevenEightBar;
    ASSERT_EQ(SetTimeSignatureAt(BarTick(kChangeBar)), noErr);
    GetMeterAtTime(1);
  }
  void TearDown() override {
    RemoveDistinctSchemeColours();
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    TempoSong::TearDown();
  }

  void Zoom(int16_t level) { SetEditorZoom(level, 0.0); }
  void EraseAll() {
    const Rect all{0, 0, kHeight, kWidth};
    TbClipRectSet(&all);
    SetSchemeBackColorForTest(kGround);
    TbRectErase(&all);
  }
  static void SetSchemeBackColorForTest(int n) {
    const TbRGBColor c{uint16_t(n << 8), 0xFF00, uint16_t((255 - n) << 8)};
    TbColorBackSet(&c);
  }
  uint32_t Pixel(int x, int y) const { return DrawSurfacePixel(port_->surface, x, y); }
  // The colours of one row of the lane, by x.
  std::vector<uint32_t> LaneRow(int y) const {
    std::vector<uint32_t> row;
    for (int x = 0; x < kWidth; ++x) row.push_back(Pixel(x, y));
    return row;
  }

  TbPort* port_ = nullptr;
};

// The subdivision of a beat of `beat` clocks at level L, as the ruler's
// rule gives it: a quarter of the beat (a third with triplets), halved while
// wider than 40 pixels; at 8 pixels or less half a beat with one line, or a
// whole beat with none when half a beat is under 8 pixels.
struct Grid {
  int32_t step, lines;
};
Grid ExpectedGrid(int32_t beat, int16_t level, bool triplet) {
  int32_t step = triplet ? beat / 3 : beat / 4, lines = triplet ? 2 : 3;
  int32_t px = step >> level;
  for (int32_t inc = triplet ? 3 : 4; px > 40 && step > kQuarter / 16; inc *= 2) {
    step /= 2;
    px /= 2;
    lines += inc;
  }
  if (px <= 8) {
    if (!triplet) {
      step = beat / 2;
      lines = 1;
    }
    if ((step >> level) < 8) {
      step = beat;
      lines = 0;
    }
  }
  return {step, lines};
}

TEST_F(EditorRuler, GridStepsFollowZoomAndTriplets) {
  const struct {
    int16_t level;
    bool triplet;
    int32_t beat;
    int32_t step, lines;
  } cases[] = {
      {0, false, kQuarter, 24, 15},      // sixteen lines a beat, 24 pixels apart
      {0, true, kQuarter, 32, 11},       // 128 -> 64 -> 32: twelve a beat
      {3, false, kQuarter, 96, 3},       // 12 pixels: four a beat
      {3, false, kQuarter / 2, 96, 1},   // 7/8 at level 3: half a beat
      {5, false, kQuarter, 384, 0},      // a beat alone
      {1, false, kQuarter, 48, 7},       // 48 -> 24 pixels: eight a beat
      {1, false, kQuarter / 2, 48, 3},   // 7/8: 24 pixels already
  };
  for (const auto& c : cases) {
    Zoom(c.level);
    gNoteValueButtons = c.triplet ? kNoteValueTriplet : 0;
    gConductorState.clocksPerBeat = c.beat;
    int32_t pixels = 0, lines = 0, step = 0, again = 0;
    ComputeRulerGrid(c.level, &pixels, &lines, &step, &again);
    EXPECT_EQ(step, c.step) << c.level << (c.triplet ? " triplet" : "");
    EXPECT_EQ(lines, c.lines) << c.level;
    EXPECT_EQ(again, step);
    EXPECT_EQ(pixels, step >> c.level) << c.level;
    const Grid g = ExpectedGrid(c.beat, c.level, c.triplet);
    EXPECT_EQ(g.step, c.step);
    EXPECT_EQ(g.lines, c.lines);
  }
}

TEST_F(EditorRuler, TheQuantizeSetDecidesTripletsWhenAQuantizeLengthIsSet) {
  Zoom(0);
  gConductorState.clocksPerBeat = kQuarter;
  gNoteValueButtons = kNoteValueTriplet;
  gQuantizeValueButtons = 0;
  gQuantizeLength = kQuarter / 4;
  int32_t pixels = 0, lines = 0, step = 0;
  ComputeRulerGrid(0, &pixels, &lines, &step, nullptr);
  EXPECT_EQ(step, 24);
  gQuantizeLength = 0;
  ComputeRulerGrid(0, &pixels, &lines, &step, nullptr);
  EXPECT_EQ(step, 32);
}

// Every bar, beat and subdivision line of the lane where the bars' lengths
// put it, in its colour, across the change to 7/8; nothing between them.
TEST_F(EditorRuler, LaneLinesFollowTheMeterChangeAtEachZoom) {
  for (int16_t level : {2, 3, 4}) {
    Zoom(level);
    EraseAll();
    DrawLaneBeatGrid(kLane, true);
    std::vector<uint32_t> expected(kWidth, Entry(kGround));
    // Later lines are drawn over earlier ones: subdivisions, then beats,
    // then bars win where they meet, as the drawing order does (a bar's
    // subdivisions come after its line, the next bar's line after them).
    for (int32_t b = 0; X(BarTick(b), level) < kWidth; ++b) {
      const int32_t start = BarTick(b);
      const int32_t barX = X(start, level);
      if (barX >= kOrigin) expected[barX] = Entry(kBarLineColor);
      const Grid g = ExpectedGrid(BeatLength(b), level, false);
      for (int32_t beat = 0; beat < BeatsOf(b); ++beat) {
        const int32_t beatTick = start + beat * BeatLength(b);
        const int32_t bx = X(beatTick, level);
        if (beat != 0 && bx >= kOrigin && bx < kWidth) expected[bx] = Entry(kBeatLineColor);
        for (int32_t k = 1; k <= g.lines; ++k) {
          const int32_t sx = X(beatTick + k * g.step, level);
          if (sx >= kOrigin && sx < kWidth) expected[sx] = Entry(kSubdivisionColor);
        }
      }
    }
    const std::vector<uint32_t> row = LaneRow(80);
    for (int x = kOrigin; x < kWidth; ++x) {
      ASSERT_EQ(row[x], expected[x]) << "level " << level << " x " << x;
    }
    // Left of the origin nothing is drawn; the lines run the lane's height.
    EXPECT_EQ(Pixel(kOrigin - 1, 80), Entry(kGround));
    const int32_t secondBar = X(BarTick(1), level);
    EXPECT_EQ(Pixel(secondBar, kLane.top), Entry(kBarLineColor));
    EXPECT_EQ(Pixel(secondBar, kLane.bottom - 1), Entry(kBarLineColor));
    EXPECT_EQ(Pixel(secondBar, kLane.top - 1), Entry(kGround));
  }
}

// At level 8 a 7/8 bar (1344 clocks) is 5 pixels, fewer than its 7 beats:
// only every fourth bar keeps its line, and no beat lines are drawn.
TEST_F(EditorRuler, WideZoomThinsTheBarLines) {
  constexpr int16_t kLevel = 8;
  Zoom(kLevel);
  EraseAll();
  DrawLaneBeatGrid(kLane, true);
  const std::vector<uint32_t> row = LaneRow(80);
  std::set<int32_t> barLines;
  for (int32_t b = kChangeBar; X(BarTick(b), kLevel) < kWidth && b < kLastBar; ++b) {
    if (b % 4 == 0) barLines.insert(X(BarTick(b), kLevel));
  }
  const int32_t from = X(BarTick(kChangeBar), kLevel);
  for (int x = from; x < kWidth; ++x) {
    const uint32_t want = barLines.count(x) != 0 ? Entry(kBarLineColor) : Entry(kGround);
    ASSERT_EQ(row[x], want) << "x " << x;
  }
}

// The bar numbers from 1, each 2 pixels right of its bar line, as many as
// the view shows; at level 8 only bars 1, 5, 9...
TEST_F(EditorRuler, LabelsAreBarNumbersAtTheirBarsAndThinOutAtWideZoom) {
  for (int16_t level : {3, 8}) {
    Zoom(level);
    EraseAll();
    DrawTextJournalClear();
    DrawEditorRulerBand(kRuler);
    std::vector<std::pair<std::string, int>> expected;
    const int32_t every = level < 7 ? 1 : 1 << (level - 6);
    for (int32_t b = 0; X(BarTick(b), level) <= kWidth && b < kLastBar; b += every) {
      expected.push_back({std::to_string(b + 1), X(BarTick(b), level) + 2});
    }
    std::vector<std::pair<std::string, int>> drawn;
    for (const DrawTextRecord& r : DrawTextJournalRead()) drawn.push_back({r.text, r.rect.left});
    // A label at the right edge is clipped away entirely.
    while (!drawn.empty() && drawn.size() < expected.size()) expected.pop_back();
    EXPECT_EQ(drawn, expected) << "level " << level;
  }
}

// Ticks under each label: per beat at level 3 (7 of them in a 7/8 bar),
// per bar of the span at level 8.
TEST_F(EditorRuler, TicksUnderTheLabelsMarkBeatsOrBars) {
  Zoom(3);
  EraseAll();
  DrawEditorRulerBand(kRuler);
  const int tickY = kRuler.bottom - 2;
  const int32_t bar = kChangeBar + 1;
  for (int32_t beat = 0; beat < 7; ++beat) {
    EXPECT_EQ(Pixel(X(BarTick(bar) + beat * kQuarter / 2, 3), tickY), Entry(kRulerLabelColor)) << beat;
  }
  EXPECT_EQ(Pixel(X(BarTick(bar) + kQuarter / 4, 3), tickY), Entry(kRulerGroundColor));
  EXPECT_EQ(Pixel(X(BarTick(bar), 3) + 1, kRuler.bottom - 5), Entry(kRulerGroundColor));  // 4 pixels high

  Zoom(8);
  EraseAll();
  DrawEditorRulerBand(kRuler);
  for (int32_t b = kChangeBar; b < kChangeBar + 8; ++b) {
    EXPECT_EQ(Pixel(X(BarTick(b), 8), tickY), Entry(kRulerLabelColor)) << b;
  }
}

// With the SMPTE switch the labels are hh:mm:ss:ff of each bar's start at
// 120 BPM and 30 frames: a 4/4 bar lasts 2 seconds, a 7/8 bar 1.75.
TEST_F(EditorRuler, SmpteLabelsAreTimeCodes) {
  gDocHeader.eventListDisplay = 1;
  Zoom(3);
  EraseAll();
  DrawTextJournalClear();
  DrawEditorRulerBand(kRuler);
  gDocHeader.eventListDisplay = 0;
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  ASSERT_GE(drawn.size(), 5u);
  for (size_t b = 0; b < 5; ++b) {
    // 2400 subframes a second at 30 frames; a quarter is half a second.
    const int64_t subframes = int64_t(BarTick(int32_t(b)) - 1) * 2400 / (2 * kQuarter);
    const int64_t frames = subframes / 80;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", int(frames / (30 * 3600)), int(frames / (30 * 60) % 60),
                  int(frames / 30 % 60), int(frames % 30));
    EXPECT_EQ(drawn[b].text, text) << b;
    EXPECT_EQ(drawn[b].rect.left, X(BarTick(int32_t(b)), 3) + 2) << b;
  }
  EXPECT_EQ(drawn[3].text, "00:00:05:22");  // 2 + 2 + 1.75 seconds
}

TEST_F(EditorRuler, TheLastBarClosesTheRuler) {
  gCurrentSection->lastBarLow = 3;
  Zoom(3);
  EraseAll();
  DrawTextJournalClear();
  DrawEditorRulerBand(kRuler);
  EXPECT_EQ(DrawTextJournalRead().size(), 3u);
  EXPECT_EQ(Pixel(X(BarTick(3), 3) + 2, kRuler.bottom - 2), Entry(kRulerLabelColor));
  EXPECT_EQ(Pixel(X(BarTick(3), 3) + 2 + 24, kRuler.bottom - 2), Entry(kRulerGroundColor));
  // A section that plays without end labels every bar to the right edge.
  gCurrentSection->lengthSubframes = 0x7FFFFFFF;
  EraseAll();
  DrawTextJournalClear();
  DrawEditorRulerBand(kRuler);
  gCurrentSection->lengthSubframes = 0;
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(drawn.size(), 3u);
  EXPECT_GT(drawn.back().rect.left, kWidth - (kSevenEightBar >> 3) - 1);
}

// A band too low for a label above the ticks puts the labels on its
// bottom; each still starts 2 pixels right of its bar line.
TEST_F(EditorRuler, ALowBandKeepsItsLabelsInside) {
  Zoom(3);
  EraseAll();
  DrawTextJournalClear();
  const Rect low{kRuler.top, kOrigin, int16_t(kRuler.top + gListRowHeight), kWidth};
  DrawEditorRulerBand(low);
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].text, "1");
  EXPECT_EQ(drawn[0].rect.left, X(BarTick(0), 3) + 2);
  EXPECT_LE(drawn[0].rect.bottom, low.bottom);
}

TEST_F(EditorRuler, BarNumberBoxesGrowWithTheirDigits) {
  const int16_t digit = TbTextCharWidth('0');
  for (int32_t number : {7, 42, 123, 9999}) {
    Rect box{0, 10, 15, 0};
    const int32_t digits = int32_t(std::to_string(number).size());
    const int16_t width = BarNumberBox(&box, number);
    EXPECT_EQ(width, digits * digit + digits * digit / 4) << number;
    EXPECT_EQ(box.right, 10 + width);
  }
}

// The tab of a time is the box of the bar number that labels it (at wide
// zoom the first bar of its span of 2^(level - 6) bars), where the ruler
// draws it: a point inside it hits, one beside or below it does not, and a
// hit marks the ruler hovered. Time codes have no tabs.
TEST_F(EditorRuler, ABarNumbersTabIsHitWhereTheRulerDrawsItsBox) {
  // The editor's ruler band is the test's.
  const int16_t keptHeader = gEditorHeaderHeight, keptRuler = gRulerHeight;
  gEditorHeaderHeight = kRuler.top;
  gRulerHeight = int16_t(2 * (kRuler.bottom - kRuler.top));
  ASSERT_EQ(EditorRulerRect().top, kRuler.top);
  ASSERT_EQ(EditorRulerRect().bottom, kRuler.bottom);
  const int16_t digit = TbTextCharWidth('0');
  struct Case {
    int16_t level;
    int32_t tick;   // the time asked
    int32_t bar;    // 0-based, whose box is the tab
  };
  const Case cases[] = {
      {3, BarTick(0) + 5, 0},
      {3, BarTick(4) + kQuarter, 4},
      {3, BarTick(5) - 1, 4},
      {8, BarTick(9) + 7, 8},   // spans of 4 bars
      {8, BarTick(11), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " tick " << c.tick);
    Zoom(c.level);
    EraseAll();
    DrawEditorRulerBand(kRuler);
    const int32_t left = X(BarTick(c.bar), c.level);
    const int32_t digits = int32_t(std::to_string(c.bar + 1).size());
    const int32_t right = left + digits * digit + digits * digit / 4;
    // The box's frame as drawn: its top and bottom rows down its left edge.
    int32_t top = -1, bottom = -1;
    for (int y = kRuler.top; y < kRuler.bottom; ++y) {
      if (Pixel(left, y) != Entry(kRulerLabelColor) || Pixel(left + 1, y) != Entry(kRulerLabelColor)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom, top + 2);
    struct Probe {
      int32_t x, y;
      bool hit;
    } const probes[] = {{left + 1, top + 1, true},      {right - 1, bottom, true}, {left, top, true},
                        {right + 1, top + 1, false},    {left - 1, top + 1, false},
                        {left + 1, bottom + 2, false}};
    for (const Probe& p : probes) {
      gRulerHover = 0;
      gMousePoint = Point{int16_t(p.y), int16_t(p.x)};
      EXPECT_EQ(HitBarNumberTab(c.tick), p.hit) << p.x << "," << p.y;
      EXPECT_EQ(gRulerHover, p.hit ? kRulerHoverOnTab : 0) << p.x << "," << p.y;
    }
  }
  gDocHeader.eventListDisplay = 1;
  gMousePoint = Point{int16_t(kRuler.bottom - 5), int16_t(X(BarTick(0), 3) + 1)};
  EXPECT_FALSE(HitBarNumberTab(BarTick(0) + 5));
  gDocHeader.eventListDisplay = 0;
  gEditorHeaderHeight = keptHeader;
  gRulerHeight = keptRuler;
}

// A strip drawn alone, as after a scroll, equals that strip of a drawing of
// the whole ruler and lane.
TEST_F(EditorRuler, AStripDrawnAloneMatchesTheWholeDrawing) {
  Zoom(3);
  EraseAll();
  DrawEditorRulerBand(kRuler);
  DrawLaneBeatGrid(kLane, true);
  std::vector<uint32_t> whole;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) whole.push_back(Pixel(x, y));
  }
  EraseAll();
  const int16_t stripLeft = int16_t(X(BarTick(4), 3) - 7);
  DrawEditorRulerBand(Rect{kRuler.top, stripLeft, kRuler.bottom, kWidth});
  DrawLaneBeatGrid(Rect{kLane.top, stripLeft, kLane.bottom, kWidth}, true);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = stripLeft; x < kWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), whole[size_t(y) * kWidth + x]) << x << "," << y;
    }
    ASSERT_EQ(Pixel(stripLeft - 1, y), Entry(kGround)) << y;
  }
}

// Scrolling by one bar: the pixels that stay in view moved left by the
// bar's width, then only the strip the scroll uncovered drawn, equal a
// whole drawing of the new view.
TEST_F(EditorRuler, AScrollByOneBarDrawsOnlyTheNewStrip) {
  constexpr int16_t kLevel = 3;
  Zoom(kLevel);
  const Rect area{kRuler.top, kOrigin, kLane.bottom, kWidth};
  const auto drawWhole = [&] {
    EraseAll();
    DrawEditorRulerBand(kRuler);
    DrawLaneBeatGrid(kLane, true);
  };
  const auto surface = [&] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  for (int32_t bar : {1, kChangeBar, kChangeBar + 1}) {
    gViewStartTick = BarTick(bar - 1);
    drawWhole();
    gViewStartTick = BarTick(bar);
    const int16_t dx = int16_t(X(BarTick(bar), kLevel) - X(BarTick(bar - 1), kLevel));
    const TbRGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    TbColorForeSet(&black);
    TbColorBackSet(&white);
    const Rect from{area.top, int16_t(area.left + dx), area.bottom, area.right};
    const Rect to{area.top, area.left, area.bottom, int16_t(area.right - dx)};
    TbBitsCopy(port_, port_, &from, &to, kTbModeSrcCopy, nullptr);
    const int16_t stripLeft = to.right;
    SetSchemeBackColorForTest(kGround);
    const Rect laneStrip{kLane.top, stripLeft, kLane.bottom, kWidth};
    TbRectErase(&laneStrip);
    DrawEditorRulerBand(Rect{kRuler.top, stripLeft, kRuler.bottom, kWidth});
    DrawLaneBeatGrid(laneStrip, true);
    const std::vector<uint32_t> scrolled = surface();
    drawWhole();
    const std::vector<uint32_t> whole = surface();
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = kOrigin; x < kWidth; ++x) {
        ASSERT_EQ(scrolled[size_t(y) * kWidth + x], whole[size_t(y) * kWidth + x]) << "bar " << bar << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
