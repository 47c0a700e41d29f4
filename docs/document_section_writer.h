// Writing the song's sections: each section record with its tracks' data,
// the subsection records its tracks refer to, its conductor and marker lists
// and its editor track slots. Every record is written from a converted copy;
// the song itself is not changed by writing, apart from what locking the
// song's blocks does.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Per-section callback of the document writer (ForEachSection); data is the
// writer's OSErr status. An error sets gWalkAbort, which ends the walk.
void WriteSection(void* status);
// The u16 count and the converted block of the current section. A block
// larger than the count can express is refused (kErrRecordBadSize).
OSErr WriteSectionRecord();
// The current track's data; on an error sets gWalkAbort.
OSErr WriteTrackData();
