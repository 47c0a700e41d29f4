// The notes a drum track's polyrhythm rows generate over a span of time.
// Each row with a pulse (its note length x tuplet numerator / denominator)
// strikes its drum on every pulse from the span's start plus the row's
// shift. Pulse k is an accent of level i when that level's period n is set
// and k >= its offset with (k - offset) a multiple of n; an accent sounds
// at the accent velocity (a random one up to it with the random bit), any
// other pulse at the non-accent velocity, silent when that is 0. "Lead In"
// sounds only the pulse before each 1st-level accent, at the alternate
// velocity; "Crescendo" rises from the alternate velocity to the accent
// velocity over the pulses between 1st-level accents. Rows of one
// exclusion group (1 to 14; 255 excludes with every group) never strike
// at the same time: the upper row keeps the strike. A locked row generates
// nothing and keeps its notes. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "model/drum_sets.h"
#include "platform/status.h"

struct PolyrhythmNote {
  int32_t time;
  uint8_t pitch;
  uint8_t velocity;
  int32_t length;
};
// The generated notes of rows 1..row count over from <= time < to, row by
// row in time order.
std::vector<PolyrhythmNote> PolyrhythmNotes(const DrumSet& set, int32_t from, int32_t to);
// Whether the row generates notes (it has a pulse and is not locked).
bool DrumRowGenerates(const DrumSet& set, int32_t row);

// Over the edit range of the current track (which has a drum set): the
// notes of the generating rows' drums there are replaced by the generated
// ones, as one undo step. kErrParam without a set or a range.
OSErr GenerateDrumPolyrhythms();
