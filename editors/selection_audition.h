// Hearing what a selection drag takes in: while the arrow's rubber band
// grows, the notes it newly covers play through their tracks' outputs.
// User-interface thread only.
#pragma once
#include <cstdint>

// Whether a selection drag plays the notes it takes in. Off until the user
// turns it on; nothing stores it.
extern bool gAuditionOnSelect;

// The range went from oldStart..oldEnd to newStart..newEnd (ticks, ends
// excluded): each note of a track shown selected in the editor that starts
// in the new range and not in the old plays once, within the pitch range
// when one is set. A range that only shrank plays nothing.
void AuditionNotesInRange(int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd);
