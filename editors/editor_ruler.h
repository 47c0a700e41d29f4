// The graphic editor's bar ruler and the bar, beat and subdivision lines
// through its lanes. Both walk the current section's bars with the meter in
// force (a time signature takes effect at the first bar line at or after
// it) and follow the editor's time axis: at wide zoom (level 7 and up) only
// every n-th bar (n = 2^(level - 6)) is labelled, and the subdivision of a
// beat halves while its lines would stand more than 40 pixels apart. With
// the document's SMPTE display switch on, the labels are time codes.
// Everything draws in the current port through its clip, so a caller may
// redraw any strip of the ruler or a lane alone.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "editors/graphic_editor_window.h"
#include "platform/types.h"

// Scheme entries the ruler and the lines are drawn in.
// The bar numbers and their ticks are in the editor's text colour, which
// reads on the ruler's ground in every scheme.
constexpr int16_t kRulerGroundColor = 19, kRulerLabelColor = kEditorTextColor;
constexpr int16_t kBarLineColor = 28, kBeatLineColor = 29, kSubdivisionColor = 38;
// Subdivisions are halved while their lines stand further apart than this.
constexpr int32_t kWidestSubdivisionPixels = 40;
// The first zoom level that labels only every n-th bar.
constexpr int16_t kFirstThinnedZoomLevel = 7;

// The subdivision of a beat at zoom level `level` for the meter in
// gConductorState and the step-entry note-value set: *step in clocks,
// *pixels its width, *lines the subdivision lines after each beat line (0
// none). stepAgain, when not null, receives the step too.
void ComputeRulerGrid(int16_t level, int32_t* pixels, int32_t* lines, int32_t* step, int32_t* stepAgain);

// Bars labelled at the zoom level: 1 below level 7, else 2^(level - 6).
int32_t RulerLabelEvery(int16_t level);
// The last bar the ruler and the grid run to: the section's last bar, or,
// when the section plays without end, as many bars as the tick range holds
// at 12 quarters a bar.
int32_t RulerLastBar();

// The ruler band: bars from firstBar (0-based) while they start at or before
// rightTick: labels (boxed bar numbers from 1, or time codes 2 pixels right
// of the bar line) on the baseline, and ticks per beat (per bar at wide
// zoom) from rulerBottom - 4 to rulerBottom - 1; after the section's last
// bar a closing line. Draws in the current foreground colour.
void DrawEditorRuler(int32_t rightTick, int16_t baseline, int32_t firstBar, int16_t rulerBottom);
// Bar lines (scheme colour 28) from top - 1 to bottom + 2 and, withSubdivisions,
// the beats and their subdivisions, from firstBar (one bar earlier when it
// starts right of the time origin) to rightTick. A bar narrower in pixels
// than its beats gets no beat lines, and then only every n-th bar its line.
void DrawBeatGridLines(int32_t rightTick, int32_t firstBar, int16_t top, int16_t bottom, bool withSubdivisions);
// The beat line (colour 29) at the tick offset from the view start, then
// its subdivision lines (colour 38); true when a line would have passed
// rightX.
bool DrawBeatSubdivisions(int16_t top, int32_t offset, int16_t bottom, int16_t rightX);

// The width of the box of a bar number: w + w / 4 for w the width of as
// many digits as the number has; box->right is set from box->left.
int16_t BarNumberBox(Rect* box, int32_t number);
// The bar number in its framed box whose top-left is (x, y), a list row
// high; the digits 2 pixels right of x on the box's baseline.
void DrawBarNumber(int32_t number, int16_t x, int16_t y);
// The baseline of a bar-number box whose top is y.
int16_t BarNumberBaseline(int16_t y);

// The editor's ruler band in `ruler` (its left at the time origin): erased
// in the ruler's ground, then DrawEditorRuler for the view, clipped to
// `ruler` and the port's current clip.
void DrawEditorRulerBand(const Rect& ruler);
// Whether the mouse (gMousePoint) lies on the box of the bar number that
// labels time t (bars, not time codes: the first bar of its span at wide
// zoom); a hit sets gRulerHover to kRulerHoverOnTab.
constexpr uint8_t kRulerHoverOnTab = 255;
extern uint8_t gRulerHover;
bool HitBarNumberTab(int32_t t);
// The grid of a lane's area `lane` (left at the time origin), clipped to it.
void DrawLaneBeatGrid(const Rect& lane, bool withSubdivisions);
