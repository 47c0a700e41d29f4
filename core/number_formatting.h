// Numbers as dialogs and lists show and read them: two-decimal formatting,
// typed numbers, and clamping a typed value with a short beep.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The last value read by ParseTenths, as typed.
extern float gLastTypedValue;

// True when the text holds only '0'..'9' (an empty text is false).
bool IsAllDigits(ConstStringPtr text);
// Skips leading blanks and reads an optional sign and digits (NUL-terminated text).
int32_t ParseLeadingNumber(const char* text);
// 'a'..'z' become 'A'..'Z'; every other byte is kept.
char ToUpperAscii(char c);
// A whole value as an integer ("2"), any other as "%.2f" ("2.50"); the text
// is in gPascalScratch, which is returned.
StringPtr FormatNumber2(double value);
// A text beginning "-o" gives 1.0; any other text its decimal reading (0 when
// it holds no number).
double ParseFloatText(const char* text);
// Reads a decimal number into gLastTypedValue and returns it times 10,
// truncated (limited to the 32-bit range; 0 for a text that is no number).
int32_t ParseTenths(ConstStringPtr text);
// v when lo <= v <= hi; otherwise a 32 ms beep and v limited to lo..hi.
int32_t ClampWithBeep(int32_t lo, int32_t hi, int32_t v);
// A value in tenths with a point before its last digit: 1200 gives "120.0",
// 5 gives "0.5". Returns out.
StringPtr FormatTenthsWithPoint(int32_t value, StringPtr out);

