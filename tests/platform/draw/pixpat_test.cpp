// Pixel patterns by pixel probes: patterns of every depth built as stored
// records, tiled from the surface's top-left pixel through the clip, the
// one-bit form, the port's background pixel pattern, and damaged records.
#include "platform/draw/pixpat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/surface.h"
#include "tests/platform/draw/draw_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWhite = 0xFFFFFFFF;
// The low byte of the pixel map's depth field in PatternRecord's output.
constexpr size_t kDepthByte = 61;

void Put16(Bytes* out, uint32_t v) {
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}
void Put32(Bytes* out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// A stored 'ppat' of type 1: the head, the pixel map, the pixel rows and
// the colour table (entries given as 0xRRGGBB, indexed from 0).
Bytes PatternRecord(int16_t depth, int16_t width, int16_t height, uint16_t rowBytes, const Bytes& rows,
                    const std::vector<uint32_t>& colors) {
  constexpr uint32_t kHead = 28, kMap = 50;
  const uint32_t table = kHead + kMap + uint32_t(rows.size());
  Bytes out;
  Put16(&out, 1);
  Put32(&out, kHead);
  Put32(&out, kHead + kMap);
  Put32(&out, 0);
  Put16(&out, 0);
  Put32(&out, 0);
  for (int i = 0; i < 8; ++i) out.push_back(i % 2 ? 0x55 : 0xAA);
  Put32(&out, 0);
  Put16(&out, 0x8000u | rowBytes);
  for (int16_t side : {int16_t(0), int16_t(0), height, width}) Put16(&out, uint16_t(side));
  Put16(&out, 0);
  Put16(&out, 0);
  Put32(&out, 0);
  Put32(&out, 72u << 16);
  Put32(&out, 72u << 16);
  Put16(&out, depth <= 8 ? 0 : 16);
  Put16(&out, uint16_t(depth));
  Put16(&out, depth <= 8 ? 1 : 3);
  Put16(&out, depth <= 8 ? uint16_t(depth) : depth == 16 ? 5 : 8);
  Put32(&out, 0);
  Put32(&out, table);
  Put32(&out, 0);
  out.insert(out.end(), rows.begin(), rows.end());
  Put32(&out, 0);
  Put16(&out, 0);
  Put16(&out, uint16_t(colors.size() - 1));
  for (size_t i = 0; i < colors.size(); ++i) {
    Put16(&out, uint16_t(i));
    for (int shift : {16, 8, 0}) Put16(&out, ((colors[i] >> shift) & 0xFF) * 0x101);
  }
  return out;
}

class PixelPatterns : public PortOnWhiteSurface<32, 32> {
 protected:
  uint32_t At(int x, int y) { return DrawSurfacePixel(surface_, x, y) & 0xFFFFFF; }
  TbPixPattern* Load(const Bytes& record) {
    TbPixPattern* pattern = nullptr;
    EXPECT_EQ(TbPixPatternFromRecord(record.data(), record.size(), &pattern), noErr);
    return pattern;
  }
};

// Every depth describes the same 2 x 2 tile: red, green over blue, grey.
TEST_F(PixelPatterns, EveryDepthTilesFromTheSurfaceOrigin) {
  const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  struct Case {
    const char* name;
    Bytes record;
    uint32_t grey;  // five bits a component widen 16 to 0x84
  } cases[] = {
      {"2-bit indexed", PatternRecord(2, 2, 2, 2, {0x10, 0, 0xB0, 0}, palette), 0x808080},
      {"4-bit indexed", PatternRecord(4, 2, 2, 2, {0x01, 0, 0x23, 0}, palette), 0x808080},
      {"8-bit indexed", PatternRecord(8, 2, 2, 2, {0, 1, 2, 3}, palette), 0x808080},
      {"16-bit direct", PatternRecord(16, 2, 2, 4, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x42, 0x10}, {0}), 0x848484},
      {"32-bit direct",
       PatternRecord(32, 2, 2, 8, {0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0x80, 0x80, 0x80}, {0}), 0x808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSurfaceFill(surface_, kWhite);
    TbPixPattern* pattern = Load(c.record);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->width, 2);
    EXPECT_EQ(pattern->height, 2);
    // An odd rectangle: the tile still lines up with even surface pixels.
    const Rect odd{3, 5, 9, 12};
    TbPixPatternRectFill(&odd, pattern);
    EXPECT_EQ(At(6, 4), 0xFF0000u);
    EXPECT_EQ(At(5, 4), 0x00FF00u);
    EXPECT_EQ(At(6, 3), 0x0000FFu);
    EXPECT_EQ(At(11, 7), c.grey);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(12, 4), 0xFFFFFFu);
    EXPECT_EQ(At(6, 9), 0xFFFFFFu);
    TbPixPatternDispose(pattern);
  }
}

