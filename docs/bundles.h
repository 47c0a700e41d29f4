// Bundle files: a song document followed by the media its audio file table
// refers to. Bundles are read, never written: a bundle's save target loses
// its name, so Save asks where the song goes.
#pragma once
#include <cstdint>

#include "platform/types.h"

// After the song data of a bundle (the current file positioned behind it):
// a big-endian u32 version (0 to 2, else -4); from version 1 a 64-byte
// length-prefixed document name; then per audio file table entry a u32 byte
// count and that many bytes of media, each written to a new file in the
// media folder that the entry then points at. A failed entry's file is
// deleted and it and the entries after it stay unresolved; the failure is
// shown here and the song read so far stays. The extraction's status.
OSErr ReadBundleMedia();
