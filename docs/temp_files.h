// Temporary files the program makes on the way to a result (conversions,
// the jukebox's working copies): named in the temporary folder.
#pragma once
#include "platform/types.h"

// The spec of `name` (the jukebox's name for it when it maps it) in the
// temporary folder, or in "DevuvaRuzirudeda" of the cache folder when there
// is no temporary folder. -2110 when the path is too long.
OSErr MakeTempFileSpec(FileSpec* outSpec, ConstStringPtr name);
