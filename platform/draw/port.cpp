// The current port is a plain global: ports belong to the user-interface
// thread, which alone draws.
#include "platform/draw/port.h"

#include <new>

#include "platform/draw/pixpat.h"
#include "platform/draw/rect.h"
#include "platform/draw/region_spans.h"

// Makes and frees ports, and holds the current port that the state calls read and change, plus one
// highlight colour outside any port. Making a port does not make it current; TbPortCurrentSet must
// be called before the pen, clip, colour and text calls have something to act on. Those calls
// record state in the port and draw nothing themselves. Disposing of a port first removes the
// references to it held here and in the pixel pattern table, then frees its regions and memory.
const TbPattern kTbPatternBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// Rows 0xDD and 0x77 have six of eight bits set, so three quarters of the pixels are foreground.
// The gray below sets half, in a checkerboard, and the light gray a quarter.
const TbPattern kTbPatternDarkGray{{0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}};
const TbPattern kTbPatternGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
const TbPattern kTbPatternLightGray{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
const TbPattern kTbPatternWhite{{0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

TbPort* gCurrent = nullptr;
// The system's selection colour of the desktop the program was written for.
TbRGBColor gHilite{0x3333, 0x9999, 0xFFFF};

constexpr Rect kWholePlane{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};

}  // namespace

TbPort* TbPortNewOnSurface(DrawSurface* surface) {
  if (surface == nullptr) return nullptr;
  // The braces zero the record, so the fields not set below start at 0: the origin, the pen
  // location, the plain text style and ownsSurface, which leaves the surface with the caller.
  auto* port = new (std::nothrow) TbPort{};
  if (port == nullptr) return nullptr;
  port->clip = TbRegionNew();
  port->visible = TbRegionNew();
  if (port->clip == nullptr || port->visible == nullptr) {
    TbRegionDispose(port->clip);
    TbRegionDispose(port->visible);
    delete port;
    return nullptr;
  }
  // Has to be set before the sizing call, which reads it. The clip is set after that call, because
  // sizing may itself rewrite a clip that matches the old rectangle.
  port->surface = surface;
  TbPortSizeFromSurface(port);
  TbRegionSetRect(port->clip, &kWholePlane);
  TbRegionSetRect(port->visible, &kWholePlane);
  port->penSize = Point{1, 1};
  port->penMode = kTbModePatCopy;
  port->penPattern = kTbPatternBlack;
  port->backPattern = kTbPatternWhite;
  port->foreColor = TbRGBColor{0, 0, 0};
  port->backColor = TbRGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  port->textFont = 1;
  port->textSize = 12;
  port->textMode = kTbModeSrcOr;
  return port;
}

void TbPortDispose(TbPort* port) {
  if (port == nullptr) return;
  // Cleared before the port is freed, so later calls find no port instead of a dangling pointer.
  if (gCurrent == port) gCurrent = nullptr;
  TbPixPatternForgetPort(port);
  TbRegionDispose(port->clip);
  TbRegionDispose(port->visible);
  if (port->ownsSurface) DrawSurfaceFree(port->surface);
  delete port;
}

TbPort* TbPortCurrentGet() { return gCurrent; }

void TbPortCurrentSet(TbPort* port) { gCurrent = port; }

void TbPortBoundsGet(const TbPort* port, Rect* out) {
  if (port != nullptr && out != nullptr) *out = port->portRect;
}

void TbPortSizeFromSurface(TbPort* port) {
  if (port == nullptr) return;
  const Rect before = port->portRect;
  // Only the bottom and right change; the top-left is the origin and stays. With left at 10 and a
  // surface 100 wide, right becomes 110.
  port->portRect.bottom = int16_t(port->portRect.top + DrawSurfaceHeight(port->surface));
  port->portRect.right = int16_t(port->portRect.left + DrawSurfaceWidth(port->surface));
  // With an unchanged size there is nothing for the clip to follow.
  if (port->clip == nullptr || (before.bottom == port->portRect.bottom && before.right == port->portRect.right)) return;
  // A window clipped to its whole port stays clipped to its whole port when
  // it is resized; left at the old size, a grown window would never be
  // drawn beyond it.
  TbRegion whole;
  TbRegionSetRect(&whole, &before);
  // Compared with the rectangle from before the change: a clip of 0 to 100 on a port that grows
  // from 100 to 200 wide now reaches 200, while a smaller clip, or the whole plane, is left alone.
  if (TbRegionEqual(port->clip, &whole)) TbRegionSetRect(port->clip, &port->portRect);
}

void TbPortOriginSet(int16_t h, int16_t v) {
  if (gCurrent == nullptr) return;
  Rect& bounds = gCurrent->portRect;
  // All four sides move by the same difference, so a port 100 wide with its left moved from 0 to
  // 10 ends at 110.
  TbRectOffset(&bounds, int16_t(h - bounds.left), int16_t(v - bounds.top));
}

void TbClipRectSet(const Rect* rect) {
  if (gCurrent != nullptr) TbRegionSetRect(gCurrent->clip, rect);
}

void TbClipSet(const TbRegion* region) {
  // Copies into the port's own region, so the port keeps its region object and the caller keeps
  // theirs.
  if (gCurrent != nullptr) TbRegionCopy(region, gCurrent->clip);
}

void TbClipGet(TbRegion* out) {
  if (gCurrent != nullptr) TbRegionCopy(gCurrent->clip, out);
}

void TbPenMoveTo(int16_t h, int16_t v) {
  // Point lists v before h, the reverse of the parameters; the pen size likewise puts the height
  // first.
  if (gCurrent != nullptr) gCurrent->penLocation = Point{v, h};
}

void TbPenMove(int16_t dh, int16_t dv) {
  // The port is tested here as well as in TbPenMoveTo, because the arguments already read its pen
  // location.
  if (gCurrent != nullptr) TbPenMoveTo(int16_t(gCurrent->penLocation.h + dh), int16_t(gCurrent->penLocation.v + dv));
}

void TbPenLocationGet(Point* out) {
  if (gCurrent != nullptr && out != nullptr) *out = gCurrent->penLocation;
}

void TbPenSize(int16_t width, int16_t height) {
  if (gCurrent != nullptr) gCurrent->penSize = Point{height, width};
}

void TbPenModeSet(int16_t mode) {
  if (gCurrent != nullptr) gCurrent->penMode = mode;
}

void TbPenPatternSet(const TbPattern* pattern) {
  // The eight bytes are copied, so the caller's pattern need not outlive the call, unlike a
  // background pixel pattern, which is kept by pointer.
  if (gCurrent != nullptr && pattern != nullptr) gCurrent->penPattern = *pattern;
}

void TbPenReset() {
  if (gCurrent == nullptr) return;
  gCurrent->penSize = Point{1, 1};
  gCurrent->penMode = kTbModePatCopy;
  gCurrent->penPattern = kTbPatternBlack;
}

void TbPenStateGet(TbPenState* out) {
  if (gCurrent == nullptr || out == nullptr) return;
  *out = TbPenState{gCurrent->penLocation, gCurrent->penSize, gCurrent->penMode, gCurrent->penPattern};
}

void TbPenStateSet(const TbPenState* state) {
  if (gCurrent == nullptr || state == nullptr) return;
  gCurrent->penLocation = state->location;
  gCurrent->penSize = state->size;
  gCurrent->penMode = state->mode;
  gCurrent->penPattern = state->pattern;
}

void TbBackPatternSet(const TbPattern* pattern) {
  if (gCurrent != nullptr && pattern != nullptr) gCurrent->backPattern = *pattern;
}

void TbColorForeSet(const TbRGBColor* color) {
  if (gCurrent != nullptr && color != nullptr) gCurrent->foreColor = *color;
}

void TbColorForeGet(TbRGBColor* out) {
  if (gCurrent != nullptr && out != nullptr) *out = gCurrent->foreColor;
}

void TbColorBackSet(const TbRGBColor* color) {
  if (gCurrent != nullptr && color != nullptr) gCurrent->backColor = *color;
}

void TbColorBackGet(TbRGBColor* out) {
  if (gCurrent != nullptr && out != nullptr) *out = gCurrent->backColor;
}

void TbHiliteColorSet(const TbRGBColor* color) {
  // Needs no current port, since the colour does not belong to one.
  if (color != nullptr) gHilite = *color;
}

void TbHiliteColorGet(TbRGBColor* out) {
  if (out != nullptr) *out = gHilite;
}

void TbTextFontSet(int16_t font) {
  if (gCurrent != nullptr) gCurrent->textFont = font;
}

void TbTextSizeSet(int16_t size) {
  if (gCurrent != nullptr) gCurrent->textSize = size;
}

void TbTextStyleSet(int16_t style) {
  if (gCurrent != nullptr) gCurrent->textStyle = style;
}

void TbTextModeSet(int16_t mode) {
  if (gCurrent != nullptr) gCurrent->textMode = mode;
}
