/*
 * Links window records, the current port and the shared gScratchRect. A caller makes a port
 * current, fills gScratchRect from a record, then converts or invalidates it; those last steps act
 * on whichever port is current at that moment. InvalidateWindowContent runs the whole chain
 * itself.
 */
#include "ui/drawing_ports.h"

#include "core/win32_helpers.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/window_hooks.h"

int16_t gScrollBarWidth = 15;
uint8_t gPortMissCount = 0;

bool IsWindowRecordVisible(const WindowRecord* record) {
  return record != nullptr && record->port != nullptr && IsWindowVisible(record->window);
}

void SetPortToWindow(const WindowRecord* record) {
  if (record == nullptr || record->port == nullptr) {
    // One byte wide, so the count wraps from 255 to 0.
    ++gPortMissCount;
    return;
  }
  TbPortCurrentSet(record->port);
}

// Needs a record with a port: unlike SetPortToWindow it tests neither, and ClipToTransportWindow
// checks both before calling.
void SetPortAndClipToWindow(const WindowRecord* record) {
  TbPortCurrentSet(record->port);
  TbClipRectSet(&record->port->portRect);
}

void SetPortToTransport() { TbPortCurrentSet(gTransportWindow == nullptr ? nullptr : gTransportWindow->port); }

void ClipToTransportWindow() {
  if (gTransportWindow != nullptr && gTransportWindow->port != nullptr) SetPortAndClipToWindow(gTransportWindow);
}

void GetPenLocation(Point* out) { TbPenLocationGet(out); }

void GetWindowPortRect(const WindowRecord* record, Rect* out) {
  if (record == nullptr || record->port == nullptr) return;
  *out = record->port->portRect;
}

void CopyPortRectToScratch(const WindowRecord* record) { GetWindowPortRect(record, &gScratchRect); }

void CopyContentRectToScratch(const WindowRecord* record) {
  CopyPortRectToScratch(record);
  if (record == nullptr) return;
  // control1 narrows the rectangle and control2 shortens it: 400 by 300 with both becomes 385 by
  // 285 at the default width of 15.
  if (record->control1 != 0) gScratchRect.right -= gScrollBarWidth;
  if (record->control2 != 0) gScratchRect.bottom -= gScrollBarWidth;
}

void ConvertScratchRectToScreen() {
  Point topLeft{gScratchRect.top, gScratchRect.left};
  Point bottomRight{gScratchRect.bottom, gScratchRect.right};
  MapPointToPortWindow(&topLeft, true);
  MapPointToPortWindow(&bottomRight, true);
  gScratchRect = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

void InvalidatePortRect(const Rect* rect) {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  RECT area;
  WinRectFromRect(rect, &area);
  // With a port origin of left 20, a local x of 50 becomes client x 30.
  area.left -= port->portRect.left;
  area.right -= port->portRect.left;
  area.top -= port->portRect.top;
  area.bottom -= port->portRect.top;
  InvalidateRect(TbHwndFromPort(port), &area, false);
}

void ValidatePortRect(const Rect* rect) {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  RECT area;
  WinRectFromRect(rect, &area);
  ValidateRect(TbHwndFromPort(port), &area);
}

void InvalidateScratchRect() { InvalidatePortRect(&gScratchRect); }

void InvalidateWindowContent(const WindowRecord* record) {
  if (!IsWindowRecordVisible(record)) return;
  // The scratch rectangle is shared, so a caller may still be using what it holds.
  const Rect scratch = gScratchRect;
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(record->port);
  CopyContentRectToScratch(record);
  ++gScratchRect.bottom;
  InvalidateScratchRect();
  if (saved != nullptr) TbPortCurrentSet(saved);
  gScratchRect = scratch;
}

bool CanDrawWindowNow(const WindowRecord* record, Rect* boundsOut, bool always) {
  if (record == nullptr || record->port == nullptr || !IsPortWindowVisible(record->port)) return false;
  // Filled before the smooth-scrolling test, so the caller gets the bounds whether or not the port
  // is flushed.
  if (boundsOut != nullptr) GetPortBoundsLocal(record->port, boundsOut);
  if (!always && gWindowProcedures.IsSmoothScrollingEditor(record->kind)) return true;
  TbPortFlush(record->port);
  return true;
}
