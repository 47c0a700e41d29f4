// Length-prefixed string and number conversions of the Toolbox-style layer.
// Strings are UTF-8 bytes; lengths count bytes.
#pragma once
#include <cstdint>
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
// Appends a character (a Unicode code point) to UTF-8 text.
void TextAppendUtf8(std::string* out, char32_t character);
