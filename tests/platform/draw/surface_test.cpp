// Drawing surfaces: size, pixels read back unpremultiplied, a resize that
// keeps the overlap, the owner and PNG output, small and large surfaces
// cleared at the start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/surface.h"

namespace {

TEST(DrawSurfaces, FillResizeAndReadBack) {
  EXPECT_EQ(DrawSurfaceNew(0, 10), nullptr);
  DrawSurface* surface = DrawSurfaceNew(4, 3);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), 0u);
  DrawSurfaceFill(surface, 0xFF336699);
  EXPECT_EQ(DrawSurfacePixel(surface, 3, 2), 0xFF336699u);
  EXPECT_EQ(DrawSurfacePixel(surface, 4, 0), 0u);  // outside
  ASSERT_TRUE(DrawSurfaceResize(surface, 6, 2));
  EXPECT_EQ(DrawSurfaceWidth(surface), 6);
  EXPECT_EQ(DrawSurfaceHeight(surface), 2);
  EXPECT_EQ(DrawSurfacePixel(surface, 3, 1), 0xFF336699u);
  EXPECT_EQ(DrawSurfacePixel(surface, 5, 1), 0u);
  DrawSurfaceFill(surface, 0x80FF0000);
  const uint32_t half = DrawSurfacePixel(surface, 0, 0);
  EXPECT_EQ(half >> 24, 0x80u);
  EXPECT_NEAR(double((half >> 16) & 0xFF), 255.0, 1.0);
  DrawSurfaceSetOwner(surface, 0x1234);
  EXPECT_EQ(DrawSurfaceOwner(surface), 0x1234u);
  const std::string path = ::testing::TempDir() + "surface.png";
  EXPECT_TRUE(DrawSurfaceWritePng(surface, path.c_str()));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char signature[4] = {};
  EXPECT_EQ(std::fread(signature, 1, 4, file), 4u);
  std::fclose(file);
  EXPECT_EQ(signature[1], 'P');
  DrawSurfaceFree(surface);
}

// Small surfaces and large ones (whose pixels are pages of their own) start
// transparent black, and keep what they hold through resizes that grow,
// shrink or keep their size.
TEST(DrawSurfaces, SmallAndLargeSurfacesStartClearAndKeepTheirPixels) {
  for (const int32_t side : {3, 200, 1300}) {
    DrawSurface* surface = DrawSurfaceNew(side, side);
    ASSERT_NE(surface, nullptr) << side;
    for (const int32_t at : {0, side / 2, side - 1}) EXPECT_EQ(DrawSurfacePixel(surface, at, at), 0u) << side;
    DrawSurfaceFill(surface, 0xFF102030);
    for (const int32_t grown : {side, side + 7, side / 2 + 1, side / 2 + 1}) {
      ASSERT_TRUE(DrawSurfaceResize(surface, grown, grown)) << side;
      EXPECT_EQ(DrawSurfaceWidth(surface), grown);
      EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), 0xFF102030u) << side << " to " << grown;
      EXPECT_EQ(DrawSurfacePixel(surface, side / 2, side / 2), 0xFF102030u) << side << " to " << grown;
    }
    ASSERT_TRUE(DrawSurfaceResize(surface, side * 2, side * 2));
    EXPECT_EQ(DrawSurfacePixel(surface, side * 2 - 1, side * 2 - 1), 0u) << side;
    DrawSurfaceFree(surface);
  }
}

// What is drawn through cairo's own surface, not only a fill, is kept by a
// resize; a surface nothing drew on comes out clear.
TEST(DrawSurfaces, PixelsDrawnThroughCairoSurviveAResizeAndAnUntouchedSurfaceStaysClear) {
  DrawSurface* untouched = DrawSurfaceNew(300, 300);
  ASSERT_NE(untouched, nullptr);
  ASSERT_TRUE(DrawSurfaceResize(untouched, 310, 290));
  EXPECT_EQ(DrawSurfacePixel(untouched, 150, 150), 0u);
  DrawSurfaceFree(untouched);

  DrawSurface* surface = DrawSurfaceNew(300, 300);
  ASSERT_NE(surface, nullptr);
  cairo_t* cr = cairo_create(DrawSurfaceCairo(surface));
  cairo_set_source_rgb(cr, 0.0, 1.0, 0.0);
  cairo_rectangle(cr, 100, 100, 50, 50);
  cairo_fill(cr);
  cairo_destroy(cr);
  for (const auto& [width, height] : {std::pair{310, 290}, std::pair{200, 400}, std::pair{160, 160}}) {
    ASSERT_TRUE(DrawSurfaceResize(surface, width, height));
    EXPECT_EQ(DrawSurfacePixel(surface, 120, 120), 0xFF00FF00u) << width << "x" << height;
    EXPECT_EQ(DrawSurfacePixel(surface, 90, 90), 0u) << width << "x" << height;
  }
  ASSERT_TRUE(DrawSurfaceResize(surface, 300, 300));
  EXPECT_EQ(DrawSurfacePixel(surface, 170, 170), 0u);  // cut off by the smaller size, clear when grown back
  DrawSurfaceFree(surface);
}

// A port follows its surface's size; a clip that was the whole port grows
// and shrinks with it, one that was set narrower stays as it was.
TEST(DrawSurfaces, APortFollowsItsSurfaceAndAWholePortClipFollowsIt) {
  DrawSurface* surface = DrawSurfaceNew(40, 30);
  ASSERT_NE(surface, nullptr);
  TbPort* port = TbPortNewOnSurface(surface);
  ASSERT_NE(port, nullptr);
  TbPortCurrentSet(port);
  TbClipRectSet(&port->portRect);
  ASSERT_TRUE(DrawSurfaceResize(surface, 90, 50));
  TbPortSizeFromSurface(port);
  EXPECT_EQ(port->portRect.right, 90);
  EXPECT_EQ(port->portRect.bottom, 50);
  Rect clip{};
  TbRegionBounds(port->clip, &clip);
  EXPECT_EQ(clip.right, 90);
  EXPECT_EQ(clip.bottom, 50);
  const Rect narrow{5, 5, 20, 20};
  TbClipRectSet(&narrow);
  ASSERT_TRUE(DrawSurfaceResize(surface, 60, 40));
  TbPortSizeFromSurface(port);
  TbRegionBounds(port->clip, &clip);
  EXPECT_EQ(clip.right, 20);
  EXPECT_EQ(clip.bottom, 20);
  TbPortCurrentSet(nullptr);
  TbPortDispose(port);
  DrawSurfaceFree(surface);
}

}  // namespace
