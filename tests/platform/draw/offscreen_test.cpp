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
