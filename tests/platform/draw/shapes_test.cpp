// Shapes and modes by pixel probes: what each shape covers, the transfer
// modes over a table of cases, reversible modes drawn twice, thin lines
// through rectangles and regions, clipping to a region, patterns, the
// origin, the pen state and region recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "tests/platform/draw/draw_fixture.h"

namespace {

// Pixels read as alpha, red, green, blue from the high byte down.
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kCyan = 0xFF00FFFF;

bool Inside(const TbRegion* region, int h, int v) { return TbPointInRegion(Point{int16_t(v), int16_t(h)}, region); }

// The fixture base supplies the 64 by 64 surface_ and the port_ drawing on it. Tests draw through
// the current port and read the result from the surface.
class DrawShapes : public PortOnWhiteSurface<64, 64> {
 protected:
  uint32_t At(int x, int y) { return DrawSurfacePixel(surface_, x, y); }
  // A picture that every colour-flipping mode changes: stripes of colours.
  void Stripes() {
    // Channels are 16 bits wide here but 8 in the pixels read back.
    const TbRGBColor colors[] = {{0xFFFF, 0, 0}, {0, 0x8080, 0xFFFF}, {0x1212, 0x3434, 0x5656}};
    for (int16_t i = 0; i < 8; ++i) {
      TbColorForeSet(&colors[i % 3]);
      // Top comes first, so these are horizontal bands 8 rows high; eight of them fill the 64
      // rows, with the colours repeating after three.
      const Rect band{int16_t(i * 8), 0, int16_t(i * 8 + 8), 64};
      TbRectPaint(&band);
    }
    // Later drawing in the tests counts on a black foreground, so the last stripe colour must not
    // stay set.
    const TbRGBColor black{0, 0, 0};
    TbColorForeSet(&black);
  }
  bool SameAsBefore(DrawSurface* before) {
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (DrawSurfacePixel(before, x, y) != At(x, y)) return false;
      }
    }
    return true;
  }
  // Takes a snapshot that later drawing can't change. The caller frees it with DrawSurfaceFree.
  DrawSurface* Copy() {
    DrawSurface* copy = DrawSurfaceNew(64, 64);
    cairo_t* cr = cairo_create(DrawSurfaceCairo(copy));
    // The new surface starts transparent, so painting over it with cairo's default operator gives
    // the source pixels as they are.
    cairo_set_source_surface(cr, DrawSurfaceCairo(surface_), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
  }

};

