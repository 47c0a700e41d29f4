// The gated colour setters with colour drawing on and off, the highlight
// colours, and the colour arithmetic over tables of cases.
#include "ui/colours.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/win32_helpers.h"
#include "platform/draw/pixpat.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/win/gdi/gdi.h"
#include "ui/colour_math.h"

namespace {

// Checks the colour setters through a drawing port on a small in-memory surface, and the colour
// arithmetic as plain functions that need no port. The fixture's tests set global state such as
// the option bits or the screen depth, call one setter, and read the outcome back from the current
// port or from pixels of the surface. The port's colours outlive a pass through a table of cases,
// so those loops set their starting colours again for each case. Expected values are exact 16-bit
// components, which pins down rounding and clamping.
constexpr TbRGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF}, kBlack{0, 0, 0};

// Compares all 16 bits of each component with no tolerance, so 0xFF00 and 0xFFFF count as
// different.
bool Same(const TbRGBColor& a, const TbRGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Gives each test a white 16 by 16 surface and makes its port the current one, which is where the
// setters and getters work. Only the option bits and the screen depth are saved and put back; a
// test that changes another global has to look after it itself.
class Colours : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = DrawSurfaceNew(16, 16);
    DrawSurfaceFill(surface_, 0xFFFFFFFF);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
    savedOptions_ = gOptionBits;
    savedDepth_ = gScreenDepth;
  }
  void TearDown() override {
    gOptionBits = savedOptions_;
    gScreenDepth = savedDepth_;
    // The port draws on the surface, so it goes first and the surface after it.
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }
  TbRGBColor Fore() {
    TbRGBColor c;
    TbColorForeGet(&c);
    return c;
  }
  TbRGBColor Back() {
    TbRGBColor c;
    TbColorBackGet(&c);
    return c;
  }
  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
  uint8_t savedOptions_ = 0;
  int16_t savedDepth_ = 0;
};

TEST_F(Colours, GatedSettersFollowTheColourDrawingBit) {
  // The second row sets the deep-display bit alone and expects no change, which shows that the
  // gate looks at the colour-drawing bit and not at just any option.
  struct Case {
    uint8_t options;
    bool changes;
  } cases[] = {{0, false}, {kOptionDeepDisplay, false}, {kOptionColorDrawing, true}, {0xFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.options));
    // The last pass left both colours grey, so they start again from black and white. Without
    // this, an unchanged colour could not be told from one set earlier.
    TbColorForeSet(&kBlack);
    TbColorBackSet(&gWhiteColor);
    gOptionBits = c.options;
    SetForeColorIfColor(&kRed);
    SetBackColorIfColor(&kBlue);
    EXPECT_EQ(Same(Fore(), kRed), c.changes);
    EXPECT_EQ(Same(Back(), kBlue), c.changes);
    // The ungated setters set colours whatever the bit.
    const Rgb8 grey{0x12, 0x34, 0xFF};
    // Each 8-bit component lands in the high byte with a zero low byte: 0x12 becomes 0x1200, and
    // 0xFF becomes 0xFF00, not 0xFFFF.
    SetForeColorRgb8(&grey);
    SetBackColorRgb8(&grey);
    EXPECT_TRUE(Same(Fore(), TbRGBColor{0x1200, 0x3400, 0xFF00}));
    EXPECT_TRUE(Same(Back(), TbRGBColor{0x1200, 0x3400, 0xFF00}));
  }
}

TEST_F(Colours, ResetBackgroundToWhiteSetsThePatternEvenWithoutColour) {
  for (uint8_t options : {uint8_t(0), kOptionColorDrawing}) {
    SCOPED_TRACE(int(options));
    gOptionBits = options;
    // Colour, pattern and pixel pattern all start away from their reset values, so each one shows
    // whether the reset reached it.
    TbColorBackSet(&kBlue);
    TbBackPatternSet(&kTbPatternGray);
    const TbPixPattern pattern{1, kTbPatternGray, 1, 1, {0x123456}};
    TbBackPixPatternSet(&pattern);
    ResetBackgroundToWhite();
    EXPECT_EQ(TbBackPixPatternGet(), nullptr);
    for (uint8_t row : port_->backPattern.bits) EXPECT_EQ(row, 0);
    // Only the colour depends on the option: with no bits set the background stays blue although
    // both patterns were cleared.
    EXPECT_EQ(Same(Back(), gWhiteColor), options != 0);
  }
}

