/*
 * Computes colours without drawing: 16-bit components are mixed, shifted or picked from a table,
 * and HSV colours become 8-bit ones. The palette turns an entry number into an HSV colour and
 * sends it through that conversion. Nothing is kept between calls except the one static record
 * that holds an indexed colour.
 */
#include "ui/colour_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TbRGBColor kIndexedColors[8] = {
    {0xFFFF, 0, 0},      {0, 0xFFFF, 0},      {0, 0, 0xFFFF},      {0xFFFF, 0xFFFF, 0},
    {0xFFFF, 0, 0xFFFF}, {0, 0xFFFF, 0xFFFF}, {0xFFFF, 0x8000, 0}, {0xFFFF, 0xFFFF, 0xC000},
};
constexpr TbRGBColor kNoIndexGrey{0xE000, 0xE000, 0xE000};
constexpr int32_t kPaletteHues = 22;
constexpr uint8_t kPaletteAlpha = 170;

uint16_t Blend(uint16_t a, uint16_t b, int32_t percent) {
  // Widened to 64 bits so that the signed difference and its product cannot overflow: from 0xFFFF
  // to 0 at 50 percent gives 65535 - 32767 = 32768.
  return uint16_t(int64_t(a) + (int64_t(b) - a) * percent / 100);
}

uint16_t Clamped(int64_t component) { return uint16_t(std::clamp<int64_t>(component, 0, 0xFFFF)); }

// Truncated, then the low byte as a byte store keeps it; what no integer
// holds gives 0.
uint8_t Byte(double component) {
  return component > -2147483648.0 && component < 2147483648.0 ? uint8_t(int32_t(component)) : 0;
}

}  // namespace

void BlendColor(TbRGBColor* out, const TbRGBColor* a, const TbRGBColor* b, int32_t percent) {
  *out =
      TbRGBColor{Blend(a->red, b->red, percent), Blend(a->green, b->green, percent), Blend(a->blue, b->blue, percent)};
}

void AdjustColorBrightness(TbRGBColor* color, int32_t delta) {
  *color = TbRGBColor{Clamped(int64_t(color->red) + delta), Clamped(int64_t(color->green) + delta),
                      Clamped(int64_t(color->blue) + delta)};
}

const TbRGBColor* GetIndexedColor16(int32_t n) {
  static TbRGBColor result;
  // Leaving here keeps k from going negative, so k % 8 is a valid table index.
  if (n <= 0) {
    result = kNoIndexGrey;
    return &result;
  }
  const int32_t k = n - 1;
  result = kIndexedColors[k % 8];
  // Bit 3 of k picks the dim half of the cycle: n = 9 gives k = 8 and red 0x7FFF, n = 17 gives k =
  // 16 and full red.
  if ((k & 8) != 0)
    result = TbRGBColor{uint16_t(result.red >> 1), uint16_t(result.green >> 1), uint16_t(result.blue >> 1)};
  return &result;
}

void HsvToRgb8(const HsvColor* hsv, Rgb8* out) {
  const double value = hsv->value, saturation = hsv->saturation;
  if (saturation <= 0) {
    *out = Rgb8{Byte(value), Byte(value), Byte(value)};
    return;
  }
  const double h = (hsv->hue >= 360 ? 0 : hsv->hue) / 60;
  // Below -1 the whole part names no sixth of the circle and takes the last.
  const double whole = std::trunc(h), f = h - whole;
  const int32_t i = whole >= 0 && whole <= 5 ? int32_t(whole) : 5;
  // Hue 120 at saturation 1 has i = 2 and f = 0, so p and t are 0 and only green keeps the value.
  const double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
  // Red, green and blue for each sixth of the circle.
  const double* const sixths[6][3] = {{&value, &t, &p}, {&q, &value, &p}, {&p, &value, &t},
                                      {&p, &q, &value}, {&t, &p, &value}, {&value, &p, &q}};
  const double* const* rgb = sixths[i];
  *out = Rgb8{Byte(*rgb[0]), Byte(*rgb[1]), Byte(*rgb[2])};
}

void GetPaletteColor(PaletteColor* out, int32_t i) {
  // Hue 360 in column 21 counts as 0, so that column repeats column 0. Entry 88 starts row 4:
  // saturation 115 percent becomes 1 and the value 0.85 * 255, a red byte of 216.
  HsvColor hsv{double((i % kPaletteHues) * 360 / (kPaletteHues - 1)), ((i / kPaletteHues) * 15 + 55) / 100.0, 255};
  if (hsv.saturation > 1.0) {
    hsv.value = (1 - (hsv.saturation - 1)) * 255;
    hsv.saturation = 1.0;
  }
  Rgb8 rgb;
  HsvToRgb8(&hsv, &rgb);
  *out = PaletteColor{rgb.red, rgb.green, rgb.blue, kPaletteAlpha};
}
