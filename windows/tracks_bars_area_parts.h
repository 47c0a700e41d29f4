// What the bars area's files share among themselves: the rows, the area's
// rectangle and the selection band shown now.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

// Whether a track's event list holds any event before its end record.
bool TrackHoldsEvents(const Track* track);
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
// The play cursors drawn afresh at their ticks, none assumed to show.
void RedrawTrackPlayCursors();
// The whole window drawn now, with the selection and the cursors.
void RedrawTracksWindowNow();
