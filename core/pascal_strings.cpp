// Strings are at most 255 bytes after their length byte; nothing here reads
// past a string's own length or writes past 256 bytes.
#include "core/pascal_strings.h"

#include <algorithm>
#include <cstring>

#include "core/case_blind_search.h"
#include "core/small_utilities.h"
#include "platform/resources.h"

// Converts, copies and compares length-prefixed strings, and defines the shared buffers that texts
// pass through. CStringToPascal answers in gCStringBuffer, so a second call overwrites the first
// result. GetMiscString works through AppendIndexedString, which fetches a list entry into a local
// string and leaves the 255-character limit to AppendPString.
Str255 gCStringBuffer;
Str255 gPascalScratch;
Str255 gPascalScratch2;
char gCStringScratch[256];

std::string StringFromPascal(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

StringPtr PascalFromString(const std::string& text, StringPtr out) {
  out[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
  return out;
}

void CopyPascalString(ConstStringPtr source, StringPtr destination) {
  std::memmove(destination, source, size_t(source[0]) + 1);
}

void CopyPascalStringMax(ConstStringPtr source, StringPtr destination, int16_t maximum) {
  // A negative maximum gives 0 and one past the source gives the source's own length: 300 on a
  // 5-character string copies 5.
  uint8_t length = uint8_t(std::clamp<int>(maximum, 0, source[0]));
  std::memmove(destination + 1, source + 1, length);
  destination[0] = length;
}

StringPtr CStringToPascal(const char* text) {
  // A text that does not fit is dropped whole rather than cut.
  size_t length = text ? strnlen(text, 256) : 256;
  if (length > 255) {
    gCStringBuffer[0] = 0;
  } else {
    std::memcpy(gCStringBuffer + 1, text, length);
    gCStringBuffer[0] = uint8_t(length);
  }
  return gCStringBuffer;
}

int16_t PStringEqual(ConstStringPtr a, ConstStringPtr b) {
  // Starting at the length byte makes "ab" and "abc" unequal, though one begins with the other.
  return std::memcmp(a, b, size_t(a[0]) + 1) == 0 ? 1 : 0;
}

const char* FindSubstringNoCase(const char* text, const char* pattern) {
  for (const char* start = text;; ++start) {
    const char* t = start;
    const char* p = pattern;
    while (*p && FoldAsciiChar(*t) == FoldAsciiChar(*p)) {
      ++t;
      ++p;
    }
    // Tested before the end of the text, so an empty pattern matches even in an empty text.
    if (*p == 0) return start;
    if (*start == 0) return nullptr;
  }
}

StringPtr AppendIndexedString(int16_t listId, int16_t index, StringPtr buffer) {
  Str255 entry;
  // Emptied first, so a fetch that writes nothing also appends nothing.
  entry[0] = 0;
  // Callers count from 0 and the list from 1: kMiscEmpty, 27, fetches entry 28.
  TbStringListGet(entry, listId, int16_t(index + 1));
  return AppendPString(buffer, entry);
}

StringPtr GetMiscString(int16_t index, StringPtr buffer) {
  buffer[0] = 0;
  return AppendIndexedString(kMiscStringList, index, buffer);
}
