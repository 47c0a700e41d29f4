// What the shared window panes ask of the Tracks window (the bars shown,
// its view after a resize, its cell frames, its time zoom), filled in at
// start-up.
#pragma once
#include <cstdint>

// The bars area's zoom levels the zoom buttons step through.
constexpr int16_t kTracksZoomFewest = 1, kTracksZoomMost = 10;

// Steps gTracksZoomShift by step within the levels; false when it would
// leave them (nothing changes then).
bool StepTracksZoom(int16_t step);

// The current section's column edges become the ones in use (those a new
// section starts from and the preferences keep) and the Tracks window's,
// its right edge following the window; the window is drawn again with them.
void RecomputeWindowLayoutValues();

void WireTracksPanes();
