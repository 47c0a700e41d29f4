// The sizes many windows lay out with, derived in one place from the fonts,
// the style record and two user settings: the editors' zoom step and the
// Tracks window's row height. User-interface thread only.
#pragma once
#include <cstdint>

// Row height of the program's lists: the list font's line height + 1.
extern int16_t gListRowHeight;
// Row height of the Sections window.
extern int16_t gSectionsRowHeight;
// Row height of the Tracks window, kept in the preferences; 0 until one is
// set (the window then takes the style's height, see TracksRowHeight).
extern int16_t gTrackRowHeightSetting;

// The editors' pitch-axis tables and keyboard icon for a zoom step (-10 to
// 10 in normal use).
void ApplyZoomStep(int16_t step);
// The Tracks window's row height, without the checks of SetTrackRowHeight
// and without laying the window out again.
void ApplyTrackRowHeight(int16_t height);
// Every size here computed again from the current fonts: at start-up and
// after the list font changed.
void RecomputeUiTextSizes();
// gSectionsRowHeight from the list row; with rows not 0 the Sections window
// is also sized to show that many rows.
void SetSectionsRowHeight(int16_t rows);
