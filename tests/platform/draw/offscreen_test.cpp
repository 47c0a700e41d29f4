// Offscreen worlds and copying pixels: a world drawn in its own
// coordinates and copied into a window, masked, scaled, scrolled within one
// port, and the 1-bit modes of the copy.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

class DrawOffscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = DrawSurfaceNew(64, 64);
    DrawSurfaceFill(surface_, kWhite);
    window_ = TbPortNewOnSurface(surface_);
    const Rect bounds{100, 100, 116, 116};
    ASSERT_EQ(TbOffscreenNew(&world_, 0, &bounds), noErr);
    // The world: black on its left half, white on its right.
    TbPortCurrentSet(world_);
    const Rect left{100, 100, 116, 108};
    TbRectPaint(&left);
    TbPortCurrentSet(window_);
  }
  void TearDown() override {
    TbOffscreenDispose(world_);
    TbPortDispose(window_);
    DrawSurfaceFree(surface_);
  }
  uint32_t At(int x, int y) { return DrawSurfacePixel(surface_, x, y); }

  DrawSurface* surface_ = nullptr;
  TbPort* window_ = nullptr;
  TbPort* world_ = nullptr;
};

TEST_F(DrawOffscreen, NewWorldIsWhiteInItsOwnCoordinates) {
  TbPort* world = nullptr;
  const Rect empty{5, 5, 5, 10};
  EXPECT_EQ(TbOffscreenNew(&world, 0, &empty), kErrParam);
  EXPECT_EQ(world, nullptr);
  Rect bounds;
  TbPortBoundsGet(world_, &bounds);
  EXPECT_EQ(bounds.left, 100);
  EXPECT_EQ(bounds.bottom, 116);
  EXPECT_EQ(DrawSurfacePixel(world_->surface, 3, 3), kBlack);
  EXPECT_EQ(DrawSurfacePixel(world_->surface, 12, 3), kWhite);
}

TEST_F(DrawOffscreen, CopyMaskedAndScaled) {
  const Rect from{100, 100, 116, 116}, to{10, 10, 26, 26};
  TbBitsCopy(world_, window_, &from, &to, kTbModeSrcCopy, nullptr);
  EXPECT_EQ(At(10, 10), kBlack);
  EXPECT_EQ(At(17, 25), kBlack);
  EXPECT_EQ(At(18, 10), kWhite);
  EXPECT_EQ(At(9, 10), kWhite);
  // Only the mask's top half arrives.
  DrawSurfaceFill(surface_, kRed);
  TbRegion* mask = TbRegionNew();
  const Rect top{0, 0, 18, 64};
  TbRegionSetRect(mask, &top);
  TbBitsCopy(world_, window_, &from, &to, kTbModeSrcCopy, mask);
  EXPECT_EQ(At(12, 12), kBlack);
  EXPECT_EQ(At(12, 20), kRed);
  TbRegionDispose(mask);
  // Twice the size: the black half covers 32 pixels.
  const Rect big{0, 0, 32, 32};
  TbBitsCopy(world_, window_, &from, &big, kTbModeSrcCopy, nullptr);
  EXPECT_EQ(At(15, 31), kBlack);
  EXPECT_EQ(At(16, 0), kWhite);
  EXPECT_EQ(At(31, 31), kWhite);
  // Colours during the copy turn black into the foreground colour.
  const TbRGBColor blue{0, 0, 0xFFFF};
  TbColorForeSet(&blue);
  TbBitsCopy(world_, window_, &from, &to, kTbModeSrcCopy, nullptr);
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(20, 10), kWhite);
}

