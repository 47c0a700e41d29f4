// Every walk here is bounded by a string's own length byte or by the size of
// the block it reads; damaged data gives a plain answer, never a read past it.
#include "core/small_utilities.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "platform/memory.h"
#include "platform/text.h"

// Searches, compares and appends length-prefixed strings. FindPStringInPString searches
// NUL-terminated local copies and turns the match back into an address in the caller's text, so a
// match at offset 0 gives text + 1. ComparePStringsSameLength and ComparePStringsUpTo work on
// plain bytes, while ComparePStrings, and PStringMatches through it, leave the order to the
// platform.
const uint8_t* FindPStringInPString(ConstStringPtr text, ConstStringPtr pattern, bool ignoreCase) {
  char haystack[256];
  char needle[256];
  std::memcpy(haystack, text + 1, text[0]);
  haystack[text[0]] = 0;
  std::memcpy(needle, pattern + 1, pattern[0]);
  needle[pattern[0]] = 0;
  const char* found = ignoreCase ? FindSubstringNoCase(haystack, needle) : std::strstr(haystack, needle);
  return found ? text + 1 + (found - haystack) : nullptr;
}

int16_t ComparePStringsSameLength(ConstStringPtr a, ConstStringPtr b) {
  // The byte comparison can give -1 as well, so that answer alone does not prove different
  // lengths.
  if (a[0] != b[0]) return -1;
  int order = std::memcmp(a, b, size_t(a[0]) + 1);
  return int16_t((order > 0) - (order < 0));
}

const uint8_t* FindLastCharInPString(ConstStringPtr text, uint8_t ch) {
  for (int i = text[0]; i >= 1; --i) {
    if (text[i] == ch) return text + i;
  }
  return nullptr;
}

const uint8_t* FindCharInPString(ConstStringPtr text, uint8_t ch) {
  const void* found = std::memchr(text + 1, ch, text[0]);
  return static_cast<const uint8_t*>(found);
}

StringPtr AppendPString(StringPtr destination, ConstStringPtr source) {
  // Only the room left is used: 250 characters plus a source of 10 takes 5.
  int count = std::min<int>(source[0], 255 - destination[0]);
  std::memmove(destination + 1 + destination[0], source + 1, size_t(count));
  destination[0] = uint8_t(destination[0] + count);
  return destination;
}

int16_t ComparePStringsUpTo(ConstStringPtr a, ConstStringPtr b, int16_t n) {
  int count = n;
  // "ab" against "abc" with n = 9 compares 3 positions, and the third, past the end of a, gives 1.
  if (count > a[0] && count > b[0]) count = std::max(a[0], b[0]);
  for (int i = 1; i <= count; ++i) {
    if (i > a[0] || i > b[0]) return 1;
    if (a[i] != b[i]) return int16_t(a[i] - b[i]);
  }
  return 0;
}

int16_t ComparePStrings(ConstStringPtr a, ConstStringPtr b) { return TbStringCompare(a, b, false, true); }

int16_t PStringMatches(ConstStringPtr a, ConstStringPtr b) { return ComparePStrings(a, b) == 0 ? 1 : 0; }

// The division drops an incomplete record: 300 bytes count as 2.
int32_t HandleSizeIn128s(Handle block) { return block ? TbHandleSize(block) / 128 : 0; }
