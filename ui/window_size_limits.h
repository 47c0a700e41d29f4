// How large and small each kind of window may be made: the limits of its
// content (the client area), which the window procedures turn into the
// tracking sizes of the size loop and the layout respects when it places a
// window. User-interface thread only.
#pragma once
#include <cstdint>

#include "ui/window_records.h"

struct WindowSizeLimits {
  int16_t minHeight, minWidth, maxHeight, maxWidth;
};

// The control column's height, which the Transport's layout sets when a
// colour scheme is applied; the Mixer's fixed height follows it, with the
// style's height of the Mixer's strip head.
extern int16_t gColumnHeight;
constexpr uint16_t kStyleMixerHead = 800;
// The Mixer's strips start below its tool buttons, this far down.
constexpr int16_t kMixerStripTop = 26;
// The height of the Mixer's head above its strips, one more than where
// they start: the style's, but never less than the strips' own top (a
// style without the field would hide the strips' names under the scroll
// bar).
int16_t MixerHeadHeight();

// The content limits of the record's window by its kind; without a record
// the defaults: 63 x 63 up to the screen's size.
WindowSizeLimits GetWindowSizeLimits(const WindowRecord* record);

// The Tracks window's row height in pixels (gTrackRowHeightSetting once
// set, else the style's, else the plain default) and the top of its row n,
// counted from 1.
int16_t TracksRowHeight();
// The row height of a Tracks window put back to its defaults: the
// alternative layout's taller rows, else the plain ones.
int16_t DefaultTrackRowHeight();
int32_t TracksRowTop(int32_t row);
// The number of sections of the song, counted up to 8 (the Sections
// window's tallest list).
int32_t GetSectionCountUpTo8();
// The Sections window's content height beside its rows (of
// gSectionsRowHeight).
int32_t SectionsListFixedHeight();
// The Sections window's content height that shows that many rows.
int16_t SectionsHeightForRows(int32_t rows);
