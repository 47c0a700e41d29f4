// The outline is taken away by putting back the pixels it covered, kept in
// an offscreen world, rather than by drawing it again in a reversible mode:
// so it shows in the highlight colour over any content, and the content
// comes back exactly.
#include "ui/toolkit/selection_outline.h"

#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr TbRGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

struct KeptOutline {
  TbPort* port = nullptr;       // where the outline shows; null when none does
  TbRegion* outline = nullptr;  // the region's outline, the port's local coordinates
  TbPort* under = nullptr;      // the pixels below the outline's bounds
  Rect bounds{};
};
KeptOutline gKept;

void Forget() {
  TbRegionDispose(gKept.outline);
  TbOffscreenDispose(gKept.under);
  gKept = KeptOutline{};
}

void PaintInHighlight(const TbRegion* outline) {
  TbPenState pen;
  TbRGBColor fore;
  TbPenStateGet(&pen);
  TbColorForeGet(&fore);
  TbRGBColor highlight;
  GetHighlightColor(&highlight);
  TbPenReset();
  TbColorForeSet(&highlight);
  TbRegionPaint(outline);
  TbColorForeSet(&fore);
  TbPenStateSet(&pen);
}

}  // namespace

void OutlineSelectionRegion(const TbRegion* region) {
  EraseSelectionOutline();
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || region == nullptr || TbRegionIsEmpty(region)) return;
  TbRegion* inner = TbRegionNew();
  gKept.outline = TbRegionNew();
  TbRegionCopy(region, inner);
  TbRegionInset(inner, 1, 1);
  TbRegionDifference(region, inner, gKept.outline);
  TbRegionDispose(inner);
  TbRegionBounds(gKept.outline, &gKept.bounds);
  // Without room to keep the pixels below, nothing is drawn: an outline
  // that could not be taken away again would stay on the content.
  if (TbOffscreenNew(&gKept.under, 0, &gKept.bounds) != noErr) return Forget();
  TbBitsCopy(port, gKept.under, &gKept.bounds, &gKept.bounds, kTbModeSrcCopy, nullptr);
  gKept.port = port;
  PaintInHighlight(gKept.outline);
}

void EraseSelectionOutline() {
  TbPort* port = gKept.port;
  if (port == nullptr) return Forget();
  TbPort* current = TbPortCurrentGet();
  // A window's port goes with its window; any other must still be current.
  if (port != current && TbHwndFromPort(port) == 0) return Forget();
  TbPortCurrentSet(port);
  TbRGBColor fore, back;
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  // Copy mode maps black to the foreground and white to the background:
  // with these two every colour comes back as it was.
  TbColorForeSet(&kBlack);
  TbColorBackSet(&kWhite);
  TbBitsCopy(gKept.under, port, &gKept.bounds, &gKept.bounds, kTbModeSrcCopy, gKept.outline);
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
  TbPortCurrentSet(current);
  Forget();
}