TEST_F(DrawShapes, EachShapeCoversItsPixels) {
  struct Probe {
    int x, y;
    uint32_t expected;
  };
  const Rect box{10, 10, 50, 50};
  struct Case {
    const char* name;
    void (*draw)(const Rect&);
    // Probes sit just inside and outside the edges. For the arcs they show that angle 0 points up
    // and angles run clockwise: 0 to 90 paints the upper right quarter, and 90 through 180 more
    // frames the lower half.
    Probe probes[3];
  } cases[] = {
      {"rect paint", [](const Rect& r) { TbRectPaint(&r); }, {{10, 10, kBlack}, {49, 49, kBlack}, {50, 30, kWhite}}},
      {"rect frame", [](const Rect& r) { TbRectFrame(&r); }, {{10, 30, kBlack}, {49, 30, kBlack}, {30, 30, kWhite}}},
      {"oval paint", [](const Rect& r) { TbOvalPaint(&r); }, {{30, 30, kBlack}, {11, 11, kWhite}, {10, 30, kBlack}}},
      {"oval frame", [](const Rect& r) { TbOvalFrame(&r); }, {{30, 10, kBlack}, {30, 30, kWhite}, {11, 11, kWhite}}},
      {"round rect", [](const Rect& r) { TbRoundRectPaint(&r, 16, 16); },
       {{10, 10, kWhite}, {10, 30, kBlack}, {14, 14, kBlack}}},
      {"arc quarter", [](const Rect& r) { TbArcPaint(&r, 0, 90); }, {{40, 20, kBlack}, {20, 40, kWhite}, {20, 20, kWhite}}},
      {"arc frame", [](const Rect& r) { TbArcFrame(&r, 90, 180); }, {{30, 49, kBlack}, {30, 10, kWhite}, {30, 40, kWhite}}},
      {"polygon", [](const Rect&) {
         // Points are v first, so the corners are x,y 10,10, 50,10 and 10,50, and the slanted side
         // is where x + y is 60. The probe at 40,15 sums to 55 and is inside; 40,25 sums to 65 and
         // is outside.
         const Point corners[] = {{10, 10}, {10, 50}, {50, 10}};
         TbPolygonPaint(corners, 3);
       }, {{12, 12, kBlack}, {40, 15, kBlack}, {40, 25, kWhite}}},
      {"thick line", [](const Rect&) {
         // The pen hangs right and down from its location. A line from column 10 to 40 with a pen
         // 3 wide covers columns 10 to 42 and rows 20 to 22, so 43 stays white.
         TbPenSize(3, 3);
         TbPenMoveTo(10, 20);
         TbPenLineTo(40, 20);
       }, {{10, 22, kBlack}, {42, 20, kBlack}, {43, 20, kWhite}}},
  };
  for (const Case& c : cases) {
    DrawSurfaceFill(surface_, kWhite);
    // Clears the pen settings so that a size set by one case can't reach another.
    TbPenReset();
    c.draw(box);
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(At(probe.x, probe.y), probe.expected) << c.name << " at " << probe.x << "," << probe.y;
    }
  }
}

TEST_F(DrawShapes, TransferModesOverRed) {
  // The gray pattern's set pixels are where x + y is even.
  struct Case {
    int16_t mode;
    // Expected colours under a set and a clear pattern bit. Each Not mode has the two values of
    // its plain mode swapped: kTbModePatOr gives black and red, kTbModeNotPatOr red and black. XOR
    // with black turns red, FF0000, into cyan, 00FFFF.
    uint32_t set, clear;
  } cases[] = {
      {kTbModePatCopy, kBlack, kWhite},   {kTbModePatOr, kBlack, kRed},       {kTbModePatXor, kCyan, kRed},
      {kTbModePatBic, kWhite, kRed},      {kTbModeNotPatCopy, kWhite, kBlack}, {kTbModeNotPatOr, kRed, kBlack},
      {kTbModeNotPatXor, kRed, kCyan},    {kTbModeNotPatBic, kRed, kWhite},    {kTbModeSrcXor, kCyan, kRed},
  };
  const Rect box{8, 8, 24, 24};
  for (const Case& c : cases) {
    DrawSurfaceFill(surface_, kRed);
    TbPenModeSet(c.mode);
    TbPenPatternSet(&kTbPatternGray);
    TbRectPaint(&box);
    // 10 + 10 is even, so this pixel has a set bit; 11 + 10 is odd, so its neighbour has a clear
    // one. The pixel at 30,30 lies outside the box and must keep its red.
    EXPECT_EQ(At(10, 10), c.set) << c.mode;
    EXPECT_EQ(At(11, 10), c.clear) << c.mode;
    EXPECT_EQ(At(30, 30), kRed) << c.mode;
  }
}

