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

namespace {
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxExponent = 0x7FFF;
constexpr uint64_t kExtendedIntegerBit = uint64_t(1) << 63;
}  // namespace

void TbDoubleToExtended80(double value, uint8_t out[10]) {
  uint16_t signAndExponent = std::signbit(value) ? 0x8000 : 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    signAndExponent |= kExtendedMaxExponent;
    mantissa = kExtendedIntegerBit | kExtendedIntegerBit >> 1;  // quiet NaN
  } else if (std::isinf(value)) {
    signAndExponent |= kExtendedMaxExponent;
    mantissa = kExtendedIntegerBit;
  } else if (value != 0) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // 53 significant bits at the top of 64: exact.
    mantissa = uint64_t(std::ldexp(fraction, 64));
    signAndExponent |= uint16_t(exponent - 1 + kExtendedBias);
  }
  out[0] = uint8_t(signAndExponent >> 8);
  out[1] = uint8_t(signAndExponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

double TbExtended80ToDouble(const uint8_t in[10]) {
  const bool negative = (in[0] & 0x80) != 0;
  const int biased = (in[0] & 0x7F) << 8 | in[1];
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | in[2 + i];
  double magnitude = 0;
  if (biased == kExtendedMaxExponent) {
    magnitude = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
  } else if (mantissa != 0) {
    // value = mantissa x 2^exponent; exponent 0 is the denormal range, whose
    // scale is that of exponent 1. Unnormal mantissas (integer bit clear)
    // are normalised first.
    int exponent = (biased == 0 ? 1 : biased) - kExtendedBias - 63;
    const int shift = __builtin_clzll(mantissa);
    mantissa <<= shift;
    exponent -= shift;
    // The bits a double keeps: 53, fewer where the result is subnormal.
    const int leading = exponent + 63;  // unbiased exponent of the top bit
    const int kept = leading >= -1022 ? 53 : 53 - (-1022 - leading);
    const int dropped = 64 - kept;
    if (dropped > 65) {
      magnitude = 0;  // below half the smallest subnormal
    } else {
      const unsigned __int128 wide = mantissa;
      const unsigned __int128 one = 1;
      unsigned __int128 rounded = wide >> dropped;
      const unsigned __int128 rest = wide & ((one << dropped) - 1);
      const unsigned __int128 half = one << (dropped - 1);
      if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
      // At most 54 bits: exact as a double, and the scaling is exact (or
      // overflows to infinity).
      magnitude = std::ldexp(double(uint64_t(rounded)), exponent + dropped);
    }
  }
  return negative ? -magnitude : magnitude;
}
