// Selecting time by the graphic editor's ruler: a press selects the bar
// (or, zoomed in far enough, the beat) under the mouse, a drag whole bars or
// beats from the press to the pointer, a shift-press moves the nearer end
// of the selection. At wide zoom, where the ruler labels every n-th bar,
// bars are taken n at a time. User-interface thread only.
#pragma once
#include <cstdint>

// The ruler selects beats while a beat is at least this wide on the screen
// and every bar is labelled; else bars.
constexpr double kSmallestSelectableBeatPixels = 32.0;

// Bars the ruler takes at once at the editor's zoom (1 while every bar is
// labelled), and whether it selects beats at t.
int32_t RulerBarsPerStep();
bool RulerSelectsBeats(int32_t t);
// The start of the bar (rounded down to a multiple of the bars per step)
// or of the beat at or before t.
int32_t SnapTimeDownInRuler(int32_t t);
// The start of the bar (rounded up to a multiple of the bars per step) or
// of the beat after the one t lies in.
int32_t SnapTimeUpInRuler(int32_t t);
// The edit range from a drag between two times (either order): in the
// ruler the earlier snapped down and the later up (unsnapped with
// keepEnd); elsewhere as they are. With Show Audio Regions on and the
// current track holding regions, the ends snap outwards to the edges of the
// regions (gaps included) they lie in instead, and the range is set in the
// track's sample frames.
void SelectFromRulerDrag(int32_t start, int32_t end, bool inRuler, bool keepEnd);
// The same while the editor's axis counts sample frames: the two positions
// (at the axis's rate) become the range as they are, without bars or
// beats, but snapped to region edges as above.
void SelectSamplesFromDrag(int64_t start, int64_t end, bool keepEnd);
// A press in the ruler at t: with extend the nearer end of the selection
// (by its middle) moves to t's bar or beat, otherwise that bar or beat
// becomes the selection. Returns the end a drag from here keeps fixed.
int32_t ExtendSelectionFromRuler(int32_t t, bool extend);
// The ruler's press at t as the selection drag starts it; returns the
// drag's fixed end.
int32_t RulerClickSelect(int32_t t, bool extend);
