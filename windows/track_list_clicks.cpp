// STAND-IN(windows, the track list's presses): a press in the Tracks
// window's list changes nothing and is passed on to the bars area; no
// row or divider moves and a new layout keeps the section's edges.
#include "windows/track_list_clicks.h"

#include "windows/tracks_bars_area.h"

void HandleTracksClick() {
  if (!HandleTrackListClick()) HandleTracksBarsClick();
}
bool HandleTrackListClick() { return false; }

void DragColumnDivider() {}
void SetDefaultColumnWidths() {}
