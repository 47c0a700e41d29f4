// Activation, keyboard focus and mouse capture. One top-level window is
// active; activating sends WM_NCACTIVATE and WM_ACTIVATE to the window that
// loses and the one that gains, and the gaining window's DefWindowProc
// gives it the focus. Focus changes send WM_KILLFOCUS then WM_SETFOCUS.
#pragma once
#include "platform/win/manager/win_types.h"

HWND SetActiveWindow(HWND window);  // returns the window active before
HWND GetActiveWindow();
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetFocus(HWND window);  // returns the window that had the focus
HWND GetFocus();
HWND SetCapture(HWND window);
bool ReleaseCapture();  // sends WM_CAPTURECHANGED to the window that had it
HWND GetCapture();
