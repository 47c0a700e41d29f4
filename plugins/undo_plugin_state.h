// The soft synths' own state kept by an undo step: what each selected
// track's instrument holds inside itself (its chunk, or its parameter values
// when it gives no chunk), which the song's records do not show. Undo gives
// it back and keeps the state it replaced, so that redo gives that back in
// turn. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Track;

// A ForEachTrackRecord routine (data a Handle*): appends the state of the
// soft synth the track plays through its output to the handle; 0, so the
// walk goes on. A track that plays no soft synth adds nothing; a state that
// does not fit in memory is left out.
int32_t SavePluginStateForUndo(void* data, Track* track);
// Gives each kept state back to its instrument, when it still plays on a
// soft-synth port, and puts the state it had in its place in the handle.
void RestorePluginStateFromUndo(Handle state);
