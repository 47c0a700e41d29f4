// Work that other commands do through the clipboard's copy and paste: each
// sets the user's clipboard aside and puts it back afterwards, and each runs
// inside its caller's undo step. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

// The current track's events (and audio) of from..to copied and pasted
// (replacing what lies there) at the destination tick of the same track.
// False when memory ran short.
bool CopyRangeOfCurrentTrack(int32_t from, int32_t to, int32_t destination);

// ClearEventRange over from..to of the current track with every pitch
// taken, whatever the note filter or the front window narrows: only events
// with work marks stay. The edit range is as it was afterwards.
void ClearRangeWithFullPitch(int32_t from, int32_t to);

// The events of from..to of the source list (the destination itself when
// source is 0) copied by the copy rule (notes cut at the range's edges
// unless notes count by their start) into the destination at from + offset,
// merged or, without merge, replacing what lies under the clip there. The
// destination is the current track's list while this runs and stays so:
// the caller reads it back from the track (it may have moved). The track's
// end and audio are left alone. The edit options' per-note changes and
// repeat apply; a repeat up to the selection's end runs to the caller's
// selection end. The memory status.
OSErr CopyEventsWithin(Handle destination, Handle source, int32_t from, int32_t to, int32_t offset, bool merge);
