// Length-prefixed string helpers of the song model, and the shared string
// buffers. Each shared buffer holds one result at a time: the next call that
// fills it overwrites it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

// The string's bytes, for text handed to the window layer.
std::string StringFromPascal(ConstStringPtr text);
// The text as a length-prefixed string in out, cut to the 255 bytes a
// message holds. Returns out.
StringPtr PascalFromString(const std::string& text, StringPtr out);

extern Str255 gCStringBuffer;   // result of CStringToPascal
extern Str255 gPascalScratch;   // messages, menu, status and item texts
extern Str255 gPascalScratch2;  // a second one, for texts built from the first
extern char gCStringScratch[256];  // NUL-terminated text on its way into a dialog item

// A length-prefixed string made from a literal at compile time, so that no
// length byte is ever counted by hand:
//   constexpr auto kUntitled = PStringLiteral("Untitled");
template <size_t N>
struct PascalLiteral {
  uint8_t bytes[N];  // the length byte, then the N - 1 characters
  constexpr operator ConstStringPtr() const { return bytes; }
};
template <size_t N>
constexpr PascalLiteral<N> PStringLiteral(const char (&text)[N]) {
  static_assert(N - 1 <= 255, "a length-prefixed string holds at most 255 bytes");
  PascalLiteral<N> literal{};
  literal.bytes[0] = uint8_t(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) literal.bytes[i + 1] = uint8_t(text[i]);
  return literal;
}

constexpr int16_t kMiscStringList = 129;  // "Misc"
constexpr int16_t kErrStringList = 505;   // "Err"

// Copies the length byte and the characters; source and destination may overlap.
void CopyPascalString(ConstStringPtr source, StringPtr destination);
// Copies at most `maximum` characters and stores the smaller length.
void CopyPascalStringMax(ConstStringPtr source, StringPtr destination, int16_t maximum);
// gCStringBuffer holding the text; 256 characters or more (or null) give the empty string.
StringPtr CStringToPascal(const char* text);
// 1 when the length bytes and all characters are equal (case matters), else 0.
int16_t PStringEqual(ConstStringPtr a, ConstStringPtr b);
// First match of pattern in text without ASCII case, or null; an empty
// pattern matches at the start.
const char* FindSubstringNoCase(const char* text, const char* pattern);
// Appends entry index+1 of string list `listId` (length saturating at 255);
// a missing entry appends nothing. Returns the buffer.
StringPtr AppendIndexedString(int16_t listId, int16_t index, StringPtr buffer);
// Clears the buffer and appends entry index+1 of "Misc". Returns the buffer.
StringPtr GetMiscString(int16_t index, StringPtr buffer);
// "Empty", entry 28 of "Misc": a section or slot that holds nothing.
constexpr int16_t kMiscEmpty = 27;
