// A file's type from its name: the extension as a four-character code.
// Only the last path component counts, so a dotted folder never lends its
// "extension" to the files inside it.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The classic 16-byte Finder information of a file.
#pragma pack(push, 2)
struct FinderInfo {
  OSType fileType;
  OSType creator;
  uint16_t flags;
  Point location;
  int16_t folder;
};
#pragma pack(pop)
static_assert(sizeof(FinderInfo) == 16);

constexpr OSType kNoExtensionType = FourCC("xxxx");

// Clears *info (when given) and returns up to four characters after the last
// '.' of the file's name, upper-cased and padded with blanks; 'xxxx' when
// the name has no '.'.
OSType GetExtensionType(const FileSpec* spec, FinderInfo* info);