TEST_F(DrawShapes, ReversibleModesTwiceGiveThePixelsBack) {
  Stripes();
  // Hilite mode changes pixels of the background or highlight colour, so the picture must hold one
  // of them. The stripe in rows 16 to 23 does, and it crosses the box.
  const TbRGBColor background{0x1212, 0x3434, 0x5656};  // one of the stripes
  TbColorBackSet(&background);
  DrawSurface* before = Copy();
  const Rect box{5, 3, 40, 60};
  struct Case {
    const char* name;
    void (*draw)(const Rect&);
  } cases[] = {
      {"xor pen", [](const Rect& r) {
         TbPenModeSet(kTbModePatXor);
         TbOvalPaint(&r);
       }},
      {"xor gray", [](const Rect& r) {
         TbPenModeSet(kTbModePatXor);
         TbPenPatternSet(&kTbPatternGray);
         TbRoundRectPaint(&r, 10, 10);
       }},
      {"invert", [](const Rect& r) { TbRectInvert(&r); }},
      {"hilite", [](const Rect& r) {
         TbPenModeSet(kTbModeHilite);
         TbRectPaint(&r);
       }},
  };
  for (const Case& c : cases) {
    TbPenReset();
    c.draw(box);
    // Without this check a mode that draws nothing would pass the comparison after the second
    // draw.
    EXPECT_FALSE(SameAsBefore(before)) << c.name;
    c.draw(box);
    // The picture is back to its start here, so the next case can use the same snapshot.
    EXPECT_TRUE(SameAsBefore(before)) << c.name;
  }
  DrawSurfaceFree(before);
}

// Thin lines go straight to their pixels when the clip is a rectangle and
// through region arithmetic when it is not: both must give the pixels the
// line and the clip give, each pixel changed once (an XOR pen shows a
// pixel drawn twice).
TEST_F(DrawShapes, ThinLinesThroughARectangleOrARegionCoverTheSamePixels) {
  struct Line {
    int16_t h0, v0, h1, v1;
  };
  // Flat, upright and slanted lines in both directions, then lines that cross the surface edges, a
  // single point, a one-pixel step and a line wholly outside.
  const Line lines[] = {{3, 5, 60, 5},     {60, 9, 3, 9},     {7, 2, 7, 61},    {11, 61, 11, 2},  {0, 0, 63, 63},
                        {63, 0, 0, 63},    {5, 40, 62, 50},   {62, 52, 5, 42},  {20, 1, 30, 62},  {31, 62, 21, 1},
                        {-20, 30, 90, 34}, {40, -9, 44, 80},  {-5, -5, 70, 70}, {33, 33, 33, 33}, {50, 20, 51, 21},
                        {200, 5, 300, 9},  {-30, 12, -2, 60}};
  // Besides ordinary clips there is one partly off the surface, an empty one, the exact surface
  // and one far larger. With the empty one the second pass has just the far pixel as its clip, so
  // neither pass may draw.
  const Rect rects[] = {{10, 12, 50, 55}, {-8, -8, 30, 70}, {20, 20, 20, 20}, {0, 0, 64, 64}, {-100, -100, 300, 300}};
  // A pixel far off the surface makes the same visible clip a region of two
  // rectangles.
  const Rect farAway{-3000, -3000, -2999, -2999};
  TbRegion* clip = TbRegionNew();
  TbRegion* extra = TbRegionNew();
  TbRegionSetRect(extra, &farAway);
  Stripes();
  DrawSurface* before = Copy();
  for (const Rect& rect : rects) {
    DrawSurface* drawn[2] = {};
    // Pass 0 draws with the plain rectangle, pass 1 with the far pixel added to the clip.
    for (int asRegion = 0; asRegion < 2; ++asRegion) {
      cairo_t* cr = cairo_create(DrawSurfaceCairo(surface_));
      // The source operator replaces pixels instead of blending, so both passes start from the
      // same stripes. This new cairo context doesn't have the clip that the previous pass set on
      // the port.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, DrawSurfaceCairo(before), 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      TbRegionSetRect(clip, &rect);
      if (asRegion) TbRegionUnion(clip, extra, clip);
      TbClipSet(clip);
      TbPenReset();
      // Must follow the reset, which would otherwise put the pen mode back.
      TbPenModeSet(kTbModePatXor);
      for (const Line& line : lines) {
        TbPenMoveTo(line.h0, line.v0);
        TbPenLineTo(line.h1, line.v1);
      }
      drawn[asRegion] = Copy();
    }
    // Which pixels the lines should have flipped, by parity.
    std::vector<int> flips(64 * 64, 0);
    for (const Line& line : lines) {
      for (const auto& [x, y] : LinePixels(line.h0, line.v0, line.h1, line.v1)) {
        // Keeps pixels inside both the clip and the surface. It also guards the index below, since
        // some lines run to negative coordinates or past 63.
        if (x >= std::max<int>(rect.left, 0) && x < std::min<int>(rect.right, 64) &&
            y >= std::max<int>(rect.top, 0) && y < std::min<int>(rect.bottom, 64))
          flips[size_t(y * 64 + x)] ^= 1;
      }
    }
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint32_t rectangle = DrawSurfacePixel(drawn[0], x, y), region = DrawSurfacePixel(drawn[1], x, y);
        // The two passes are compared first; the next check then ties both to the expected parity,
        // so a mistake common to both paths still shows.
        ASSERT_EQ(rectangle, region) << "clip " << rect.left << "," << rect.top << " at " << x << "," << y;
        ASSERT_EQ(rectangle != DrawSurfacePixel(before, x, y), flips[size_t(y * 64 + x)] == 1)
            << "clip " << rect.left << "," << rect.top << " at " << x << "," << y;
      }
    }
    DrawSurfaceFree(drawn[0]);
    DrawSurfaceFree(drawn[1]);
  }
  DrawSurfaceFree(before);
  TbRegionDispose(clip);
  TbRegionDispose(extra);
}

