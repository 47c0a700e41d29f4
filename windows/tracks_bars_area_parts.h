// What the bars area's files share among themselves: the rows, the area's
// rectangle and the selection band shown now.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

constexpr int16_t kMaxTracksRows = kMaxTracksPerSection;

// Whether a track's event list holds any event before its end record.
bool TrackHoldsEvents(const Track* track);
// The bars area: from its left edge (E9) and the first row's top to the
// content's right and bottom.
Rect TracksBarsAreaRect();
// The rectangle of the Tracks window marked for repainting.
void InvalidateTracksRect(const Rect& rect);
// The bands shown now taken away; the selection's bands drawn when none
// show.
void ToggleTracksSelectionBandOff();
void DrawTracksSelectionBandOn();
// The double click's memory of the last press forgotten.
void ForgetTracksPress();
// The Tracks window's port made current; false while it has none.
bool FocusTracksPort();
