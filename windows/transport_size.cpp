// The Transport window between its two forms. Both are windows onto the one
// backdrop the style paints: the compact form shows only the part inside the
// compact rectangle, so its port's origin moves to that rectangle's corner.
#include "windows/transport_size.h"

#include "platform/draw/port.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/window_layout.h"

namespace {

// The floating Transport of the alternative layout sits inside a border the
// backdrop draws itself.
constexpr int16_t kAltLayoutInset = 3;
constexpr int16_t kAltLayoutWidthLoss = 7;
constexpr int16_t kAltLayoutHeightLoss = 6;

Rect CompactTransportRect() { return StyleRect(kStyleTransportCompactRect); }

}  // namespace

void SetTransportSize(bool compact) {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  const Rect r = CompactTransportRect();
  Point origin{0, 0};
  int16_t width = int16_t(r.right - r.left);
  int16_t height = int16_t(r.bottom - r.top);
  if (compact) {
    origin = {r.top, r.left};
  } else {
    width = GetStyleWord(kStyleTransportWidth);
    const bool floating = !(gWindowOptionWord & kWindowOptionDockedTransport);
    if (floating && (gDrawFlags & kDrawFlagAltLayout)) {
      origin = {kAltLayoutInset, kAltLayoutInset};
      width = int16_t(width - kAltLayoutWidthLoss);
      height = int16_t(height - kAltLayoutHeightLoss);
    }
  }
  // A style that gives no size (none applied yet) leaves the window alone.
  if (width <= 0 || height <= 0) return;
  TbPortCurrentSet(gTransportWindow->port);
  TbPortOriginSet(origin.h, origin.v);
  ResizeWindowPort(gTransportWindow->port, width, height);
  // The port follows the window at once, so that the whole of it is drawn.
  TbPortSizeFromSurface(gTransportWindow->port);
  InvalidateWindowContent(gTransportWindow);
}

bool IsTransportCompact() {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return false;
  Rect bounds{};
  TbPortBoundsGet(gTransportWindow->port, &bounds);
  const Rect compact = CompactTransportRect();
  return bounds.right - bounds.left <= compact.right - compact.left;
}

void FitTransportToWidth() {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  SetTransportSize(IsTransportCompact());
}
