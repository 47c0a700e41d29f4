// Where the program's windows go: dialogs centred over the window they
// belong to, windows placed on the screen or over the frame, client areas
// of a given size, and the mouse of the last message in a window.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// Nothing without the other window; else moves the window (its size kept)
// centred horizontally over the other, centred vertically or with its
// bottom on the other's bottom, kept between the screen's top and bottom,
// and shows it.
void CenterWindowOver(HWND window, HWND other, bool vertically);
// Moves the window, its size kept. Over the frame: centred over the
// frame's rectangle, its top never above the frame's top + 1. Otherwise
// centred in the screen (a child window in its parent's client area),
// horizontally always, vertically unless keepTop keeps its top, and never
// above the height of a caption button.
void PlaceWindowOnMonitor(HWND window, bool keepTop, bool overFrame);
// Resizes the window so that its client area is width x height.
void SetWindowClientSize(HWND window, int32_t width, int32_t height);
// The position of the last message taken, in the window's client coordinates.
POINT GetMousePosInWindow(HWND window);
