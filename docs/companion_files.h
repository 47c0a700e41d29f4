// File specs of the program's companion files in the shared settings folder
// "DevuvaRuzirudeda" of the all-users documents folder ($KESTEL_HOME in tests),
// and of the temporary files it makes on the way to a result (conversions,
// the jukebox's working copies). Companion file names are the application
// name followed by the file's own name, cut to 31 bytes.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The application name (NUL-terminated, at most 31 bytes).
extern char gAppName[32];

// Appends the name to gPascalScratch (callers put a prefix there first) and
// cuts the result to 31 bytes, never inside a UTF-8 character. Returns the buffer.
StringPtr TruncateNameTo31(ConstStringPtr name);
// The spec of gAppName + name (null: gAppName alone) in the settings folder,
// which is created when missing. The folder's or the path's status.
OSErr MakeAppDataFileSpec(FileSpec* out, ConstStringPtr name);
// The preferences file, gAppName + " 7w Preferences"; made once per process.
const FileSpec* GetPreferencesFileSpec();
// The spec of `name` (the jukebox's name for it when it maps it) in the
// temporary folder, or in "DevuvaRuzirudeda" of the cache folder when there
// is no temporary folder. -2110 when the path is too long.
OSErr MakeTempFileSpec(FileSpec* outSpec, ConstStringPtr name);
