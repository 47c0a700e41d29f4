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

// The display name of a file type copied into name (64 bytes) and
// returned; null with name untouched for a type without one.
const char* GetFileTypeName(OSType type, char* name);
// The document class of a file (0 presets, 1 song documents, 2 bundles,
// 3 MIDI and every other type, 4 audio, 5 jukebox lists, 6 overviews,
// 7 movies) with the type decided for it in *outType; the negative status
// of reading the file's information (-43 when it does not exist).
int16_t ClassifyFile(const FileSpec* spec, OSType* outType);
