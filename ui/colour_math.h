// Colour arithmetic of the drawing code: blending, brightness, HSV, the 16
// indexed colours and the 22-hue palette of coloured tracks and lanes.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "ui/colours.h"

struct PaletteColor {
  uint8_t red, green, blue, alpha;
};

struct HsvColor {
  double hue;         // degrees; 360 or more counts as 0
  double saturation;  // 0..1
  double value;       // 0..255
};

// Each component a + (b - a) * percent / 100, the division truncating
// toward zero: 0 gives a, 100 gives b.
void BlendColor(TbRGBColor* out, const TbRGBColor* a, const TbRGBColor* b, int32_t percent);
// Adds the signed delta to each component, clamped to 0..0xFFFF.
void AdjustColorBrightness(TbRGBColor* color, int32_t delta);
// Colour n: 0 or less light grey; 1 to 8 red, green, blue, yellow, magenta,
// cyan, orange, pale yellow; 9 to 16 the same at half intensity; above 16
// the cycle repeats. The result lives in one record that the next call
// overwrites.
const TbRGBColor* GetIndexedColor16(int32_t n);
// Each component truncated to a byte.
void HsvToRgb8(const HsvColor* hsv, Rgb8* out);
// Palette entry i: hue from i mod 22, saturation rising 15 % every 22
// entries from 55 % (past 100 % it lowers the value instead), alpha 170.
void GetPaletteColor(PaletteColor* out, int32_t i);
