// Length-prefixed strings and numbers. Strings are UTF-8 bytes: comparison
// decodes characters so that folding works on whole letters, and copies that
// must cut a text never split a character in two.
#include "platform/text.h"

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

void TextAppendUtf8(std::string* out, char32_t character) {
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
