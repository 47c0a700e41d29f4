// Saving one block to a file of a given type through a callback that
// writes it with the current-file stream routines (docs/file_stream.h):
// drum sets, instrument definitions, presets.
#pragma once
#include "platform/types.h"

using FileWriteCallback = void (*)(void* data);

// Writes the file (creator 'KSle', the type) with the callback. The file
// named is replaced only once everything was written and flushed; a write
// that fails leaves it as it was, and its error is shown naming it. The
// status.
OSErr WriteFileWithCallback(const FileSpec* spec, OSType type, FileWriteCallback callback, void* data);

constexpr OSType kDrumSetFileType = FourCC("KDRM");
// Asks where to export the drum set (proposing the name) and writes the
// whole block there, its first word in file order; the block in memory is
// as it was afterwards. -128 when the user cancels.
OSErr ExportDrumSet(Handle drumSet, ConstStringPtr name);
