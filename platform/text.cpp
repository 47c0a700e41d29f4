// Length-prefixed strings and numbers. Strings are UTF-8 bytes: comparison
// decodes characters so that folding works on whole letters, and copies that
// must cut a text never split a character in two.
#include "platform/text.h"

#include <cmath>
#include <cstring>

#include "platform/layer.h"

namespace {

// The length of the well-formed UTF-8 sequence at `at` (of `length` bytes),
// its character in *c; 0 when no valid sequence starts there.
int DecodeCharacter(const uint8_t* text, int length, int at, uint32_t* c) {
  static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  uint8_t lead = text[at];
  if (lead < 0x80) {
    *c = lead;
    return 1;
  }
  int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
  if (extra == 0 || at + extra >= length) return 0;
  uint32_t value = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    uint8_t next = text[at + i];
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return extra + 1;
}

// The character at *at, which moves past it; a byte that starts no valid
// sequence stands for itself, so damaged text still orders consistently.
uint32_t NextCharacter(const uint8_t* text, int length, int* at) {
  uint32_t c = 0;
  int size = DecodeCharacter(text, length, *at, &c);
  if (size == 0) {
    c = text[*at];
    size = 1;
  }
  *at += size;
  return c;
}

// Accented letters of the Latin-1 range as their base letter (0: none).
constexpr char kBaseLetters[65] =
    "AAAAAA\0CEEEEIIII\0NOOOOO\0OUUUUY\0\0"
    "aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y";

uint32_t Fold(uint32_t c, bool caseSensitive, bool diacSensitive) {
  if (!diacSensitive && c >= 0xC0 && c <= 0xFF && kBaseLetters[c - 0xC0] != '\0') c = uint8_t(kBaseLetters[c - 0xC0]);
  if (!caseSensitive) {
    if (c >= 'A' && c <= 'Z') c += 0x20;
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;
  }
  return c;
}

// The number of bytes of `text` that fit in `limit` without cutting a character.
size_t CutAtCharacter(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t cut = limit;
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

int16_t TbStringCompare(ConstStringPtr a, ConstStringPtr b, bool caseSensitive, bool diacSensitive) {
  if (!TbLayerStarted() || a == nullptr || b == nullptr) return 0;
  int lengthA = a[0];
  int lengthB = b[0];
  int atA = 0;
  int atB = 0;
  const uint8_t* textA = a + 1;
  const uint8_t* textB = b + 1;
  while (atA < lengthA && atB < lengthB) {
    uint32_t ca = Fold(NextCharacter(textA, lengthA, &atA), caseSensitive, diacSensitive);
    uint32_t cb = Fold(NextCharacter(textB, lengthB, &atB), caseSensitive, diacSensitive);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (atA < lengthA) return 1;
  if (atB < lengthB) return -1;
  return 0;
}

void TbNumberToString(int32_t value, StringPtr out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (!TbLayerStarted()) return;
  char digits[12];
  int count = 0;
  int64_t rest = value < 0 ? -int64_t(value) : int64_t(value);
  do {
    digits[count++] = char('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) out[++out[0]] = '-';
  while (count > 0) out[++out[0]] = uint8_t(digits[--count]);
}

void TbStringToNumber(ConstStringPtr text, int32_t* out) {
  if (out == nullptr) return;
  *out = 0;
  if (!TbLayerStarted() || text == nullptr) return;
  int at = 1;
  int end = text[0] + 1;
  bool negative = false;
  if (at < end && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // Typed-in numbers beyond the 32-bit range stop at its ends.
  int64_t value = 0;
  for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  *out = int32_t(value);
}

void TbStringCopyCToPascal(const char* source, StringPtr out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (!TbLayerStarted() || source == nullptr) return;
  size_t length = CutAtCharacter(source, strnlen(source, 256), 255);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, source, length);
}

void TbStringCopyPascalToC(ConstStringPtr source, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  if (!TbLayerStarted() || source == nullptr) return;
  std::memcpy(out, source + 1, source[0]);
  out[source[0]] = '\0';
}

bool TextIsValidUtf8(const uint8_t* bytes, int32_t count) {
  if (bytes == nullptr) return count == 0;
  uint32_t c;
  for (int at = 0; at < count;) {
    int size = DecodeCharacter(bytes, count, at, &c);
    if (size == 0) return false;
    at += size;
  }
  return true;
}

std::unique_ptr<char16_t[]> AnsiToWideNew(const char* text) {
  if (text == nullptr) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int length = int(std::strlen(text));
  // Never more code units than bytes: a character of n bytes takes at most n.
  auto wide = std::make_unique<char16_t[]>(size_t(length) + 1);
  size_t out = 0;
  for (int at = 0; at < length;) {
    const uint32_t c = NextCharacter(bytes, length, &at);
    if (c < 0x10000) {
      wide[out++] = char16_t(c);
    } else {
      wide[out++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      wide[out++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  wide[out] = u'\0';
  return wide;
}

void TextAppendUtf8(char32_t character, std::string* out) {
  if (character < 0x80) {
    *out += char(character);
  } else if (character < 0x800) {
    *out += char(0xC0 | (character >> 6));
    *out += char(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    *out += char(0xE0 | (character >> 12));
    *out += char(0x80 | ((character >> 6) & 0x3F));
    *out += char(0x80 | (character & 0x3F));
  } else {
    *out += char(0xF0 | (character >> 18));
    *out += char(0x80 | ((character >> 12) & 0x3F));
    *out += char(0x80 | ((character >> 6) & 0x3F));
    *out += char(0x80 | (character & 0x3F));
  }
}

double TbExtended80ToDouble(const uint8_t bytes[10]) {
  const bool negative = (bytes[0] & 0x80) != 0;
  const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | bytes[i];
  double magnitude;
  if (exponent == 0x7FFF) {
    magnitude = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
  } else {
    // The mantissa carries its integer bit: value = mantissa x 2^(exponent -
    // 16383 - 63), denormals taking the exponent of 1. The 64-bit long double
    // mantissa holds it whole, so the only rounding is the last one, to double.
    const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    magnitude = double(std::ldexp(static_cast<long double>(mantissa), scale));
  }
  return negative ? -magnitude : magnitude;
}

void TbDoubleToExtended80(double value, uint8_t out[10]) {
  uint16_t signAndExponent = std::signbit(value) ? 0x8000 : 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    signAndExponent |= 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    signAndExponent |= 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
    // 53 significant bits shifted to the top of 64: exact.
    mantissa = uint64_t(std::ldexp(fraction, 64));
    signAndExponent |= uint16_t(exponent + 16382);
  }
  out[0] = uint8_t(signAndExponent >> 8);
  out[1] = uint8_t(signAndExponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}
