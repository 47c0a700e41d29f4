// Number formatting and typed-number reading. Texts are copied into local
// NUL-terminated buffers before the C library reads them, so a 255-byte
// length-prefixed text is never read past its end.
#include "core/number_formatting.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "platform/text.h"

// Turns numbers into length-prefixed text and typed text back into numbers, leaving the digit work
// to the C library and the platform's text routines. ParseTenths also keeps the unscaled value in
// gLastTypedValue, where it stays until the next value is read. FormatNumber2 answers in the
// shared gPascalScratch, so its result must be used or copied before another text goes there.
float gLastTypedValue = 0.0f;

namespace {
constexpr int16_t kClampBeepUnits = 2;  // 32 ms

// The length byte is at most 255, so the terminator lands on index 255 at the latest.
void PascalToC(ConstStringPtr text, char (&out)[256]) {
  std::memcpy(out, text + 1, text[0]);
  out[text[0]] = '\0';
}
}  // namespace

bool IsAllDigits(ConstStringPtr text) {
  if (text[0] == 0) return false;
  for (int i = 1; i <= text[0]; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int32_t ParseLeadingNumber(const char* text) {
  while (*text == ' ') ++text;
  Str255 number;
  TbStringCopyCToPascal(text, number);
  int32_t value = 0;
  TbStringToNumber(number, &value);
  return value;
}

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

StringPtr FormatNumber2(double value) {
  // The range test guards the cast, which is undefined outside 32 bits. 3e9 is whole but too
  // large, so it comes out as "3000000000.00".
  if (value == std::trunc(value) && value >= INT32_MIN && value <= INT32_MAX) {
    TbNumberToString(static_cast<int32_t>(value), gPascalScratch);
    return gPascalScratch;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%.2f", value);
  TbStringCopyCToPascal(text, gPascalScratch);
  return gPascalScratch;
}

double ParseFloatText(const char* text) {
  // Tested before strtod, which would read "-o" as 0.
  if (text[0] == '-' && text[1] == 'o') return 1.0;
  return std::strtod(text, nullptr);
}

int32_t ParseTenths(ConstStringPtr text) {
  char buffer[256];
  PascalToC(text, buffer);
  gLastTypedValue = static_cast<float>(std::strtod(buffer, nullptr));
  // Multiplied in float precision: "0.7" gives 7, where the float widened
  // to double would give 6.
  float tenths = std::trunc(gLastTypedValue * 10.0f);
  // Tested first, because a NaN fails both range comparisons below and would reach the cast.
  if (std::isnan(tenths)) return 0;
  if (tenths <= -2147483648.0f) return INT32_MIN;
  // Compared with 2^31 because a float cannot hold INT32_MAX exactly.
  if (tenths >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(tenths);
}

int32_t ClampWithBeep(int32_t lo, int32_t hi, int32_t v) {
  if (v >= lo && v <= hi) return v;
  SignalBeep(kClampBeepUnits);
  return v < lo ? lo : hi;
}

StringPtr FormatTenthsWithPoint(int32_t value, StringPtr out) {
  // Widened before negating, since INT32_MIN has no positive 32-bit counterpart. The sign is
  // printed apart from the digits: -5 / 10 is 0 and would lose it, where this gives "-0.5".
  const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 10),
                static_cast<long long>(magnitude % 10));
  TbStringCopyCToPascal(text, out);
  return out;
}