TEST_F(Colours, HiliteScratchRectUsesTheHighlightOnlyOnDeepDisplays) {
  const TbRGBColor highlight{0x3300, 0x9900, 0xFF00};
  TbHiliteColorSet(&highlight);
  // The rectangle covers pixels 2 to 5 both ways, so (3, 3) lies inside and (7, 3) outside.
  gScratchRect = Rect{2, 2, 6, 6};
  gOptionBits = kOptionDeepDisplay;
  HiliteScratchRect();
  EXPECT_EQ(DrawSurfacePixel(surface_, 3, 3), 0xFF3399FFu);
  EXPECT_EQ(DrawSurfacePixel(surface_, 7, 3), 0xFFFFFFFFu);
  EXPECT_EQ(port_->penMode, kTbModeSrcCopy);
  // Highlighting the same rectangle twice brings back the white, so a second call removes the
  // highlight. The last part of the test relies on that white.
  HiliteScratchRect();
  EXPECT_EQ(DrawSurfacePixel(surface_, 3, 3), 0xFFFFFFFFu);

  // Without the deep-display bit the highlight colour is not used and the white pixel turns black,
  // as in a plain inversion.
  gOptionBits = 0;
  HiliteScratchRect();
  EXPECT_EQ(DrawSurfacePixel(surface_, 3, 3), 0xFF000000u);
}

TEST_F(Colours, SystemHighlightColoursPickAReadableForeground) {
  // Differs from both black and white, so the foreground tells which choice was made.
  constexpr TbRGBColor kBackdrop{0x0102, 0x0304, 0x0506};
  // The system's highlight colour, as 8-bit components; the drawing takes
  // each into the high byte of its 16 bits.
  struct Case {
    int16_t depth;
    COLORREF highlight;
    bool set;
    TbRGBColor fore;
  } cases[] = {
      {8, RGB(0x33, 0x99, 0xFF), true, kBackdrop},  // light: the backdrop colour
      {32, RGB(0xFF, 0xFF, 0), true, kBackdrop},
      {8, RGB(0x10, 0x10, 0x10), true, gWhiteColor},  // dark: white
      {8, RGB(0x40, 0x40, 0x36), true, gWhiteColor},  // sum 46592, below 47000
      {8, RGB(0x40, 0x40, 0x38), true, kBackdrop},    // sum 47104
      {2, RGB(0x10, 0x10, 0x10), false, kBlack},      // shallow display: colours stay
  };
  // The highlight colour belongs to the system and not to the fixture, so it is kept here and put
  // back after the loop.
  const COLORREF systemHighlight = GetSysColor(COLOR_HIGHLIGHT);
  gBackdropColor = kBackdrop;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    TbColorForeSet(&kBlack);
    TbColorBackSet(&gWhiteColor);
    // Starts from another mode, because the copy mode is expected in every row, even on the
    // shallow display where the colours stay.
    TbTextModeSet(kTbModeSrcOr);
    gScreenDepth = c.depth;
    ASSERT_TRUE(SetSysColors(1, &COLOR_HIGHLIGHT, &c.highlight));
    UseSystemHighlightColors();
    const TbRGBColor highlight{uint16_t(GetRValue(c.highlight) << 8), uint16_t(GetGValue(c.highlight) << 8),
                               uint16_t(GetBValue(c.highlight) << 8)};
    EXPECT_TRUE(Same(Back(), c.set ? highlight : gWhiteColor));
    EXPECT_TRUE(Same(Fore(), c.fore));
    EXPECT_EQ(port_->textMode, kTbModeSrcCopy);
  }
  SetSysColors(1, &COLOR_HIGHLIGHT, &systemHighlight);
  gBackdropColor = kBlack;
}

