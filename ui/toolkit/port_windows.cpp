// A port's local coordinates have the top-left of its port rectangle as
// their origin; its window's client coordinates start at 0, 0.
#include "ui/toolkit/port_windows.h"

#include "core/ui_hooks.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/scratch_drawing.h"

// Finds the window behind a port and carries rectangles and points between the two by taking off
// or adding the port rectangle's top-left. A state other than 0 here short-circuits both the
// visibility test and the point conversion, so callers get their points back unchanged while it
// lasts.
uint8_t gOverviewState = 0;

bool IsPortWindowVisible(const TbPort* port) {
  if (gOverviewState != 0) return true;
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  return window != 0 && IsWindowVisible(window);
}

void InvalidateRectInPort(TbPort* port, const Rect* rect) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window == 0 || rect == nullptr) return;
  const int32_t left = port->portRect.left, top = port->portRect.top;
  // With a port origin of left 10, top 20, a local corner at left 15, top 25 becomes client 5, 5.
  // The false passed below keeps the background from being erased.
  const RECT client = {rect->left - left, rect->top - top, rect->right - left, rect->bottom - top};
  InvalidateRect(window, &client, false);
}

void InvertRegionInPort(TbPort* port, const TbRegion* region) {
  if (port == nullptr || region == nullptr) return;
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  TbRegionInvert(region);
  TbPortCurrentSet(saved);
}

// The size comes from the surface, not from the port rectangle, which gives just the origin. A
// port without a surface yields an empty rectangle there; the port itself must not be null.
void GetPortBoundsLocal(const TbPort* port, Rect* out) {
  const int16_t left = port->portRect.left, top = port->portRect.top;
  const int32_t width = port->surface != nullptr ? DrawSurfaceWidth(port->surface) : 0;
  const int32_t height = port->surface != nullptr ? DrawSurfaceHeight(port->surface) : 0;
  *out = {top, left, int16_t(top + height), int16_t(left + width)};
}

void MapPointToPortWindow(Point* point, bool toScreen) {
  TbPort* port = TbPortCurrentGet();
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (gOverviewState != 0 || window == 0) return;
  const int16_t left = port->portRect.left, top = port->portRect.top;
  // The origin comes off before the client-to-screen step and goes on after the reverse one,
  // because the window knows only client coordinates. POINT holds x first, Point holds v first.
  if (toScreen) {
    POINT screen{point->h - left, point->v - top};
    ClientToScreen(window, &screen);
    *point = {int16_t(screen.y), int16_t(screen.x)};
  } else {
    POINT client{point->h, point->v};
    ScreenToClient(window, &client);
    *point = {int16_t(client.y + top), int16_t(client.x + left)};
  }
}

Point GetEventWhereLocal() {
  // Converts a copy, so the event record keeps its screen position. gMouseTime is not touched
  // here.
  Point where = gEventRecord.where;
  MapPointToPortWindow(&where, false);
  gMousePoint = where;
  return where;
}
