// The tracks window's view as the song model and the time ruler drive it:
// its redraw, its horizontal scroll bar (in bars) and the first tick it
// shows. With no window yet the scroll bar is a plain value with its range
// and a redraw has nothing to draw.
#pragma once
#include <cstdint>

// Marks the tracks window for redraw.
void InvalidateTracksWindow();

// The value is kept within 0..maximum.
int32_t GetTracksScrollValue();
void SetTracksScrollValue(int32_t bars);
void SetTracksScrollRange(int32_t maximumBars);
extern int32_t gTracksFirstTick;
