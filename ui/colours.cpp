// A plain background pattern replaces a background pixel pattern, as it
// would on the ports the program was written for, so both are set together.
#include "ui/colours.h"

#include <cstdlib>

#include "core/win32_helpers.h"
#include "platform/draw/pixpat.h"
#include "platform/draw/shapes.h"
#include "ui/colour_math.h"
#include "ui/toolkit/screen_helpers.h"

uint8_t gOptionBits = 0;
int16_t gScreenDepth = 0;
const TbRGBColor gWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};
const TbPattern gZeroPattern{{0, 0, 0, 0, 0, 0, 0, 0}};
TbRGBColor gBackdropColor{0, 0, 0};

namespace {

// Brightness here is the plain sum of three components, 0 to 0x2FFFD. The three limits are in that
// unit, while kLighten is added to each component separately.
constexpr int32_t kDarkHighlightSum = 47000;
constexpr int32_t kLowContrast = 0x6700;
constexpr int32_t kDarkBackgroundSum = 0xF000;
constexpr int32_t kLighten = 0x6000;
constexpr int32_t kDarken = -0x8000;

int32_t Sum(const TbRGBColor& c) { return int32_t(c.red) + c.green + c.blue; }

bool ColorDrawingOn() { return (gOptionBits & kOptionColorDrawing) != 0; }

void PlainBackground() {
  TbBackPixPatternSet(nullptr);
  TbBackPatternSet(&gZeroPattern);
}

// The addition is done in 32 bits so that it can be clamped instead of wrapping: 0x2000 becomes
// 0x8000, but 0xC000 would reach 0x12000 and becomes 0xFFFF.
uint16_t Lightened(uint16_t component) {
  return uint16_t(component + kLighten > 0xFFFF ? 0xFFFF : component + kLighten);
}

}  // namespace

void SetForeColorIfColor(const TbRGBColor* color) {
  if (ColorDrawingOn()) TbColorForeSet(color);
}

void SetBackColorIfColor(const TbRGBColor* color) {
  if (ColorDrawingOn()) TbColorBackSet(color);
}

void ResetBackgroundToWhite() {
  PlainBackground();
  SetBackColorIfColor(&gWhiteColor);
}

void HiliteScratchRect() {
  if ((gOptionBits & kOptionDeepDisplay) != 0) {
    PaintScratchRectHiliteMode();
  } else {
    TbRectInvert(&gScratchRect);
  }
}

void PaintScratchRectHiliteMode() {
  TbPenModeSet(kTbModeHilite);
  TbRectPaint(&gScratchRect);
  // The pen mode is left at copy, not put back to what it was, so a caller that uses another mode
  // must set it again.
  TbPenModeSet(kTbModeSrcCopy);
}

void PaintSelectionHilite() {
  TbRGBColor kept;
  TbHiliteColorGet(&kept);
  TbRGBColor system;
  GetHighlightColor(&system);
  // The highlight mode paints with the port's highlight colour, so the system's must be in place
  // before the call below.
  TbHiliteColorSet(&system);
  PaintScratchRectHiliteMode();
  TbHiliteColorSet(&kept);
}

void UseSystemHighlightColors() {
  if (gScreenDepth > 2) {
    PlainBackground();
    TbRGBColor highlight;
    GetHighlightColor(&highlight);
    TbColorBackSet(&highlight);
    // A highlight of 0x5000 in each component sums to 61440, which is not below 47000, so its text
    // takes the backdrop colour.
    TbColorForeSet(Sum(highlight) < kDarkHighlightSum ? &gWhiteColor : &gBackdropColor);
  }
  TbTextModeSet(kTbModeSrcCopy);
}

void Rgb8ToRgb16(const Rgb8* in, TbRGBColor* out) {
  *out = TbRGBColor{uint16_t(in->red << 8), uint16_t(in->green << 8), uint16_t(in->blue << 8)};
}

void SetForeColorRgb8(const Rgb8* color) {
  TbRGBColor wide;
  Rgb8ToRgb16(color, &wide);
  TbColorForeSet(&wide);
}

void SetBackColorRgb8(const Rgb8* color) {
  TbRGBColor wide;
  Rgb8ToRgb16(color, &wide);
  TbColorBackSet(&wide);
}

void EnsureTextContrast() {
  TbRGBColor fore, back;
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  // Only the sums are compared, so pure red on pure blue counts as no contrast (0xFFFF each). That
  // background is not below 0xF000, so the red is darkened.
  if (std::abs(Sum(fore) - Sum(back)) >= kLowContrast) return;
  if (Sum(back) < kDarkBackgroundSum) {
    fore = TbRGBColor{Lightened(fore.red), Lightened(fore.green), Lightened(fore.blue)};
  } else {
    AdjustColorBrightness(&fore, kDarken);
  }
  TbColorForeSet(&fore);
}
