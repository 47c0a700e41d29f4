// Time opened or closed in one track's events: Insert Time pushes what
// follows a point back, Delete Time removes a range and pulls what follows
// forward. User-interface thread only.
#pragma once
#include <cstdint>

// The current track's events at or after `start` move later by `length`
// (events with a work mark stay and the list is sorted again); a note that
// starts before `start` and ends after it is split there, its tail going
// behind the opened time. The track's end grows by the length.
void InsertTimeInTrack(int32_t start, int32_t length);
// The edit range's events of the current track are cleared (as Clear does)
// and, with a shift, the events after the range move by it; the track's end
// follows its events.
void ClearTrackRange(int32_t shift);