TEST_F(PixelPatterns, FillsRegionsThroughTheClip) {
  TbPixPattern* pattern = Load(PatternRecord(8, 2, 2, 2, {0, 1, 2, 3}, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}));
  ASSERT_NE(pattern, nullptr);
  const Rect clip{0, 0, 32, 10};
  TbClipRectSet(&clip);
  TbRegion* region = TbRegionNew();
  const Rect shape{0, 0, 4, 20};
  TbRegionSetRect(region, &shape);
  TbPixPatternRegionFill(region, pattern);
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(9, 1), 0x808080u);
  EXPECT_EQ(At(10, 0), 0xFFFFFFu);  // clipped
  EXPECT_EQ(At(0, 4), 0xFFFFFFu);   // outside the region
  TbRegionDispose(region);
  TbPixPatternDispose(pattern);
}

TEST_F(PixelPatterns, OneBitPatternFillsInThePortColours) {
  Bytes record(28, 0);
  for (int i = 0; i < 8; ++i) record[20 + i] = 0xF0;
  TbPixPattern* pattern = Load(record);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->patType, 0);
  const TbRGBColor red{0xFFFF, 0, 0};
  TbColorForeSet(&red);
  const Rect all{0, 0, 8, 8};
  TbPixPatternRectFill(&all, pattern);
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(3, 7), 0xFF0000u);
  EXPECT_EQ(At(4, 0), 0xFFFFFFu);
  TbPixPatternDispose(pattern);
}

TEST_F(PixelPatterns, BackgroundPixelPatternErasesUntilDisposed) {
  TbPixPattern* pattern = Load(PatternRecord(8, 2, 2, 2, {0, 0, 0, 0}, {0x123456}));
  ASSERT_NE(pattern, nullptr);
  const Rect area{0, 0, 4, 4};
  EXPECT_EQ(TbBackPixPatternGet(), nullptr);
  TbBackPixPatternSet(pattern);
  EXPECT_EQ(TbBackPixPatternGet(), pattern);
  TbPixPatternRectErase(&area);
  EXPECT_EQ(At(1, 1), 0x123456u);

  // Disposing the pattern leaves the port with its plain background.
  TbPixPatternDispose(pattern);
  EXPECT_EQ(TbBackPixPatternGet(), nullptr);
  const TbRGBColor green{0, 0xFFFF, 0};
  TbColorBackSet(&green);
  TbPixPatternRectErase(&area);
  EXPECT_EQ(At(1, 1), 0x00FF00u);
}

// A port freed while it had a background pattern takes it along: a new
// port, wherever it lies, starts without one.
TEST_F(PixelPatterns, ADisposedPortForgetsItsBackgroundPattern) {
  TbPixPattern* pattern = Load(PatternRecord(8, 2, 2, 2, {0, 0, 0, 0}, {0x123456}));
  ASSERT_NE(pattern, nullptr);
  TbPort* other = TbPortNewOnSurface(surface_);
  TbPortCurrentSet(other);
  TbBackPixPatternSet(pattern);
  TbPortDispose(other);
  for (int i = 0; i < 8; ++i) {
    TbPort* fresh = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(fresh);
    EXPECT_EQ(TbBackPixPatternGet(), nullptr);
    TbPortDispose(fresh);
  }
  TbPortCurrentSet(port_);
  TbPixPatternDispose(pattern);
}

TEST_F(PixelPatterns, DamagedRecordsGiveAStatusAndNoPattern) {
  const Bytes good = PatternRecord(8, 2, 2, 2, {0, 1, 2, 3}, {1, 2, 3, 4});
  Bytes badDepth = good;
  badDepth[kDepthByte] = 3;
  const Bytes cut(good.begin(), good.begin() + 40);
  for (const Bytes& record : {badDepth, cut}) {
    TbPixPattern* pattern = nullptr;
    EXPECT_NE(TbPixPatternFromRecord(record.data(), record.size(), &pattern), noErr);
    EXPECT_EQ(pattern, nullptr);
  }
  EXPECT_EQ(TbPixPatternGet(12345), nullptr);
}

}  // namespace
