// Scrolling the program's windows by their scroll bars and by the mouse
// wheel. The Graphic Editor and the Tracks window scroll in time through
// their horizontal bars; the contents that scroll otherwise belong to the
// code of each window. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/win/manager/win_types.h"
#include "ui/scroll_bars.h"

// Scrolls the window of the kind in time by a line (1) or a page of the
// bar's page size; kErrNotHandled for a kind that does not scroll so.
OSErr ScrollWindowByPart(int16_t kind, int16_t part, int32_t page);
// Scrolls to the thumb's position: 0 when the view moved, 129 when it
// stayed, kErrNotHandled for a kind that does not scroll so.
OSErr ScrollWindowToThumb(int32_t position, int16_t kind);
// Scrolls the window by wheel steps on the axis; 0 when it scrolled.
OSErr ScrollWindowUnderMouse(HWND window, int16_t steps, bool horizontal, int32_t x, int32_t y);
// Wheel steps of a delta: one per 120, at least one either way.
int16_t WheelSteps(int32_t delta);

// The window procedures' handling of WM_HSCROLL and WM_VSCROLL, and of
// WM_MOUSEWHEEL and WM_MOUSEHWHEEL (true when a window scrolled).
void OnScrollBar(HWND window, int16_t kind, UINT message, WPARAM wParam, LPARAM lParam);
bool OnWheel(UINT message, WPARAM wParam, LPARAM lParam);

// Auto-scroll by mouse buttons: the button set as the horizontal-scroll
// button (0 middle, 1 and 2 the extra buttons) scrolls left, the next one
// right, once at the press and then on the frame's timer while it is held.
// Bit n is set while button n's timer runs.
extern uint8_t gAutoScrollTimers;
constexpr uintptr_t kAutoScrollTimerBase = 14328;
// WM_MBUTTONDOWN and WM_XBUTTONDOWN of a window: true when the button is
// one of the two scrolling buttons, which then captures the mouse.
bool StartAutoScroll(HWND window, int16_t button);
// One step of the button's scroll through the window under the pointer.
void AutoScrollStep(HWND window, int16_t button);
// Kills the button's timer when it runs and releases the capture.
void StopAutoScroll(int16_t button);
