// Pattern fills in every transfer mode, pixel by pixel, against the modes'
// rules worked out here: rows of the pattern all set or all clear take a
// shorter road than mixed rows, and both must give the same pixels, over
// pixels that differ so that a mode reading them shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/draw/compose.h"
#include "platform/draw/surface.h"
#include "tests/platform/draw/draw_fixture.h"

namespace {

constexpr int32_t kWidth = 96, kHeight = 24;
constexpr uint32_t kFore = 0x123456, kBack = 0xABCDEF;

// What a pixel holds before the fill: a different colour at every place.
uint32_t Before(int32_t x, int32_t y) { return kOpaque | uint32_t(x * 0x020301 + y * 0x010507) % 0x1000000; }

// The rules of the modes: the pattern bit (1 the foreground, inverted by
// the Not modes 4-7 and 12-15) chooses what the operation does to the
// pixel; the highlight mode swaps the background and the highlight colour
// where the bit is set; a mode outside 0-15 ORs.
uint32_t Expected(int16_t mode, bool bit, uint32_t pixel, uint32_t hilite) {
  if (mode == kTbModeHilite || mode == 50) {
    if (!bit) return pixel;
    const uint32_t colour = pixel & kColorBits;
    if (colour == kBack) return kOpaque | hilite;
    if (colour == hilite) return kOpaque | kBack;
    return pixel;
  }
  const bool known = mode >= 0 && mode <= 15;
  if (known && (mode & 4) != 0) bit = !bit;
  switch (known ? mode & 3 : 1) {
    case 0: return kOpaque | (bit ? kFore : kBack);
    case 1: return bit ? kOpaque | kFore : pixel;
    case 2: return bit ? kOpaque | (~pixel & kColorBits) : pixel;
    default: return bit ? kOpaque | kBack : pixel;
  }
}

using DrawPatternFill = PortOnWhiteSurface<kWidth, kHeight>;

TEST_F(DrawPatternFill, EveryModeGivesEachPixelWhatItsRuleSays) {
  TbRGBColor hiliteColour{};
  TbHiliteColorGet(&hiliteColour);
  const uint32_t hilite = RgbOf(hiliteColour);
  // Uniform rows (all clear, all set) beside mixed ones, and a span that
  // starts and ends off the pattern's 8-pixel grid, long enough for the
  // uniform rows' copies to double several times.
  const TbPattern pattern{{0x00, 0xFF, 0xAA, 0xFF, 0x81, 0x00, 0x0F, 0xFF}};
  const std::vector<RegionSpan> spans{{2, 19, 3, 90}, {20, 21, 0, 1}};
  const int16_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 36, -1, 50, kTbModeHilite};
  for (const int16_t mode : modes) {
    {
      const SurfacePixels pixels(surface_);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          // Some pixels already hold the background or the highlight
          // colour, which the highlight mode swaps.
          uint32_t pixel = Before(x, y);
          if (x % 5 == 0) pixel = kOpaque | kBack;
          if (x % 7 == 0) pixel = kOpaque | hilite;
          pixels.Row(y)[x] = pixel;
        }
    }
    std::vector<uint32_t> before(size_t(kWidth * kHeight));
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) before[size_t(y * kWidth + x)] = DrawSurfacePixel(surface_, x, y);

    PaintSpans(port_, spans, Paint{mode, pattern, kFore, kBack});

    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        bool inside = false;
        for (const RegionSpan& span : spans) inside |= y >= span.top && y < span.bottom && x >= span.x0 && x < span.x1;
        const uint32_t was = before[size_t(y * kWidth + x)];
        const bool bit = ((pattern.bits[y & 7] >> (7 - (x & 7))) & 1) != 0;
        const uint32_t want = inside ? Expected(mode, bit, was, hilite) : was;
        if (DrawSurfacePixel(surface_, x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << "mode " << mode << " at " << x << "," << y << ": " << std::hex
                        << DrawSurfacePixel(surface_, x, y) << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0) << "mode " << mode;
  }
}

}  // namespace
