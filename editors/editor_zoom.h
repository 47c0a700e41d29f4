// Zooming the graphic editor: its row heights (vertical) and its time
// scale (horizontal), by a level or by one percent, keeping the selection
// start where it was on the screen. User-interface thread only.
#pragma once
#include <cstdint>

// One fine step changes the scale by this fraction.
constexpr double kFineZoomStep = 0.01;

// Vertical: the row zoom one step up (in) or down (out) within -5..10.
// Horizontal: one level out or in, or with fine one percent. The section
// keeps the zoom and the scroll value.
void ZoomEditor(bool vertical, bool out, bool fine);
// The time zoom set to a level (limited as SetEditorZoom limits it) as a
// zoom button sets it: the scroll range follows, the section keeps it.
void ZoomEditorToLevel(int16_t level);
// The zoom a section brought: its level, scale and row zoom, within the
// limits (a section of another resolution may bring a level beyond them).
void TakeEditorZoomFromSection();
// The level a scale stands for in the axis it counts (the inverse of
// EditorScaleOfLevel for the powers of two).
int16_t EditorLevelOfScale(double scale, bool samples);