TEST_F(DrawShapes, HiliteSwapsBackgroundAndHighlightOnly) {
  // Each channel keeps its high byte in the pixel, so this reads back as 0xFF3399FF.
  const TbRGBColor hilite{0x3333, 0x9999, 0xFFFF};
  TbHiliteColorSet(&hilite);
  // Top and left come first: left covers columns 0 to 31, right covers 32 to 63.
  const Rect left{0, 0, 64, 32}, right{0, 32, 64, 64};
  TbRectPaint(&right);  // black, neither colour of the swap
  TbPenModeSet(kTbModeHilite);
  const Rect all{0, 0, 64, 64};
  // White is the background here, so the left half turns to the highlight colour while the black
  // half stays. Painting the left half again swaps it back to white.
  TbRectPaint(&all);
  EXPECT_EQ(At(5, 5), 0xFF3399FFu);
  EXPECT_EQ(At(40, 5), kBlack);
  TbRectPaint(&left);
  EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(DrawShapes, ClipRegionPatternsEraseAndOrigin) {
  // An oval clipped to its left half.
  TbRegion* clip = TbRegionNew();
  const Rect half{0, 0, 64, 32};
  TbRegionSetRect(clip, &half);
  TbClipSet(clip);
  const Rect oval{0, 0, 64, 64};
  TbOvalPaint(&oval);
  // Both probes are inside the oval, but column 40 is past the clip's right edge at 32.
  EXPECT_EQ(At(20, 32), kBlack);
  EXPECT_EQ(At(40, 32), kWhite);
  TbRegion* saved = TbRegionNew();
  // The clip is copied into a region the caller has already made and must dispose of.
  TbClipGet(saved);
  EXPECT_TRUE(TbRegionEqual(saved, clip));
  // The widest rectangle 16-bit coordinates allow, so the clip no longer limits the drawing below.
  const Rect whole{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  TbClipRectSet(&whole);
  // A gray fill: a checkerboard that the pen does not change.
  const Rect box{40, 40, 48, 48};
  TbRectFill(&box, &kTbPatternGray);
  EXPECT_EQ(At(40, 40), kBlack);
  EXPECT_EQ(At(41, 40), kWhite);
  EXPECT_EQ(At(41, 41), kBlack);
  // Erase paints the background colour.
  const TbRGBColor red{0xFFFF, 0, 0};
  TbColorBackSet(&red);
  TbRectErase(&box);
  EXPECT_EQ(At(41, 40), kRed);
  // Local coordinates follow the origin; the clip keeps its own.
  TbPortOriginSet(100, 100);
  Rect bounds;
  TbPortBoundsGet(port_, &bounds);
  EXPECT_EQ(bounds.left, 100);
  EXPECT_EQ(bounds.bottom, 164);
  const Rect moved{100, 100, 102, 102};
  TbRectPaint(&moved);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(2, 2), kWhite);
  TbRegionDispose(saved);
  TbRegionDispose(clip);
}

TEST_F(DrawShapes, PenStateRoundTripsAndNoPortDrawsNothing) {
  TbPenMoveTo(5, 6);
  TbPenSize(3, 4);
  TbPenModeSet(kTbModePatXor);
  TbPenPatternSet(&kTbPatternLightGray);
  TbPenState state;
  TbPenStateGet(&state);
  // The reset and the move spoil the live state first, so the values checked below can only come
  // from the saved record.
  TbPenReset();
  TbPenMoveTo(0, 0);
  TbPenStateSet(&state);
  EXPECT_EQ(port_->penLocation.h, 5);
  EXPECT_EQ(port_->penLocation.v, 6);
  EXPECT_EQ(port_->penSize.h, 3);
  EXPECT_EQ(port_->penSize.v, 4);
  EXPECT_EQ(port_->penMode, kTbModePatXor);
  EXPECT_EQ(port_->penPattern.bits[0], kTbPatternLightGray.bits[0]);
  // Relative to the restored location: 5 + 10 = 15.
  TbPenLineBy(10, 0);
  EXPECT_EQ(port_->penLocation.h, 15);
  // With no current port, drawing calls must do nothing. The earlier line is 4 rows high from row
  // 6, so it can't have touched the pixel at 30,30.
  TbPortCurrentSet(nullptr);
  const Rect all{0, 0, 64, 64};
  TbRectPaint(&all);
  TbPenLineTo(50, 50);
  EXPECT_EQ(At(30, 30), kWhite);
}

TEST(DrawRegionRecording, OutlinesEncloseOddCovering) {
  // Smaller than the outlines below, which reach column 70: recording isn't limited to the
  // surface.
  DrawSurface* surface = DrawSurfaceNew(8, 8);
  TbPort* port = TbPortNewOnSurface(surface);
  TbPortCurrentSet(port);
  TbRegion* region = TbRegionNew();
  TbRegionRecordBegin();
  // The oval spans columns 30 to 49 and rows 30 to 39.
  const Rect outer{0, 0, 20, 20}, inner{5, 5, 15, 15}, oval{30, 30, 40, 50};
  TbRectFrame(&outer);
  TbRectFrame(&inner);  // a hole: enclosed twice
  TbOvalFrame(&oval);
  TbPenMoveTo(60, 0);  // a triangle of lines, closed back to its start
  // The slanted side runs from 60,0 to 70,10. The point 61,8 is below it and inside; 69,2 is above
  // it and outside.
  TbPenLineTo(70, 10);
  TbPenLineTo(60, 10);
  // Ends what TbRegionRecordBegin started and stores the enclosed area in the region given.
  TbRegionRecordEnd(region);
  EXPECT_TRUE(Inside(region, 2, 2));
  EXPECT_FALSE(Inside(region, 10, 10));
  EXPECT_TRUE(Inside(region, 40, 35));
  EXPECT_FALSE(Inside(region, 31, 31));  // the oval's corner
  EXPECT_TRUE(Inside(region, 61, 8));
  EXPECT_FALSE(Inside(region, 69, 2));
  // Nothing was drawn while recording.
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), 0u);
  TbRegionDispose(region);
  // Disposing of the current port also leaves no port current. The surface goes last because the
  // port draws on it.
  TbPortDispose(port);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  DrawSurfaceFree(surface);
}

}  // namespace
