// Painting: each window draws its client area into a DrawSurface of the
// client's size (owner = the window id). A window's invalid area collects
// until the window's thread finds nothing else to do, then gives WM_PAINT;
// BeginPaint hands out the update rectangle and validates it, and until
// EndPaint the window's port draws only in the update area, as the context
// BeginPaint gives does. The desktop composites the windows' surfaces, their frames and captions in z-order
// into a 1280 x 800 surface, redrawing only what changed.
#pragma once
#include "platform/draw/surface.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

bool InvalidateRect(HWND window, const RECT* rect, bool erase);  // null: the whole client
// Adds the region (client coordinates) to the invalid area; null: the whole client.
bool InvalidateRgn(HWND window, HRGN region, bool erase);
bool ValidateRect(HWND window, const RECT* rect);
bool GetUpdateRect(HWND window, RECT* rect, bool erase);
// Sets the region to the invalid area (client coordinates); gives its kind,
// RGN_ERROR for no window or no region.
int32_t GetUpdateRgn(HWND window, HRGN region, bool erase);
bool UpdateWindow(HWND window);  // sends WM_PAINT now when the window has an invalid area
bool RedrawWindow(HWND window, const RECT* rect, UINT flags);
uint32_t BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);

DrawSurface* WinGetSurface(HWND window);
// The window's client rectangle on the desktop to recomposite after drawing
// outside WM_PAINT.
void WinSurfaceChanged(HWND window, const RECT* rect);

// The desktop: recomposites what changed since the last call; returns the
// surface (owner 0).
DrawSurface* WinDesktopCompose();
// Writes the window as it appears (frame, client and children) or, for 0,
// the whole desktop as a PNG file.
bool WinWritePng(HWND window, const char* path);
// Draws the window as it appears (frame, client and children) into the
// bitmap selected into the context, its top-left at the bitmap's; a hidden
// window or one outside the screen is drawn as it would appear shown. The
// flags are taken and not read. False for no window or no bitmap.
bool PrintWindow(HWND window, HDC dc, UINT flags);
