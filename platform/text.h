// Length-prefixed string and number conversions of the Toolbox-style layer.
// Strings are UTF-8 bytes; lengths count bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

// Orders two length-prefixed strings: negative, 0 or positive. Without case
// sensitivity ASCII letters compare folded; without diacritical sensitivity
// accented Latin letters compare as their base letter.
int16_t TbStringCompare(ConstStringPtr a, ConstStringPtr b, bool caseSensitive, bool diacSensitive);
void TbNumberToString(int32_t value, StringPtr out);
// Parses an optional sign and decimal digits; stops at the first other byte.
void TbStringToNumber(ConstStringPtr text, int32_t* out);
// A C string of more than 255 bytes is cut to 255.
void TbStringCopyCToPascal(const char* source, StringPtr out);
void TbStringCopyPascalToC(ConstStringPtr source, char* out);  // out holds 256 bytes
// Whether `count` bytes are well-formed UTF-8 (stored texts from other
// systems are checked before they become names).
bool TextIsValidUtf8(const uint8_t* bytes, int32_t count);
// A new UTF-16 copy of the NUL-terminated UTF-8 text, NUL-terminated, or
// null for no text. A byte that starts no well-formed character stands for
// the Latin-1 character of its value, as the text drawing reads it.
std::unique_ptr<char16_t[]> AnsiToWideNew(const char* text);
// Appends a character (a code point up to U+10FFFF) as UTF-8.
void TextAppendUtf8(char32_t character, std::string* out);

// The 80-bit extended floats of AIFF headers, big-endian: sign, 15-bit
// exponent, 64-bit mantissa with its integer bit. Every double converts
// exactly both ways; infinities and NaN keep their kind, and an extended
// value beyond the double's range becomes an infinity or a zero.
double TbExtended80ToDouble(const uint8_t bytes[10]);
void TbDoubleToExtended80(double value, uint8_t out[10]);
