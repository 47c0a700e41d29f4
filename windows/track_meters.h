// The level meters of the Tracks window's levels column: one per track,
// two halves (left and right), segments lit by level with a held peak.
// User-interface thread only.
#pragma once
#include <cstdint>

// With gScratchRect set to a levels cell: the segment geometry shared by
// every row, and every meter cleared.
void SetupMeterGeometry();
// The current track's levels cell: its background and, with full, the lit
// segments of both halves again.
void DrawTrackMeterCell(bool full);
// The current track's levels (0..127, more counts as 127) shown.
void DrawTrackMeterLevels(int32_t left, int32_t right);