TEST_F(Colours, TextContrastLightensOrDarkensTheForeground) {
  // Lightening adds 0x6000 to each component and darkening takes away 0x8000, both clamped to
  // 0..0xFFFF. For example 0xB000 + 0x6000 = 0x11000 becomes 0xFFFF, and 0xB000 - 0x8000 = 0x3000.
  // The last two rows sit on either side of the limit: red 0x6700 on black stays, 0x66FF is
  // lightened to 0xC6FF.
  struct Case {
    TbRGBColor fore, back, result;
  } cases[] = {
      {gWhiteColor, gWhiteColor, {0x7FFF, 0x7FFF, 0x7FFF}},
      {kBlack, kBlack, {0x6000, 0x6000, 0x6000}},
      {{0x7000, 0, 0}, {0x1000, 0x1000, 0x1000}, {0xD000, 0x6000, 0x6000}},
      {{0xB000, 0, 0}, {0x6000, 0x6000, 0x1000}, {0xFFFF, 0x6000, 0x6000}},  // clamped at full
      {{0xB000, 0xB000, 0}, {0xFFFF, 0x6000, 0x1000}, {0x3000, 0x3000, 0}},  // light background
      {kBlack, gWhiteColor, kBlack},                                         // contrast enough
      {{0x6700, 0, 0}, kBlack, {0x6700, 0, 0}},                              // exactly enough
      {{0x66FF, 0, 0}, kBlack, {0xC6FF, 0x6000, 0x6000}},                    // just short
  };
  for (const Case& c : cases) {
    TbColorForeSet(&c.fore);
    TbColorBackSet(&c.back);
    EnsureTextContrast();
    const TbRGBColor fore = Fore();
    EXPECT_TRUE(Same(fore, c.result)) << std::hex << fore.red << " " << fore.green << " " << fore.blue;
    EXPECT_TRUE(Same(Back(), c.back));
  }
}

TEST(ColourMath, BlendColor) {
  // The result is a plus percent hundredths of the way to b, with the step cut toward zero. From
  // 0x0003 down to 0 at 50 the step is -1.5, cut to -1, which gives 0x0002; from 0xFFFF to 0xFFFE
  // it is -0.5, cut to 0, so a stays.
  struct Case {
    TbRGBColor a, b;
    int32_t percent;
    TbRGBColor result;
  } cases[] = {
      {{0x1000, 0x2000, 0x3000}, {0xF000, 0xE000, 0xD000}, 0, {0x1000, 0x2000, 0x3000}},
      {{0x1000, 0x2000, 0x3000}, {0xF000, 0xE000, 0xD000}, 100, {0xF000, 0xE000, 0xD000}},
      {{0, 0, 0}, {0xFFFF, 0xFFFF, 0x0003}, 50, {0x7FFF, 0x7FFF, 0x0001}},
      // b darker than a: the step is negative and truncates toward zero.
      {{0xFFFF, 0x0003, 0xFFFF}, {0, 0, 0xFFFE}, 50, {0x8000, 0x0002, 0xFFFF}},
      {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}, 25, {0xC000, 0xC000, 0xC000}},
  };
  for (const Case& c : cases) {
    TbRGBColor out;
    BlendColor(&out, &c.a, &c.b, c.percent);
    EXPECT_TRUE(Same(out, c.result)) << c.percent << ": " << std::hex << out.red << " " << out.green << " " << out.blue;
  }
}

