#include "platform/win/gdi/wide_text.h"

#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next character of UTF-8 text, moving past it; a lead byte with the
// continuation bytes that follow it but do not complete it (or a stray
// continuation byte) is one replacement character.
char32_t NextUtf8(const uint8_t* text, size_t count, size_t* at) {
  const uint8_t lead = text[*at];
  const int32_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  char32_t character = length <= 1 ? lead : char32_t(lead & (0x7F >> length));
  int32_t taken = 1;
  for (; taken < length && *at + size_t(taken) < count; ++taken) {
    const uint8_t next = text[*at + size_t(taken)];
    if ((next & 0xC0) != 0x80) break;
    character = (character << 6) | (next & 0x3F);
  }
  if (length == 0 || taken < length) {
    *at += size_t(taken);
    return kReplacement;
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  *at += size_t(length);
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  return character < kSmallest[length] || character > 0x10FFFF || surrogate ? kReplacement : character;
}

template <typename Unit>
size_t WideLength(const Unit* text, int32_t count) {
  if (count >= 0) return size_t(count);
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length + 1;  // the NUL is converted too
}

// Copies the converted units when they fit the capacity: the count written,
// the count needed for a capacity of 0, or 0 when they do not fit.
template <typename Unit>
int32_t Deliver(const std::basic_string<Unit>& converted, Unit* out, int32_t capacity) {
  if (capacity == 0) return int32_t(converted.size());
  if (out == nullptr || capacity < 0 || converted.size() > size_t(capacity)) return 0;
  std::memcpy(out, converted.data(), converted.size() * sizeof(Unit));
  return int32_t(converted.size());
}

}  // namespace

int32_t MultiByteToWideChar(UINT, uint32_t, const char* text, int32_t count, WCHAR* out, int32_t capacity) {
  if (text == nullptr || count == 0 || count < -1) return 0;
  const size_t length = WideLength(text, count);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  std::u16string converted;
  for (size_t at = 0; at < length;) {
    const char32_t character = NextUtf8(bytes, length, &at);
    if (character < 0x10000) {
      converted += char16_t(character);
    } else {
      converted += char16_t(0xD800 + ((character - 0x10000) >> 10));
      converted += char16_t(0xDC00 + ((character - 0x10000) & 0x3FF));
    }
  }
  return Deliver(converted, out, capacity);
}

int32_t WideCharToMultiByte(UINT, uint32_t, const WCHAR* text, int32_t count, char* out, int32_t capacity,
                            const char*, bool* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = false;
  if (text == nullptr || count == 0 || count < -1) return 0;
  const size_t length = WideLength(text, count);
  std::string converted;
  for (size_t at = 0; at < length; ++at) {
    char32_t character = text[at];
    if (character >= 0xD800 && character <= 0xDBFF && at + 1 < length && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF) {
      character = 0x10000 + ((character - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    } else if (character >= 0xD800 && character <= 0xDFFF) {
      character = kReplacement;
    }
    TextAppendUtf8(character, &converted);
  }
  return Deliver(converted, out, capacity);
}
