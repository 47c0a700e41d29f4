// Stepping the selection from note to note of the current track with the
// '[' and ']' keys. User-interface thread only.
#pragma once
#include <cstdint>

// The note before (direction -1) or after (+1) the notes that start at the
// selection's start, wrapping at the ends of the track, becomes selected and
// the views go to it; without extend the other events of the selected
// tracks are deselected first and the selection moves to the note's time.
// Nothing on a track without notes.
void SelectAdjacentNote(int32_t direction, bool extend);
