// The Tracks window's bars area: selecting a range on tracks by dragging,
// snapping, the position readout and the play cursors that follow the
// song. User-interface thread only.
#pragma once
#include <cstdint>

// A press in the bars area (gEventRecord holds it).
void HandleTracksBarsClick();
// The tick snapped as gTracksCursorQuantize says.
int32_t SnapTracksTick(int32_t t);
// The play cursors recomputed and redrawn, the play position kept visible.
void TracksFollowPlayback();
// Removes every play cursor and clears gTrackPlayTicks.
void EraseTrackPlayCursors();
// The tick of each track index's play cursor (0 none), and the snapped tick
// under the mouse shown in the readout (-1 none).
constexpr int kTrackPlayTickCount = 33;
extern int32_t gTrackPlayTicks[kTrackPlayTickCount];
extern int32_t gTracksPositionReadout;
