// STAND-IN(windows, the bars area): a press there selects nothing, no
// play cursor is drawn, the selection outline does not move and the window
// does not follow playback.
#include "windows/tracks_bars_area.h"

#include "windows/main_windows.h"

int32_t gTrackPlayTicks[kTrackPlayTickCount] = {};
int32_t gTracksPositionReadout = -1;

void HandleTracksBarsClick() {}
int32_t SnapTracksTick(int32_t t) { return t; }
void TracksFollowPlayback() {}
void EraseTrackPlayCursors() {
  for (int32_t& tick : gTrackPlayTicks) tick = 0;
}
void AnimateSelectionOutline() {}
bool TracksWindowFollowsPlayback() { return false; }
