// Invalid areas and the paint cycle: areas collect per window, WM_PAINT
// comes only when a window has one, BeginPaint hands it out and validates
// it, EndPaint tells the desktop what to recomposite.
#include "platform/win/manager/paint.h"

#include <algorithm>

#include "platform/draw/region_spans.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

namespace {

// Edges become origin and size: {10, 20, 110, 70} gives x 10, y 20, width 100, height 50. Extents
// goes the other way.
cairo_rectangle_int_t ToCairo(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

RECT ClientArea(HWND id) {
  RECT client{};
  GetClientRect(id, &client);
  return client;
}

RECT Extents(cairo_region_t* region) {
  cairo_rectangle_int_t box;
  cairo_region_get_extents(region, &box);
  return {box.x, box.y, box.x + box.width, box.y + box.height};
}

// A hidden or minimised window keeps its update area but isn't due a paint, so the area waits
// until the window is shown again.
bool NeedsPaint(const WinWindow& window) {
  return (!cairo_region_is_empty(window.update) || window.internalPaint) && WinIsShown(window);
}

// Depth first, parents before their children, front windows first. The
// children of a hidden or minimised window are never shown, so the walk
// (asked on every look at the queue) passes them by: every window it
// reaches has its parents shown, and needs paint by its own state alone.
HWND FirstToPaint(const std::vector<HWND>& list, const WinQueue& queue, HWND filter) {
  for (HWND id : list) {
    const WinWindow* window = WinFind(id);
    if (!(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE)) continue;
    const bool needsPaint = !cairo_region_is_empty(window->update) || window->internalPaint;
    // A window of another queue is passed over but its children are still walked, since each
    // window carries its own queue. The filter admits the window itself and its descendants.
    if (window->queue == &queue && needsPaint && (filter == 0 || id == filter || IsChild(filter, id)))
      return id;
    const HWND child = FirstToPaint(window->children, queue, filter);
    if (child != 0) return child;
  }
  return 0;
}

}  // namespace

bool InvalidateRect(HWND id, const RECT* rect, bool erase) {
  if (id == 0) {
    // The list is copied under the lock and walked after it is released. RDW_ALLCHILDREN is needed
    // because each window has its own update region: marking a parent marks nothing in its
    // children.
    std::vector<HWND> all;
    {
      WinState& state = WinGlobals();
      std::lock_guard<std::recursive_mutex> lock(state.mutex);
      all = state.topLevels;
    }
    for (HWND top : all) RedrawWindow(top, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
    return true;
  }
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  // With a 200 x 100 client, {150, 50, 300, 300} is cut to {150, 50, 200, 100}. A rectangle wholly
  // outside leaves nothing to add, and the call still succeeds.
  const RECT area = WinIntersect(rect == nullptr ? ClientArea(id) : *rect, ClientArea(id));
  if (WinRectEmpty(area)) return true;
  const cairo_rectangle_int_t box = ToCairo(area);
  cairo_region_union_rectangle(window->update, &box);
  // Once asked for, an erase stays pending: a later call with erase false doesn't cancel it.
  window->erasePending = window->erasePending || erase;
  window->queue->wake.notify_all();
  return true;
}

bool InvalidateRgn(HWND id, HRGN region, bool erase) {
  if (region == 0) return InvalidateRect(id, nullptr, erase);
  TbRegion pixels;
  if (WinFind(id) == nullptr || !GdiRegionCopyTo(region, &pixels)) return false;
  // Each span goes through InvalidateRect and so is clipped to the client; an empty region adds
  // nothing and still gives true.
  for (const RegionSpan& span : pixels.spans) {
    const RECT row{span.x0, span.top, span.x1, span.bottom};
    InvalidateRect(id, &row, erase);
  }
  return true;
}

bool ValidateRect(HWND id, const RECT* rect) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  // Only validating the whole window drops a paint asked for by RDW_INTERNALPAINT; a rectangle
  // leaves that flag alone, and ends a pending erase only when no invalid area remains.
  if (rect == nullptr) {
    cairo_region_destroy(window->update);
    window->update = cairo_region_create();
    window->internalPaint = false;
    window->erasePending = false;
    return true;
  }
  const cairo_rectangle_int_t box = ToCairo(*rect);
  cairo_region_subtract_rectangle(window->update, &box);
  if (cairo_region_is_empty(window->update)) window->erasePending = false;
  return true;
}

// Looking validates nothing, so the window stays due for WM_PAINT. If the erase message returns 0,
// the erase stays pending for BeginPaint.
bool GetUpdateRect(HWND id, RECT* rect, bool erase) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  const bool any = !cairo_region_is_empty(window->update);
  if (rect != nullptr) *rect = any ? Extents(window->update) : RECT{0, 0, 0, 0};
  if (any && erase && window->erasePending) {
    const HDC dc = GdiPaintDc(id, window->update);
    window->erasePending = !SendMessage(id, WM_ERASEBKGND, WPARAM(dc), 0);
    DeleteDC(dc);
  }
  return any;
}

