// Small shared routines: length-prefixed string operations (one length byte,
// at most 255 characters, no terminator) and the count of 128-byte records
// in a block.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Address of the first match of pattern inside text's characters, or null.
// Both are searched as NUL-terminated texts (an embedded NUL ends them);
// ignoreCase folds ASCII letters. An empty pattern matches at the start.
const uint8_t* FindPStringInPString(ConstStringPtr text, ConstStringPtr pattern, bool ignoreCase);
// -1 when the length bytes differ; else the byte comparison of both strings.
int16_t ComparePStringsSameLength(ConstStringPtr a, ConstStringPtr b);
// Address of the last (first) character equal to ch, or null.
const uint8_t* FindLastCharInPString(ConstStringPtr text, uint8_t ch);
const uint8_t* FindCharInPString(ConstStringPtr text, uint8_t ch);
// Appends as many of source's characters as fit in 255; returns destination.
StringPtr AppendPString(StringPtr destination, ConstStringPtr source);
// Compares the first n characters: n past both lengths becomes the longer
// length; a position past either string gives 1, differing characters give
// a's minus b's, else 0.
int16_t ComparePStringsUpTo(ConstStringPtr a, ConstStringPtr b, int16_t n);
// The platform's ordering without case, with diacriticals: <0, 0 or >0.
int16_t ComparePStrings(ConstStringPtr a, ConstStringPtr b);
// 1 when ComparePStrings gives 0, else 0.
int16_t PStringMatches(ConstStringPtr a, ConstStringPtr b);

// The number of 128-byte records the block holds (0 for none).
int32_t HandleSizeIn128s(Handle block);
