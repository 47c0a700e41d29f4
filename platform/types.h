// Plain types that records and the platform services share. Handles and other
// ids are 32 bits wide so stored records keep their sizes on a 64-bit build.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/status.h"

using Handle = uint32_t;  // id of a relocatable block; 0 is none
using Ptr = void*;
using ResType = uint32_t;  // four bytes compared in big-endian character order
using OSType = uint32_t;
using Str255 = uint8_t[256];  // length byte + up to 255 bytes of UTF-8
using ConstStringPtr = const uint8_t*;
using StringPtr = uint8_t*;

// 'abcd' as a four-character code, first character in the high byte.
constexpr ResType FourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
constexpr ResType FourCC(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

struct Rect {
  int16_t top, left, bottom, right;
};
static_assert(sizeof(Rect) == 8);

struct Point {
  int16_t v, h;
};
static_assert(sizeof(Point) == 4);

// A file spec: volume and folder are 0 for every file spec the
// program makes itself, and the name holds the whole POSIX path.
#pragma pack(push, 2)
struct FileSpec {
  int16_t volume;
  int32_t folder;
  Str255 name;
};
#pragma pack(pop)
static_assert(sizeof(FileSpec) == 262);
