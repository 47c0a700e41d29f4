// The graphics ports of windows: a window's port draws on its client
// surface, where the window's device contexts draw too. A port belongs to
// its window until the program disposes of it or the window is destroyed.
// Flushing tells the desktop compositor what was drawn outside WM_PAINT.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

// The window's port, made when it has none; storage must be null and the
// flags are accepted as the program passes them. Null for no window.
TbPort* TbPortCreateForWindow(HWND window, void* storage, int32_t flags);
// Frees the port of a window (not an offscreen world's) and its context.
void TbPortDisposeForWindow(TbPort* port);
TbPort* TbPortFromHwnd(HWND window);     // null when the window has no port
HWND TbHwndFromPort(const TbPort* port);  // 0 for a port of no window

// The device context attached to a port: TbPortDcGet gives it (0 when
// none); TbPortDcGetOrCreate makes one drawing on the port's surface when
// there is none; TbPortDcSet attaches the given one (null or 0 detaches).
void TbPortDcGet(const TbPort* port, HDC* out);
HDC TbPortDcGetOrCreate(TbPort* port);
void TbPortDcSet(TbPort* port, const HDC* dc);

// Copies a GDI region into a port region (the same pixel coordinates).
void TbHrgnToRegion(HRGN source, TbRegion* out);

// What was drawn in the port's window, or in every window with a port,
// reaches the desktop.
void TbPortFlush(TbPort* port);
// Only the rectangle (the port's local coordinates) of what was drawn.
void TbPortFlushRect(TbPort* port, const Rect& rect);
void TbDrawingFlush(int16_t flag);

// For BeginPaint and EndPaint: the window's port draws only inside the
// update area (client pixels) until the paint ends, when its visible region
// comes back.
void WinPortsPaintBegin(HWND window, const TbRegion* update);
void WinPortsPaintEnd(HWND window);

// For window destruction: frees the window's port and detaches its
// device contexts.
void WinPortsForgetWindow(HWND window);
