// Wide (UTF-16) strings, as the shell's calls take them, and their
// conversion to and from the program's text. The program's code pages
// (CP_ACP and CP_UTF8) are both UTF-8 here.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

using WCHAR = char16_t;
constexpr UINT CP_ACP = 0, CP_UTF8 = 65001;

// A count of -1 converts up to and including the terminating NUL. With a
// capacity of 0 the size needed is returned and nothing is written; when
// the output does not fit, 0 is returned and nothing past the capacity is
// written. Bytes that are not UTF-8 become U+FFFD, as do unpaired
// surrogates in the other direction.
int32_t MultiByteToWideChar(UINT codePage, uint32_t flags, const char* text, int32_t count, WCHAR* out,
                            int32_t capacity);
int32_t WideCharToMultiByte(UINT codePage, uint32_t flags, const WCHAR* text, int32_t count, char* out,
                            int32_t capacity, const char* defaultCharacter, bool* usedDefault);
