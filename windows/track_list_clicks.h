// Presses in the Tracks window: the header's buttons and column dividers,
// the cells of the track list (buttons, name, value cells and popups) and
// the row drags; a press in none of them goes to the bars area.
// User-interface thread only.
#pragma once
#include <cstdint>

// The click entry of the window (gEventRecord holds the press).
void HandleTracksClick();
// True when the press was one of the list's.
bool HandleTrackListClick();
// The rows of the selected tracks moved to another place, renumbering
// tracks, markers and editor slots.
void DragTrackRows();
// A column divider of the header dragged to a new width.
void DragColumnDivider();
// The column edges of a new layout.
void SetDefaultColumnWidths();
