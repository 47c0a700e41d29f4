// File types: a file's type from its name (the extension as a
// four-character code), the display names of the types, and the class of a
// file, decided by its stored type, its extension and its contents, that
// says who opens it. Only the last path component counts, so a dotted
// folder never lends its "extension" to the files inside it.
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
// Arpeggiator preset files (".KRT").
constexpr OSType kArpeggiatorPresetFileType = FourCC("KRT ");

// Clears *info (when given) and returns up to four characters after the last
// '.' of the file's name, upper-cased and padded with blanks; 'xxxx' when
// the name has no '.'.
OSType GetExtensionType(const FileSpec* spec, FinderInfo* info);

// Copies the display name of the type into a 64-byte buffer and returns
// the buffer; null (the buffer unchanged) for a type without a name.
char* GetFileTypeName(OSType type, char* buffer);

// Who opens a file.
enum FileClass : int16_t {
  kFileClassPreset = 0,      // opened by its owner's preset chooser, not here
  kFileClassDocument = 1,
  kFileClassBundle = 2,
  kFileClassMidiFile = 3,    // every type not named below
  kFileClassAudioFile = 4,
  kFileClassJukebox = 5,
  kFileClassNothing = 6,
  kFileClassMovie = 7,
};
// The class of the file (0..7), with the type decided in *outType (when
// given): the stored type, replaced by the one its extension names, and by
// 'FLAC' when its contents are FLAC; where neither the extension nor the
// stored type names a class, the contents give 'WAVE', 'AIFF' (AIFF and
// AIFC) or 'caff'. The negative status of reading the file's information
// instead (kErrFileNotFound when there is none).
int16_t ClassifyFile(const FileSpec* spec, OSType* outType);
