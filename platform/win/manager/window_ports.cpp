// Ports of windows: kept by window id, their surface the window's client
// surface, which a resize may have changed in size since the last use.
#include "platform/win/manager/window_ports.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/draw/offscreen.h"
#include "platform/draw/region_spans.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"

namespace {

struct PortOfWindow {
  TbPort* port = nullptr;
  HDC dc = 0;  // attached through TbPortDcSet or TbPortDcGetOrCreate
  // The visible region from before BeginPaint narrowed it, while painting.
  std::optional<std::vector<RegionSpan>> visibleBeforePaint;
};

// Windows may be destroyed from any thread that owns one; the table is only
// looked at and changed under the lock, never drawn through under it.
std::mutex gPortMutex;
std::map<HWND, PortOfWindow> gWindowPorts;
std::map<const TbPort*, HDC> gOtherPortDcs;  // offscreen worlds and ports of no window

std::map<HWND, PortOfWindow>::iterator FindPort(const TbPort* port) {
  for (auto it = gWindowPorts.begin(); it != gWindowPorts.end(); ++it)
    if (it->second.port == port) return it;
  return gWindowPorts.end();
}

// Takes the window's entry out of the table so that it can be freed
// without the lock.
PortOfWindow Detach(HWND window) {
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = gWindowPorts.find(window);
  if (it == gWindowPorts.end()) return {};
  const PortOfWindow entry = it->second;
  gWindowPorts.erase(it);
  return entry;
}

// An offscreen world going takes the context attached to it along.
void ForgetWorld(TbPort* world) {
  HDC dc = 0;
  {
    std::lock_guard<std::mutex> lock(gPortMutex);
    const auto it = gOtherPortDcs.find(world);
    if (it == gOtherPortDcs.end()) return;
    dc = it->second;
    gOtherPortDcs.erase(it);
  }
  DeleteDC(dc);
}

void FreePortRecord(const PortOfWindow& entry) {
  if (entry.dc != 0) DeleteDC(entry.dc);
  if (entry.port != nullptr) TbPortDispose(entry.port);
}

}  // namespace

TbPort* TbPortCreateForWindow(HWND window, void* storage, int32_t /*flags*/) {
  if (storage != nullptr || !IsWindow(window)) return nullptr;
  if (TbPort* existing = TbPortFromHwnd(window)) return existing;
  DrawSurface* surface = WinGetSurface(window);
  if (surface == nullptr) return nullptr;
  TbPort* port = TbPortNewOnSurface(surface);
  if (port == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(gPortMutex);
  gWindowPorts[window].port = port;
  return port;
}

void TbPortDisposeForWindow(TbPort* port) {
  HWND window = 0;
  {
    std::lock_guard<std::mutex> lock(gPortMutex);
    const auto it = FindPort(port);
    if (it == gWindowPorts.end()) return;
    window = it->first;
  }
  FreePortRecord(Detach(window));
}

TbPort* TbPortFromHwnd(HWND window) {
  TbPort* port = nullptr;
  {
    std::lock_guard<std::mutex> lock(gPortMutex);
    const auto it = gWindowPorts.find(window);
    if (it != gWindowPorts.end()) port = it->second.port;
  }
  if (port != nullptr) TbPortSizeFromSurface(port);
  return port;
}

HWND TbHwndFromPort(const TbPort* port) {
  if (port == nullptr) return 0;
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = FindPort(port);
  return it == gWindowPorts.end() ? 0 : it->first;
}

void TbPortDcGet(const TbPort* port, HDC* out) {
  if (out == nullptr) return;
  *out = 0;
  if (port == nullptr) return;
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = FindPort(port);
  if (it != gWindowPorts.end()) {
    *out = it->second.dc;
    return;
  }
  const auto other = gOtherPortDcs.find(port);
  if (other != gOtherPortDcs.end()) *out = other->second;
}

HDC TbPortDcGetOrCreate(TbPort* port) {
  if (port == nullptr) return 0;
  HDC dc = 0;
  TbPortDcGet(port, &dc);
  if (dc != 0) return dc;
  const HWND window = TbHwndFromPort(port);
  dc = window != 0 ? GetDC(window) : GdiDcForPort(port);
  if (dc != 0) TbPortDcSet(port, &dc);
  return dc;
}

void TbPortDcSet(TbPort* port, const HDC* dc) {
  if (port == nullptr) return;
  const HDC value = dc == nullptr ? 0 : *dc;
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = FindPort(port);
  if (it != gWindowPorts.end()) {
    it->second.dc = value;
  } else if (value == 0) {
    gOtherPortDcs.erase(port);
  } else {
    TbOffscreenDisposeHookSet(ForgetWorld);
    gOtherPortDcs[port] = value;
  }
}

void TbHrgnToRegion(HRGN source, TbRegion* out) {
  if (out != nullptr && !GdiRegionCopyTo(source, out)) TbRegionClear(out);
}

void TbPortFlush(TbPort* port) {
  const HWND window = TbHwndFromPort(port);
  if (window != 0) WinSurfaceChanged(window, nullptr);
}

void TbPortFlushRect(TbPort* port, const Rect& rect) {
  const HWND window = TbHwndFromPort(port);
  if (window == 0) return;
  // Local coordinates to client pixels: the port rectangle's top-left is
  // the client area's.
  const RECT area{rect.left - port->portRect.left, rect.top - port->portRect.top, rect.right - port->portRect.left,
                  rect.bottom - port->portRect.top};
  WinSurfaceChanged(window, &area);
}

void TbDrawingFlush(int16_t /*flag*/) {
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> lock(gPortMutex);
    for (const auto& entry : gWindowPorts) windows.push_back(entry.first);
  }
  for (HWND window : windows) WinSurfaceChanged(window, nullptr);
}

void WinPortsPaintBegin(HWND window, const TbRegion* update) {
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = gWindowPorts.find(window);
  if (it == gWindowPorts.end() || update == nullptr || it->second.visibleBeforePaint) return;
  TbPort& port = *it->second.port;
  TbPortSizeFromSurface(&port);
  std::vector<RegionSpan> area = update->spans;
  RegionShift(&area, port.portRect.left, port.portRect.top);  // client pixels to local coordinates
  it->second.visibleBeforePaint = port.visible->spans;
  port.visible->spans = RegionCombine(port.visible->spans, area, RegionOp::kIntersect);
}

void WinPortsPaintEnd(HWND window) {
  std::lock_guard<std::mutex> lock(gPortMutex);
  const auto it = gWindowPorts.find(window);
  if (it == gWindowPorts.end() || !it->second.visibleBeforePaint) return;
  it->second.port->visible->spans = std::move(*it->second.visibleBeforePaint);
  it->second.visibleBeforePaint.reset();
}

void WinPortsForgetWindow(HWND window) {
  FreePortRecord(Detach(window));
  GdiForgetWindow(window);
}