int32_t GetUpdateRgn(HWND id, HRGN region, bool erase) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return RGN_ERROR;
  TbRegion area;
  GdiAreaToRegion(window->update, &area);
  // The region is filled before the erase message goes out, so it and the returned kind describe
  // the area as it was on entry.
  if (!GdiRegionSetFrom(region, &area)) return RGN_ERROR;
  GetUpdateRect(id, nullptr, erase);
  if (area.spans.empty()) return NULLREGION;
  return area.spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The message goes straight to the window procedure instead of waiting for WinFindPaint. True
// means the window exists, not that it painted.
bool UpdateWindow(HWND id) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  if (NeedsPaint(*window)) SendMessage(id, WM_PAINT, 0, 0);
  return true;
}

bool RedrawWindow(HWND id, const RECT* rect, UINT flags) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  if (flags & RDW_INVALIDATE) InvalidateRect(id, rect, (flags & RDW_ERASE) != 0);
  // Validation follows invalidation, so with both flags the rectangle ends up valid.
  if (flags & RDW_VALIDATE) ValidateRect(id, rect);
  if (flags & RDW_INTERNALPAINT) window->internalPaint = true;
  if (flags & RDW_FRAME) WinDesktopDirtyWindow(*window);
  if (flags & RDW_ALLCHILDREN) {
    const std::vector<HWND> children = window->children;
    // RDW_UPDATENOW is held back so that the whole tree is marked before any window paints.
    for (HWND child : children) RedrawWindow(child, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(id);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<HWND> children;
      // Painting runs program code that may destroy the window or change its children, so both are
      // looked up afresh. The children then get no RDW_INVALIDATE, as they were marked above.
      if (WinFind(id) != nullptr) children = WinFind(id)->children;
      for (HWND child : children) RedrawWindow(child, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return true;
}

uint32_t BeginPaint(HWND id, PAINTSTRUCT* paint) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || paint == nullptr) return 0;
  paint->hdc = GdiPaintDc(id, window->update);
  TbRegion area;
  GdiAreaToRegion(window->update, &area);
  WinPortsPaintBegin(id, &area);
  // Taken now because ValidateRect empties the region below; EndPaint later recomposites this
  // rectangle.
  paint->rcPaint = cairo_region_is_empty(window->update) ? RECT{0, 0, 0, 0} : Extents(window->update);
  paint->fErase = 0;
  if (window->erasePending) {
    // Cleared before sending, so that a handler that calls back into painting doesn't set off the
    // same erase again. fErase is 1 when the handler returned 0, leaving the erase to the caller.
    window->erasePending = false;
    paint->fErase = SendMessage(id, WM_ERASEBKGND, WPARAM(paint->hdc), 0) ? 0 : 1;
    window = WinFind(id);
    if (window == nullptr) {
      DeleteDC(paint->hdc);
      return 0;
    }
  }
  // This must follow the erase: WinEraseBackground fills the update region, and with an empty one
  // it would cover the whole client.
  ValidateRect(id, nullptr);
  return paint->hdc;
}

bool EndPaint(HWND id, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return false;
  // The context goes even when the window was destroyed while it painted.
  DeleteDC(paint->hdc);
  if (!IsWindow(id)) return false;
  WinPortsPaintEnd(id);
  WinSurfaceChanged(id, &paint->rcPaint);
  return true;
}

DrawSurface* WinGetSurface(HWND id) {
  WinWindow* window = WinFind(id);
  return window == nullptr ? nullptr : window->surface;
}

void WinSurfaceChanged(HWND id, const RECT* rect) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || !WinIsShown(*window)) return;
  RECT area = rect == nullptr ? ClientArea(id) : *rect;
  const RECT client = WinClientScreenRect(*window);
  // Client to screen: with the client at 300, 200, {10, 10, 60, 40} becomes {310, 210, 360, 240}.
  // Clipping then drops what lies outside the client or is cut off by an ancestor.
  area = {area.left + client.left, area.top + client.top, area.right + client.left, area.bottom + client.top};
  WinDesktopDirty(WinIntersect(WinIntersect(area, client), WinVisibleScreenRect(*window)));
}

// Finding a paint leaves the update region as it is, so the same window can be found again until
// something validates it.
bool WinFindPaint(WinQueue& queue, HWND filter, MSG* message) {
  HWND id = 0;
  {
    WinState& state = WinGlobals();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    id = FirstToPaint(state.topLevels, queue, filter);
  }
  if (id == 0) return false;
  *message = MSG{id, WM_PAINT, 0, 0, 0, {}, 0};
  return true;
}

bool WinEraseBackground(HWND id) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || window->cls->info.hbrBackground == 0 || window->surface == nullptr) return false;
  // The brush is the colour index plus one, so that 0 can mean none: COLOR_WINDOW, 5, is stored as
  // 6.
  const uint32_t colour = WinSystemColour(int32_t(window->cls->info.hbrBackground) - 1);
  cairo_t* cr = cairo_create(DrawSurfaceCairo(window->surface));
  const int count = cairo_region_num_rectangles(window->update);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(window->update, i, &box);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  }
  // SOURCE replaces the old pixels, alpha included, instead of blending over them. A colour of
  // 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and alpha 1.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                        (colour >> 24) / 255.0);
  if (count == 0)
    cairo_paint(cr);  // an erase asked for outside a paint covers the client
  else
    cairo_fill(cr);
  cairo_destroy(cr);
  return true;
}
