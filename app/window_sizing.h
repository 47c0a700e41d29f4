// The shapes a window keeps while the user drags its frame: whole rows in
// the Tracks and Sections windows, whole channel strips in the Mixer's
// alternative layout, a plug-in editor no larger than its editor. The
// snapping is a set of pure functions over sizes; OnWindowSizing applies
// them to WM_SIZING's rectangle. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// Gives the rectangle the width and height (a negative one: unchanged) by
// moving the edges that WM_SIZING's edge code names as dragged; the
// opposite edges stay.
void ResizeAtDraggedEdge(RECT* rect, WPARAM edge, int32_t width, int32_t height);

// The Tracks window's height for a dragged height: its rows area (the
// height less the fixed part: header, scroll bar, frame) rounded to whole
// rows, a row taken once half of it shows.
int32_t SnapToTrackRows(int32_t height, int32_t fixed, int32_t rowHeight);
// The Sections window's height: whole rows below the fixed part, at least one.
int32_t SnapToSectionRows(int32_t height, int32_t fixed, int32_t rowHeight);
// The Mixer's width: whole strips beside the fixed part, at least fewest.
int32_t SnapToMixerStrips(int32_t width, int32_t fixed, int32_t stripWidth, int32_t fewest);
// A rectangle at most widest x highest, made smaller at the dragged edges.
void LimitAtDraggedEdge(RECT* rect, WPARAM edge, int32_t widest, int32_t highest);

// WM_SIZING of a window of the kind: *wanted, the window rectangle the
// drag asks for, is reshaped for the kind.
void OnWindowSizing(HWND window, int16_t kind, WPARAM edge, RECT* wanted);
// WM_GETMINMAXINFO of a window of the kind: the tracking sizes from the
// kind's content limits and the window's frame.
void OnGetMinMaxInfo(HWND window, int16_t kind, MINMAXINFO* info);
