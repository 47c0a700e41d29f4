// Small routines on the names and paths that file specs hold. Only the last
// path component of a path is a file name: a '.' in a folder's name is never
// taken for the start of an extension.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The length of the name or path without its extension: the last '.' among
// its final five characters (never before character 2, never in a folder),
// or the whole length when there is none.
int16_t FindExtensionDot(ConstStringPtr name);
// Replaces the file name of the spec's path (everything after its last '/')
// by `name`; -2110 and the spec unchanged when the result exceeds 255 bytes.
OSErr ReplaceFileSpecName(FileSpec* spec, ConstStringPtr name);
// True when both paths are the same bytes (letter case counts). Short-name
// expansion has nothing to expand here: paths are always long.
bool SameFileSpec(const FileSpec* a, const FileSpec* b, bool expandShortNames);