TEST_F(DrawOffscreen, ScrollWithinOnePort) {
  // A one-pixel black column at x 20 moved right by 4 stays one column.
  const Rect column{0, 20, 64, 21};
  TbRectPaint(&column);
  const Rect from{0, 0, 64, 60}, to{0, 4, 64, 64};
  TbBitsCopy(window_, window_, &from, &to, kTbModeSrcCopy, nullptr);
  EXPECT_EQ(At(24, 30), kBlack);
  EXPECT_EQ(At(23, 30), kWhite);
  EXPECT_EQ(At(25, 30), kWhite);
  EXPECT_EQ(At(28, 30), kWhite);
}

// Every direction of a move within one port, through a mask of two pieces
// per row and a clip: each pixel let through takes the pixel the move's
// distance away as it was before the copy, the rest stay.
TEST_F(DrawOffscreen, MovesWithinOnePortReadThePixelsAsTheyWere) {
  const struct Shift {
    int16_t h, v;
  } shifts[] = {{5, 0}, {-5, 0}, {0, 3}, {0, -3}, {4, 2}, {-4, -2}, {3, -6}, {-7, 1}, {70, 0}};
  TbRegion* mask = TbRegionNew();
  TbRegion* right = TbRegionNew();
  const Rect maskLeft{2, 2, 60, 20}, maskRight{10, 30, 50, 62}, clip{0, 0, 56, 64};
  TbRegionSetRect(mask, &maskLeft);
  TbRegionSetRect(right, &maskRight);
  TbRegionUnion(mask, right, mask);
  for (const Shift& shift : shifts) {
    // A pattern no two neighbours share.
    for (int16_t y = 0; y < 64; ++y)
      for (int16_t x = 0; x < 64; ++x) {
        const TbRGBColor colour{uint16_t(x * 1031), uint16_t(y * 1021), uint16_t((x * 7 + y * 13) * 257)};
        TbColorForeSet(&colour);
        const Rect dot{y, x, int16_t(y + 1), int16_t(x + 1)};
        TbRectPaint(&dot);
      }
    const TbRGBColor black{0, 0, 0};
    TbColorForeSet(&black);
    uint32_t before[64][64];
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) before[y][x] = At(x, y);
    TbClipRectSet(&clip);
    const Rect to{0, 0, 64, 64};
    const Rect from{shift.v, shift.h, int16_t(64 + shift.v), int16_t(64 + shift.h)};
    TbBitsCopy(window_, window_, &from, &to, kTbModeSrcCopy, mask);
    const Rect whole{-1000, -1000, 1000, 1000};
    TbClipRectSet(&whole);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const Point p{int16_t(y), int16_t(x)};
        const int sx = x + shift.h, sy = y + shift.v;
        const bool through = TbPointInRegion(p, mask) && y < clip.bottom;
        const bool read = sx >= 0 && sx < 64 && sy >= 0 && sy < 64;
        ASSERT_EQ(At(x, y), through && read ? before[sy][sx] : before[y][x])
            << x << "," << y << " moved " << shift.h << "," << shift.v;
      }
  }
  TbRegionDispose(right);
  TbRegionDispose(mask);
}

TEST_F(DrawOffscreen, OneBitModes) {
  struct Case {
    int16_t mode;
    uint32_t overBlack, overWhite;  // the result where the source is black, white
  } cases[] = {
      {kTbModeSrcOr, kBlack, kRed},         {kTbModeSrcXor, 0xFF00FFFF, kRed}, {kTbModeSrcBic, kWhite, kRed},
      {kTbModeNotSrcCopy, kWhite, kBlack},  {kTbModeNotSrcOr, kRed, kBlack},   {kTbModeNotSrcBic, kRed, kWhite},
      {kTbModeTransparent, kBlack, kRed},
  };
  const Rect from{100, 100, 116, 116}, to{10, 10, 26, 26};
  for (const Case& c : cases) {
    DrawSurfaceFill(surface_, kRed);
    TbBitsCopy(world_, window_, &from, &to, c.mode, nullptr);
    EXPECT_EQ(At(11, 11), c.overBlack) << c.mode;
    EXPECT_EQ(At(22, 11), c.overWhite) << c.mode;
  }
}

}  // namespace
