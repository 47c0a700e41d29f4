// The new files audio edits and recordings write into: named after the
// current track in the song's media folder. User-interface thread only.
#pragma once
#include "platform/types.h"

// The spec of a new audio file in the media folder named after the current
// track (its name without trailing blanks, the document's name when it has
// none), its extension replaced by ".AIF" (AIFF option on) or ".caf",
// unique in the folder. The name never holds a '/' or a NUL and is never
// "." or "..", so a track name cannot lead outside the folder. False when
// no spec can be made.
bool MakeEditOutputSpec(FileSpec* out);