TEST(ColourMath, AdjustColorBrightnessClamps) {
  // The sum has to be clamped before it is narrowed to 16 bits: 0xFFFF + INT32_MIN has 0xFFFF as
  // its low 16 bits, yet the result must be 0.
  struct Case {
    TbRGBColor in;
    int32_t delta;
    TbRGBColor result;
  } cases[] = {
      {{0x1000, 0x8000, 0xF000}, 0x2000, {0x3000, 0xA000, 0xFFFF}},
      {{0x1000, 0x8000, 0xF000}, -0x2000, {0, 0x6000, 0xD000}},
      {{0xFFFF, 0xFFFF, 0xFFFF}, -0x8000, {0x7FFF, 0x7FFF, 0x7FFF}},
      {{0, 0, 0}, 0x7FFFFFFF, {0xFFFF, 0xFFFF, 0xFFFF}},
      {{0xFFFF, 0, 1}, INT32_MIN, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The adjustment works in place, so it gets a copy and the case stays intact.
    TbRGBColor color = c.in;
    AdjustColorBrightness(&color, c.delta);
    EXPECT_TRUE(Same(color, c.result)) << c.delta;
  }
}

TEST(ColourMath, IndexedColours) {
  // Zero and negative numbers give a light grey. 9 and 16 are 1 and 8 with each component halved,
  // rounding down (0xFFFF to 0x7FFF, 0xC000 to 0x6000), and 17 starts over with the red of 1.
  struct Case {
    int32_t n;
    TbRGBColor result;
  } cases[] = {
      {0, {0xE000, 0xE000, 0xE000}},  {-5, {0xE000, 0xE000, 0xE000}}, {1, {0xFFFF, 0, 0}},
      {7, {0xFFFF, 0x8000, 0}},       {8, {0xFFFF, 0xFFFF, 0xC000}},  {9, {0x7FFF, 0, 0}},
      {16, {0x7FFF, 0x7FFF, 0x6000}}, {17, {0xFFFF, 0, 0}},           {30, {0, 0x7FFF, 0x7FFF}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Same(*GetIndexedColor16(c.n), c.result)) << c.n;
  // One record, overwritten by the next call.
  const TbRGBColor* first = GetIndexedColor16(1);
  EXPECT_EQ(GetIndexedColor16(2), first);
  // The pointer kept from the first call now reads the green of 2, so a caller who needs two
  // colours at once must copy the first.
  EXPECT_TRUE(Same(*first, TbRGBColor{0, 0xFFFF, 0}));
}

TEST(ColourMath, HsvToRgb8) {
  // Hue is in degrees, saturation runs from 0 to 1 and value from 0 to 255. A saturation of zero
  // or below gives a grey of the value, whatever the hue. Hue 400 gives red just as 360 does; it
  // does not wrap to 40. Fractions are cut off: at saturation 0.55 the lowest component is 255 *
  // 0.45 = 114.75, stored as 114.
  struct Case {
    HsvColor hsv;
    Rgb8 result;
  } cases[] = {
      {{0, 0, 200}, {200, 200, 200}},     {{123, 0, 77}, {77, 77, 77}},  {{300, -1, 9}, {9, 9, 9}},
      {{0, 1, 255}, {255, 0, 0}},         {{60, 1, 255}, {255, 255, 0}}, {{120, 1, 255}, {0, 255, 0}},
      {{180, 1, 255}, {0, 255, 255}},     {{240, 1, 255}, {0, 0, 255}},  {{300, 1, 255}, {255, 0, 255}},
      {{360, 1, 255}, {255, 0, 0}},       {{400, 1, 255}, {255, 0, 0}},  {{30, 0.5, 200}, {200, 150, 100}},
      {{90, 0.55, 255}, {184, 255, 114}}, {{330, 1, 100}, {100, 0, 50}},
  };
  for (const Case& c : cases) {
    Rgb8 out;
    HsvToRgb8(&c.hsv, &out);
    EXPECT_EQ(out.red, c.result.red) << c.hsv.hue;
    EXPECT_EQ(out.green, c.result.green) << c.hsv.hue;
    EXPECT_EQ(out.blue, c.result.blue) << c.hsv.hue;
  }
}

TEST(ColourMath, PaletteColours) {
  // Indices run in rows of 22 hues, 360 / 21 degrees apart, so 7 is hue 120. Each row adds 15
  // points to a saturation that starts at 55 %: 22 has 70 %, 66 has 100 %. At 88 the 15 points
  // above 100 come off the value instead, 255 * 0.85 = 216.75, stored as 216.
  struct Case {
    int32_t index;
    PaletteColor result;
  } cases[] = {
      {0, {255, 114, 114, 170}}, {21, {255, 114, 114, 170}},  // hue 360 wraps to 0
      {22, {255, 76, 76, 170}},  {66, {255, 0, 0, 170}},      // 70 %, then 100 %
      {88, {216, 0, 0, 170}},                                 // 115 % lowers the value
      {7, {114, 255, 114, 170}},                              // hue 120
      {1, {255, 154, 114, 170}},                              // hue 17, between red and yellow
  };
  for (const Case& c : cases) {
    PaletteColor out;
    GetPaletteColor(&out, c.index);
    EXPECT_EQ(out.red, c.result.red) << c.index;
    EXPECT_EQ(out.green, c.result.green) << c.index;
    EXPECT_EQ(out.blue, c.result.blue) << c.index;
    EXPECT_EQ(out.alpha, c.result.alpha) << c.index;
  }
}

}  // namespace
