// Device contexts and GDI objects. Every context draws through a private
// port of the drawing layer over its surface (so the program's pen, colours
// and font in the window's own port are left alone); before each call the
// private port is given the context's origin and clip, composed with the
// origin and clip of the window's port (the composed clip kept until one of
// them changes). Shapes become region spans, which
// our own pixel code combines with the surface through the mix mode.
#include "platform/win/gdi/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/compose.h"
#include "platform/draw/fonts.h"
#include "platform/draw/outline.h"
#include "platform/draw/region_spans.h"
#include "platform/draw/text.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

namespace {

constexpr uint32_t kSystemBrushLimit = 0x100;  // below: a system colour index + 1
// The three bases keep handle values apart: stock BLACK_PEN is 0x00F00007, the first created
// object 0x01000000 and the first context 0x02000000. FindGdiObject depends on stock handles lying
// in their own range, since it makes those on demand.
constexpr uint32_t kStockBase = 0x00F00000;
constexpr uint32_t kFirstObject = 0x01000000;
constexpr uint32_t kFirstDc = 0x02000000;

// The kind settles which fields of a GdiObject mean anything; lookups go through FindKind so that
// a handle of another kind counts as no object.
enum class Kind { kPen, kBrush, kFont, kRegion, kBitmap };

// One record serves all kinds. It has no destructor, so a copy shares the surface pointer and only
// DeleteObject frees the surface; the entry in gObjects is the owner.
struct GdiObject {
  Kind kind = Kind::kPen;
  // DeleteObject reports success for a stock object but leaves it in the table, and gLiveObjects
  // does not count it.
  bool stock = false;
  // Kept in COLORREF order with red in the low byte; RgbOfColorRef turns it into the surface's
  // order when it becomes ink.
  COLORREF color = 0;
  int32_t penStyle = PS_SOLID, penWidth = 1;
  bool flatEnds = false;  // a geometric pen's band, cut square at its points
  bool hollow = false;  // the null pen and brush
  int16_t fontNumber = 0, fontSize = 12, fontStyle = 0;
  std::vector<RegionSpan> spans;  // a region's, in device coordinates
  DrawSurface* surface = nullptr;  // a bitmap's own
  int32_t bitsPerPixel = 32;        // a bitmap's: 1 keeps only black and white
  // Levels kept by SaveDC count here as well as current states. DeleteObject refuses a bitmap
  // while this is above zero, so every path that drops a state must call Unselect.
  int32_t selections = 0;           // contexts a bitmap is selected into
  // Either empty or 64 entries. Unlike color, these are already in the surface's 0xRRGGBB order,
  // because CreatePatternBrush reads them from a surface.
  std::vector<uint32_t> pattern;    // a pattern brush's 8 x 8 colours, row by row
  bool monoPattern = false;         // its white and black take the context's colours
};

// What a brush or pen puts on a surface pixel: one colour, or a pattern
// repeated from the surface's top-left.
struct Ink {
  // In the surface's order and without the opaque bits, which Mix and Rop add.
  uint32_t color = 0;
  std::vector<uint32_t> pattern;  // 64 colours, row by row; empty: the colour
  // The coordinates are surface pixels, so neighbouring shapes continue one pattern without a
  // seam. Pixel (10, 3) takes entry 3 * 8 + 2 = 26.
  uint32_t At(int32_t x, int32_t y) const {
    return pattern.empty() ? color : pattern[size_t((y & 7) * 8 + (x & 7))];
  }
};

// Everything SaveDC copies and RestoreDC puts back. Objects are held by handle only, so a copy
// does not keep a pen or brush alive, and a copied bitmap handle has to be counted separately.
struct DcState {
  HPEN pen = kStockBase + BLACK_PEN;
  HBRUSH brush = kStockBase + WHITE_BRUSH;
  HFONT font = kStockBase + SYSTEM_FONT;
  HBITMAP bitmap = 0;
  COLORREF text = RGB(0, 0, 0), back = RGB(255, 255, 255);
  int32_t bkMode = OPAQUE, rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  // In logical coordinates, so a later change of origin also moves where the next line starts on
  // the surface.
  POINT penPosition{0, 0};
  // The logical point windowOrg lands on viewportOrg: device = logical - windowOrg + viewportOrg.
  // With windowOrg.x 100 and viewportOrg.x 10, logical 105 is device 15.
  POINT viewportOrg{0, 0}, windowOrg{0, 0};
  // No value means unclipped, while a value without spans clips everything away. The spans are a
  // copy, so the region they came from may be changed or deleted afterwards.
  std::optional<std::vector<RegionSpan>> clip;  // device coordinates
};

// What the private port's clip is made from. Region arithmetic costs more
// than a small shape's pixels, so the clip is made again only when one of
// these changed since the last call.
struct ClipSources {
  DrawSurface* surface = nullptr;
  int32_t width = 0, height = 0;
  POINT offset{0, 0};
  std::optional<std::vector<RegionSpan>> own;  // the context's clip
  bool shared = false;                         // whether a port's clip and visible region take part
  // Prepare compares just the top and left of this rectangle, as only the port's origin enters the
  // clip.
  Rect sharedRect{0, 0, 0, 0};
  std::vector<RegionSpan> sharedClip, sharedVisible;
};

// A context is one of three sorts: GetDC sets window, GdiDcForPort sets boundPort and
// CreateCompatibleDC sets memory. SurfaceOf and OriginPortOf choose by these fields.
struct Dc {
  HWND window = 0;           // a window's context (0 once the window is gone)
  // Borrowed: DeleteDC disposes of the private port below but leaves this one alone.
  TbPort* boundPort = nullptr;  // a context of an offscreen world's port
  bool memory = false;          // draws into its selected bitmap
  bool detached = false;        // its window was destroyed: draws nothing
  DcState state;
  // Level n is entry n - 1, so the size of the vector is the newest level.
  std::vector<DcState> saved;
  // Made by the first Prepare or PrepareToMeasure and disposed of by DeleteDC. Its surface is
  // borrowed and set again before each use.
  TbPort* port = nullptr;  // private, over the current surface
  // What the private port's clip was made from; none when it is to be made
  // again (a call narrowed it for itself).
  std::optional<ClipSources> clipMadeFrom;
};

// Recursive because calls nest while holding it: SelectObject with a region calls SelectClipRgn,
// which locks again. The helpers in this namespace that touch the tables mostly rely on the caller
// holding it.
std::recursive_mutex gGdiMutex;
// A std::map keeps pointers to its elements valid when others are inserted. The code needs this,
// since looking up a stock object may insert it while a pointer to another object is in use.
std::map<uint32_t, GdiObject> gObjects;
std::map<HDC, Dc> gDcs;
// Counts upward and deleted handles are not handed out again, so a stale pen or brush handle in a
// context finds nothing instead of somebody else's object.
uint32_t gNextObject = kFirstObject;
HDC gNextDc = kFirstDc;
// Kept apart from the size of gObjects, which also holds the stock objects used so far.
uint32_t gLiveObjects = 0;

// Builds the record by value without touching the table. FindGdiObject stores it for a stock
// handle, and CreateFont starts from the system font's record.
GdiObject MakeStock(int32_t index) {
  GdiObject object;
  object.stock = true;
  switch (index) {
    case WHITE_BRUSH: object.kind = Kind::kBrush; object.color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: object.kind = Kind::kBrush; object.color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: object.kind = Kind::kBrush; object.color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: object.kind = Kind::kBrush; object.color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: object.kind = Kind::kBrush; object.color = RGB(0, 0, 0); break;
    case NULL_BRUSH: object.kind = Kind::kBrush; object.hollow = true; break;
    case WHITE_PEN: object.kind = Kind::kPen; object.color = RGB(255, 255, 255); break;
    case BLACK_PEN: object.kind = Kind::kPen; object.color = RGB(0, 0, 0); break;
    case NULL_PEN: object.kind = Kind::kPen; object.hollow = true; break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: {
      const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
      const char* face = fixed ? "Courier" : "MS Sans Serif";
      // The font lookup takes a string with its length in the first byte: "Courier" is stored as 7
      // followed by its seven letters, without a NUL.
      uint8_t name[LF_FACESIZE + 1];
      name[0] = uint8_t(std::strlen(face));
      std::memcpy(name + 1, face, name[0]);
      object.kind = Kind::kFont;
      TbFontNumberGet(name, &object.fontNumber);
      // CreateFont inherits this size when it is given a height of 0.
      object.fontSize = 13;
      object.fontStyle = index == SYSTEM_FONT ? kTbStyleBold : 0;
      break;
    }
    // It has no surface, so a context holding it draws nothing, although text can still be
    // measured through PrepareToMeasure.
    default: object.kind = Kind::kBitmap; break;  // the 1 x 1 bitmap of new memory contexts
  }
  return object;
}

// Lies above the indices GetStockObject accepts. A program meets the handle 0x00F000FF only as the
// bitmap a new memory context already holds, for instance as SelectObject's previous object.
constexpr int32_t kStockDefaultBitmap = 0xFF;

// Stock objects live in the table from the first use.
GdiObject* FindGdiObject(uint32_t handle) {
  auto it = gObjects.find(handle);
  if (it != gObjects.end()) return &it->second;
  // Only stock handles can be made on demand. A created handle missing from the table was deleted
  // or never existed, and 0 ends here too.
  if (handle < kStockBase || handle > kStockBase + kStockDefaultBitmap) return nullptr;
  const int32_t index = int32_t(handle - kStockBase);
  if (index > DEFAULT_GUI_FONT && index != kStockDefaultBitmap) return nullptr;
  if (index == 9 || index == 15) return nullptr;  // not objects we offer
  // The stored record gives later lookups the same address, so references returned by PenOf and
  // GdiFontOf stay good.
  return &(gObjects[handle] = MakeStock(index));
}

// Gives null for an unknown handle and for one of another kind alike, so callers need a single
// check.
GdiObject* FindKind(uint32_t handle, Kind kind) {
  GdiObject* object = FindGdiObject(handle);
  return object != nullptr && object->kind == kind ? object : nullptr;
}

// The caller must hold gGdiMutex. The table takes over the object, including a bitmap's surface,
// and the live count rises; DeleteObject undoes both.
uint32_t Add(GdiObject object) {
  const uint32_t handle = gNextObject++;
  gObjects[handle] = std::move(object);
  ++gLiveObjects;
  return handle;
}

// The pointer holds until DeleteDC erases the entry; adding other contexts does not move it.
Dc* FindDc(HDC dc) {
  const auto it = gDcs.find(dc);
  return it == gDcs.end() ? nullptr : &it->second;
}

// Gives one point of the context's state a new value, answering the old one.
bool ExchangeStatePoint(HDC handle, POINT DcState::*field, POINT value, POINT* previous) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (previous != nullptr) *previous = dc->state.*field;
  dc->state.*field = value;
  return true;
}

// Swaps red and blue: RGB(0x12, 0x34, 0x56) is stored as 0x00563412 and comes out as 0x123456.
uint32_t RgbOfColorRef(COLORREF color) {
  return uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
}

// A brush's colours as 0xRRGGBB in the context; none for a hollow brush or
// no brush.
std::optional<Ink> BrushInk(const Dc& dc, HBRUSH brush) {
  // Tested before the table, where such small numbers do not occur. Brush 6 gives system colour 5,
  // and 0 is left to fall through as no brush.
  if (brush != 0 && brush < kSystemBrushLimit) return Ink{WinSystemColour(int32_t(brush) - 1) & kColorBits, {}};
  const GdiObject* object = FindKind(brush, Kind::kBrush);
  if (object == nullptr || object->hollow) return std::nullopt;
  Ink ink{RgbOfColorRef(object->color), object->pattern};
  // Resolved at each draw on the copy in ink, so a SetTextColor or SetBkColor made after the brush
  // was created still takes effect and the brush itself keeps its black and white.
  if (object->monoPattern) {
    for (uint32_t& pixel : ink.pattern)
      pixel = RgbOfColorRef(pixel == kColorBits ? dc.state.back : dc.state.text);
  }
  return ink;
}

// A pen deleted while selected leaves a dead handle in the state; the lookup then fails and the
// stock black pen stands in. The stock object is made on demand, so the second lookup cannot give
// null. The reference is good while the lock is held.
const GdiObject& PenOf(const Dc& dc) {
  const GdiObject* pen = FindKind(dc.state.pen, Kind::kPen);
  return pen != nullptr ? *pen : *FindGdiObject(kStockBase + BLACK_PEN);
}

// Falls back to the system font in the same way when the selected font has been deleted.
const GdiObject& GdiFontOf(const Dc& dc) {
  const GdiObject* font = FindKind(dc.state.font, Kind::kFont);
  return font != nullptr ? *font : *FindGdiObject(kStockBase + SYSTEM_FONT);
}

// Asked for anew by each Prepare and not stored in the context, so a newly selected bitmap or a
// changed port surface is picked up by the next call.
DrawSurface* SurfaceOf(const Dc& dc) {
  // Must come first: a detached context still carries its old window handle, which would otherwise
  // be looked up.
  if (dc.detached) return nullptr;
  if (dc.window != 0) return WinGetSurface(dc.window);
  if (dc.boundPort != nullptr) return dc.boundPort->surface;
  const GdiObject* bitmap = FindKind(dc.state.bitmap, Kind::kBitmap);
  return bitmap == nullptr ? nullptr : bitmap->surface;
}

// The port whose origin and clip the context shares.
const TbPort* OriginPortOf(const Dc& dc) {
  // A memory context has neither a window nor a bound port, so it ends with null and only its own
  // origins and clip apply.
  if (dc.window != 0) return TbPortFromHwnd(dc.window);
  return dc.boundPort;
}

// Logical coordinates less this offset are surface pixels.
POINT GdiOffsetOf(const Dc& dc) {
  // Example: with windowOrg.x 0, viewportOrg.x 10 and a port whose portRect.left is 5, the offset
  // is 0 - 10 + 5 = -5, so logical 20 is surface column 25.
  POINT offset{dc.state.windowOrg.x - dc.state.viewportOrg.x, dc.state.windowOrg.y - dc.state.viewportOrg.y};
  if (const TbPort* origin = OriginPortOf(dc)) {
    offset.x += origin->portRect.left;
    offset.y += origin->portRect.top;
  }
  return offset;
}

// Readies the private port: its surface, origin (so that its local
// coordinates are the context's logical ones) and clip. False when the
// context has nothing to draw on.
bool Prepare(Dc& dc) {
  // Drawing calls come through here before they touch dc.port, because origins, selected bitmap
  // and shared port may all have changed since the last call.
  DrawSurface* surface = SurfaceOf(dc);
  if (surface == nullptr) return false;
  if (dc.port == nullptr) {
    dc.port = TbPortNewOnSurface(surface);
    if (dc.port == nullptr) return false;
  }
  TbPort& port = *dc.port;
  // Set on each call, as PrepareToMeasure may have left the scratch surface here.
  port.surface = surface;
  const POINT offset = GdiOffsetOf(dc);
  // Rect is ordered top, left, bottom, right. With the offset as its top-left corner, local
  // coordinates less that corner are surface pixels. The values are cut to 16 bits.
  port.portRect = Rect{int16_t(offset.y), int16_t(offset.x), int16_t(offset.y + DrawSurfaceHeight(surface)),
                       int16_t(offset.x + DrawSurfaceWidth(surface))};
  const TbPort* origin = OriginPortOf(dc);
  // Compares by value, including the spans of the shared clip and visible region, so changes made
  // directly to the window's port are noticed without any notification.
  const auto unchanged = [&](const ClipSources& made) {
    return made.surface == surface && made.width == DrawSurfaceWidth(surface) &&
           made.height == DrawSurfaceHeight(surface) && made.offset.x == offset.x && made.offset.y == offset.y &&
           made.own == dc.state.clip && made.shared == (origin != nullptr) &&
           (origin == nullptr ||
            (made.sharedRect.top == origin->portRect.top && made.sharedRect.left == origin->portRect.left &&
             made.sharedClip == origin->clip->spans && made.sharedVisible == origin->visible->spans));
  };
  // Leaves port.clip as it stands. Code that alters that clip for its own use must therefore reset
  // clipMadeFrom, as DrawText does.
  if (dc.clipMadeFrom && unchanged(*dc.clipMadeFrom)) return true;

  ClipSources sources;
  sources.surface = surface;
  sources.width = DrawSurfaceWidth(surface);
  sources.height = DrawSurfaceHeight(surface);
  sources.offset = offset;
  sources.own = dc.state.clip;
  // Starts from the whole 16-bit plane, which each intersection below can only narrow.
  std::vector<RegionSpan> clip{{INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX}};
  if (dc.state.clip) {
    // Shifted as a copy, so the state keeps its device coordinates. With viewportOrg.x 10 alone,
    // the offset is -10 and a clip over device columns 10 to 30 becomes local columns 0 to 20.
    std::vector<RegionSpan> own = *dc.state.clip;
    RegionShift(&own, offset.x, offset.y);
    clip = RegionCombine(clip, own, RegionOp::kIntersect);
  }
  // Both the shared port's clip and its visible region bound the context, whatever its own clip
  // allows.
  if (origin != nullptr) {
    sources.shared = true;
    sources.sharedRect = origin->portRect;
    sources.sharedClip = origin->clip->spans;
    sources.sharedVisible = origin->visible->spans;
    for (const TbRegion* shared : {origin->clip, origin->visible}) {
      std::vector<RegionSpan> spans = shared->spans;
      // Goes from the shared port's local coordinates to this port's. With portRect.left 5 and
      // offset.x -5 the shift is -10: the shared port's column 15 and this port's column 5 are
      // both surface column 10.
      RegionShift(&spans, offset.x - origin->portRect.left, offset.y - origin->portRect.top);
      clip = RegionCombine(clip, spans, RegionOp::kIntersect);
    }
  }
  port.clip->spans = std::move(clip);
  // Recorded only after the new clip is in place, so the record describes what port.clip really
  // holds.
  dc.clipMadeFrom = std::move(sources);
  return true;
}

// Takes the corners in either order and returns them in Rect's order of top, left, bottom, right.
// Left 30 and right 10 become left 10 and right 30. Coordinates have to fit 16 bits.
Rect RectOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rect{int16_t(std::min(top, bottom)), int16_t(std::min(left, right)), int16_t(std::max(top, bottom)),
              int16_t(std::max(left, right))};
}

// The colour comes without opaque bits and the result carries them, except for R2_NOP, which
// returns the pixel untouched. XOR of white with 0x0000FF gives 0xFFFF00, and the same again gives
// white back. Modes without a case paint as R2_COPYPEN does.
uint32_t Mix(int32_t rop2, uint32_t pixel, uint32_t color) {
  switch (rop2) {
    case R2_BLACK: return kOpaque;
    case R2_WHITE: return kOpaque | kColorBits;
    case R2_NOT: return (pixel ^ kColorBits) | kOpaque;
    case R2_XORPEN: return (pixel ^ color) | kOpaque;
    case R2_NOP: return pixel;
    default: return kOpaque | color;
  }
}

// Combines spans of surface pixels with the surface.
void PaintOnSurface(Dc& dc, const std::vector<RegionSpan>& spans, int32_t rop2, const Ink& ink) {
  // The spans are already clipped surface pixels here; nothing below checks them against the
  // surface's bounds.
  if (spans.empty() || rop2 == R2_NOP) return;
  SurfacePixels pixels(dc.port->surface);
  // One colour in a mode that does not read the pixel (all but NOT and
  // XOR) gives every pixel the same value: most fills, a dialog's ground.
  const bool uniform = ink.pattern.empty() && rop2 != R2_NOT && rop2 != R2_XORPEN;
  // The pixel argument of 0 does not matter, because this value is used only in modes that ignore
  // the pixel.
  const uint32_t value = Mix(rop2, 0, ink.color);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      if (uniform) {
        FillRowPiece(row + span.x0, span.x1 - span.x0, value);
        continue;
      }
      // The pattern is looked up by surface position, not by position within the shape.
      for (int32_t x = span.x0; x < span.x1; ++x) row[x] = Mix(rop2, row[x], ink.At(x, y));
    }
  }
}

// Combines a shape given in logical coordinates with the surface.
void PaintShape(Dc& dc, const std::vector<RegionSpan>& local, int32_t rop2, const Ink& ink) {
  // Needs a Prepare first in the same call, since the private port's origin and clip place the
  // spans on the surface.
  PaintOnSurface(dc, SpansOnSurface(*dc.port, local), rop2, ink);
}

// The pixels a pen puts down: its dashes, and the gaps between them that an
// opaque background mode fills with the background colour.
struct Stroke {
  std::vector<RegionSpan> dashes, gaps;
};

// Runs of on and off pixels of the styles of one-pixel pens, as GDI draws
// them; empty for a solid style.
std::vector<int32_t> DashesOf(const GdiObject& pen) {
  // Only one-pixel pens are dashed. For a wider pen the empty result makes StrokeOf and
  // DrawClosedShape draw it solid.
  if (pen.penWidth != 1) return {};
  switch (pen.penStyle) {
    // Runs alternate on and off, beginning with on. Each list has an even length, so the pattern
    // starts again with an on run and StrokeOf can tell the two by the run's parity.
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// A flat-ended pen's band along the line, across its longer axis.
std::vector<RegionSpan> FlatBand(int16_t width, POINT from, POINT to) {
  // Example: a pen of width 4 on a level line at y 10 has half 2, so the band reaches from 8 to
  // 12. It begins and ends at the line's own x positions, with no overhang at the ends.
  const int16_t half = int16_t(width / 2);
  Point corners[4];
  // A mostly level line is thickened vertically and a mostly upright one horizontally; a perfect
  // diagonal counts as level.
  if (std::abs(to.x - from.x) >= std::abs(to.y - from.y)) {
    corners[0] = Point{int16_t(from.y - half), int16_t(from.x)};
    corners[1] = Point{int16_t(to.y - half), int16_t(to.x)};
    corners[2] = Point{int16_t(to.y - half + width), int16_t(to.x)};
    corners[3] = Point{int16_t(from.y - half + width), int16_t(from.x)};
  } else {
    // Point holds the vertical coordinate first, so here the thickness goes into the second
    // member.
    corners[0] = Point{int16_t(from.y), int16_t(from.x - half)};
    corners[1] = Point{int16_t(from.y), int16_t(from.x - half + width)};
    corners[2] = Point{int16_t(to.y), int16_t(to.x - half + width)};
    corners[3] = Point{int16_t(to.y), int16_t(to.x - half)};
  }
  return OutlinePolygon(corners, 4);
}

// The pen's square centred on the path, as GDI draws wide pens.
std::vector<RegionSpan> PenPath(const GdiObject& pen, POINT from, POINT to) {
  // Widths below 1 are drawn as one pixel. At width 1 a flat end makes no difference, so such a
  // pen takes the ordinary way below and leaves out its last point.
  const int16_t width = int16_t(std::max(1, pen.penWidth));
  if (pen.flatEnds && width > 1) return FlatBand(width, from, to);
  // Moves the pen's square up and left so that the path runs through its middle: width 3 gives
  // half 1 and covers one pixel to each side.
  const int16_t half = int16_t(width / 2);
  const Point a{int16_t(from.y - half), int16_t(from.x - half)};
  const Point b{int16_t(to.y - half), int16_t(to.x - half)};
  std::vector<RegionSpan> path = OutlineLine(a, b, Point{width, width});
  // GDI leaves the last point to the next line, so joined lines drawn in
  // XOR do not cancel at their corners.
  if (width == 1 && (from.x != to.x || from.y != to.y))
    path = RegionCombine(path, OutlineRect(Rect{b.v, b.h, int16_t(b.v + 1), int16_t(b.h + 1)}),
                         RegionOp::kDifference);
  return path;
}

// The segments of a path, each up to but not including its end point, in
// the pen's style; the dashes run on from one segment into the next.
Stroke StrokeOf(const GdiObject& pen, const std::vector<POINT>& path) {
  Stroke stroke;
  const std::vector<int32_t> dashes = DashesOf(pen);
  // Solid segments are united before anything is painted, so pixels shared at a joint are combined
  // with the surface once and XOR does not cancel there.
  if (dashes.empty()) {
    for (size_t i = 0; i + 1 < path.size(); ++i)
      stroke.dashes = RegionCombine(stroke.dashes, PenPath(pen, path[i], path[i + 1]), RegionOp::kUnion);
    return stroke;
  }
  int32_t period = 0;
  for (int32_t run : dashes) period += run;
  std::vector<RegionSpan> on, off;
  // Counts pixels over the whole path and is not reset per segment, which is what carries a dash
  // around a corner.
  int32_t step = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const POINT from = path[i], to = path[i + 1];
    const int32_t dx = to.x - from.x, dy = to.y - from.y;
    // One pixel is set per step along the longer axis. A segment of no length gives 0, so the loop
    // is skipped and the divisions by length are not reached.
    const int32_t length = std::max(std::abs(dx), std::abs(dy));
    for (int32_t k = 0; k < length; ++k, ++step) {
      // Rounded to the nearest pixel along the longer axis.
      const int32_t x = from.x + (2 * dx * k + (dx < 0 ? -length : length)) / (2 * length);
      // The added half takes the sign of the slope because division truncates toward zero. For dy
      // 3, length 8 and k 2 it is (12 + 8) / 16 = 1; for dy -3 it is (-12 - 8) / 16 = -1, so both
      // directions round alike.
      const int32_t y = from.y + (2 * dy * k + (dy < 0 ? -length : length)) / (2 * length);
      // Walks the runs until the phase falls inside one. For {9, 6, 3, 6} step 40 has phase 16;
      // taking off 9 and then 6 leaves 1 in run 2, which is even and so a dash.
      int32_t phase = step % period, run = 0;
      while (phase >= dashes[size_t(run)]) phase -= dashes[size_t(run++)];
      RegionAddRows(run % 2 == 0 ? &on : &off, x, y, x + 1, y + 1);
    }
  }
  // The pixels were added in the order of the path, so the lists have to be put into proper region
  // form before they can be combined.
  RegionNormalizeRows(&on);
  RegionNormalizeRows(&off);
  stroke.dashes = std::move(on);
  // Where a path meets itself a pixel may be both dash and gap. The dash wins, and PaintStroke
  // then touches each pixel once.
  stroke.gaps = RegionCombine(off, stroke.dashes, RegionOp::kDifference);
  return stroke;
}

// Gaps take the context's background colour through the same mix mode as the dashes. A transparent
// background leaves them unpainted, and a solid pen has none.
void PaintStroke(Dc& dc, const GdiObject& pen, const Stroke& stroke) {
  PaintShape(dc, stroke.dashes, dc.state.rop2, Ink{RgbOfColorRef(pen.color), {}});
  if (dc.state.bkMode == OPAQUE) PaintShape(dc, stroke.gaps, dc.state.rop2, Ink{RgbOfColorRef(dc.state.back), {}});
}

// A closed shape: the pen's frame inside its bounds, the brush inside that.
// Each pixel is combined once, so an XOR shape drawn twice leaves nothing.
// A rectangle's corners let a styled pen draw its frame as four lines.
void DrawClosedShape(Dc& dc, const std::vector<RegionSpan>& filled, const Rect* box = nullptr) {
  const GdiObject& pen = PenOf(dc);
  const bool framed = !pen.hollow && pen.penStyle != PS_NULL;
  const int16_t width = int16_t(std::max(1, pen.penWidth));
  Stroke frame;
  // The four-line frame is used only for a box with an area and a pen that has dashes. Other
  // framed shapes get a solid frame cut from their own spans.
  if (framed && box != nullptr && !DashesOf(pen).empty() && box->left < box->right &&
      box->top < box->bottom) {
    // Right and bottom are exclusive, while a line runs through its pixels: a box from 0 to 10 has
    // its far lines on column and row 9.
    const int32_t right = box->right - 1, bottom = box->bottom - 1;
    // Five points close the path. Each segment leaves out its end, which the next one begins with,
    // so no corner is drawn twice.
    frame = StrokeOf(pen, {{box->left, box->top}, {right, box->top}, {right, bottom}, {box->left, bottom},
                           {box->left, box->top}});
  } else if (framed) {
    // The frame is taken from inside the filled spans, so a wide pen thickens inward and the shape
    // keeps its bounds.
    frame.dashes = OutlineFrame(filled, Point{width, width});
  }
  // A hollow brush gives no ink, so only the frame is drawn.
  if (const std::optional<Ink> brush = BrushInk(dc, dc.state.brush)) {
    // The brush stays off both dashes and gaps, so no pixel gets two inks. Without a frame both
    // are empty and the whole shape is filled.
    const std::vector<RegionSpan> inside =
        RegionCombine(RegionCombine(filled, frame.dashes, RegionOp::kDifference), frame.gaps, RegionOp::kDifference);
    PaintShape(dc, inside, dc.state.rop2, *brush);
  }
  if (framed) PaintStroke(dc, pen, frame);
}

// A count of 0 or more copies exactly that many bytes, NULs included, so the caller's buffer must
// hold them. Null text gives an empty string.
std::string GdiTextOf(const char* text, int32_t count) {
  if (text == nullptr) return {};
  return count < 0 ? std::string(text) : std::string(text, size_t(count));
}

// The private port current with the context's font and text colours, for
// measuring and drawing text; the caller's current port comes back after.
class TextScope {
 public:
  // Needs dc.port, so a successful Prepare or PrepareToMeasure has to come first. Font and colours
  // are written into the private port afresh, as the state may have changed since the last text
  // call.
  explicit TextScope(Dc& dc) : previous_(TbPortCurrentGet()), port_(dc.port) {
    const GdiObject& font = GdiFontOf(dc);
    port_->textFont = font.fontNumber;
    port_->textSize = font.fontSize;
    port_->textStyle = font.fontStyle;
    port_->textMode = dc.state.bkMode == OPAQUE ? kTbModeSrcCopy : kTbModeSrcOr;
    port_->foreColor = TbColorOf(dc.state.text);
    port_->backColor = TbColorOf(dc.state.back);
    // The port must be current and its font fields set before the font information is asked for,
    // because that call takes no port.
    TbPortCurrentSet(port_);
    TbFontInfoGet(&info_);
  }
  // Gives the caller's port back on every way out of the function that holds the scope.
  ~TextScope() { TbPortCurrentSet(previous_); }
  // A copy would restore the previous port a second time, possibly after something else had become
  // current.
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;

  int32_t Width(const std::string& text) const {
    return TbTextBytesWidth(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  }
  // The cell height, without the font's leading; DrawText advances by this much from line to line.
  int32_t Height() const { return info_.ascent + info_.descent; }
  const TbFontInfo& Info() const { return info_; }
  void Draw(int32_t x, int32_t top, const std::string& text) const {
    // Text is drawn from its baseline, while callers give the top of the cell. With an ascent of
    // 10, text with its top at 20 has its baseline at 30.
    TbPenMoveTo(int16_t(x), int16_t(top + info_.ascent));
    TbTextDrawBytes(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  }

 private:
  TbPort* previous_;
  TbPort* port_;
  TbFontInfo info_{};
};

// DrawText's prefix character: "&x" gives "x", "&&" gives "&".
std::string DropPrefixes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Stepping past the mark makes the next character ordinary, even when it is another mark:
    // "&File" gives "File" and "a&&b" gives "a&b". A mark at the very end has nothing to introduce
    // and is dropped.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

// The line cut where it and "..." fit the width.
std::string WithEllipsis(const TextScope& text, std::string line, int32_t width) {
  // A line that fits is returned as it is. Otherwise bytes come off the end until it fits with the
  // dots, and if even the dots are too wide they are returned alone.
  if (text.Width(line) <= width) return line;
  while (!line.empty() && text.Width(line + "...") > width) line.pop_back();
  return line + "...";
}

std::vector<std::string> BreakLines(const TextScope& text, const std::string& all, UINT format, int32_t width) {
  std::vector<std::string> lines;
  // The result is one line whatever the text holds: line feeds turn into spaces and carriage
  // returns vanish. DT_WORDBREAK has no effect together with this flag.
  if (format & DT_SINGLELINE) {
    std::string line = all;
    std::replace(line.begin(), line.end(), '\n', ' ');
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return {line};
  }
  size_t start = 0;
  // The comparison includes the end of the text, so empty text gives one empty line and "a\n"
  // gives two, "a" and "".
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string paragraph = all.substr(start, end - start);
    // Lets "\r\n" break a line just as "\n" does.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    if (!(format & DT_WORDBREAK)) {
      lines.push_back(paragraph);
    } else {
      std::string line;
      size_t i = 0;
      while (i < paragraph.size()) {
        size_t wordEnd = paragraph.find(' ', i);
        if (wordEnd == std::string::npos) wordEnd = paragraph.size();
        const std::string word = paragraph.substr(i, wordEnd - i);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A line is closed only when it already has something on it, so a word wider than the
        // width gets a line to itself and is not split. The space at the break is dropped.
        if (!line.empty() && text.Width(candidate) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        // Steps over one space only. In "a  b" the second space yields an empty word that adds a
        // space again, so the gap inside a line survives.
        i = wordEnd + 1;
      }
      // Runs for an empty paragraph too, which keeps blank lines in the text.
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// Works on whole pixels, one channel beside the other, and makes each result opaque. SRCCOPY and
// any code without a case copy the source. SRCAND leaves the destination where the source is white
// and gives black where it is black.
uint32_t Rop(uint32_t rop, uint32_t destination, uint32_t source, uint32_t brush) {
  switch (rop) {
    case SRCPAINT: return kOpaque | ((destination | source) & kColorBits);
    case SRCAND: return kOpaque | (destination & source & kColorBits);
    case SRCINVERT: return kOpaque | ((destination ^ source) & kColorBits);
    case NOTSRCCOPY: return kOpaque | (~source & kColorBits);
    case DSTINVERT: return kOpaque | (~destination & kColorBits);
    case PATCOPY: return kOpaque | brush;
    case PATINVERT: return kOpaque | ((destination ^ brush) & kColorBits);
    case BLACKNESS: return kOpaque;
    case WHITENESS: return kOpaque | kColorBits;
    default: return kOpaque | (source & kColorBits);
  }
}

// Unknown codes answer true, matching the default of Rop. For the five listed here a blit reads no
// source, so StretchBlt does not even look up the source handle.
bool UsesSource(uint32_t rop) {
  return rop != DSTINVERT && rop != PATCOPY && rop != PATINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// Region spans of an area of the window layer, in the same pixels.
std::vector<RegionSpan> AreaSpans(const cairo_region_t* area) {
  // Cairo gives the area as separate rectangles; uniting them one by one yields spans in the form
  // the region code works with.
  std::vector<RegionSpan> spans;
  for (int i = 0; i < cairo_region_num_rectangles(area); ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(area, i, &box);
    spans = RegionCombine(spans, OutlineRect(RectOf(box.x, box.y, box.x + box.width, box.y + box.height)),
                          RegionOp::kUnion);
  }
  return spans;
}

// Combines the rectangle with the surface, the brush's pixels given by
// position.
// With a key, copied pixels of the key's colour leave the target as it was.
void PaintBlock(Dc& dc, const Rect& target, uint32_t rop, const Ink& brush, const std::vector<uint32_t>& copied,
                int32_t copiedWidth, std::optional<uint32_t> key = std::nullopt) {
  // Only the clipped part is walked, while copied holds the entire unclipped target, row after
  // row.
  const std::vector<RegionSpan> spans = SpansOnSurface(*dc.port, OutlineRect(target));
  // The surface position of the target's first pixel before clipping. If that is column 50 and the
  // clip begins at 60, the first pixel drawn reads column 10 of copied, so clipping does not shift
  // the picture.
  const int32_t left = target.left - dc.port->portRect.left, top = target.top - dc.port->portRect.top;
  SurfacePixels pixels(dc.port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t row = span.top; row < span.bottom; ++row) {
      uint32_t* line = pixels.Row(row);
      for (int32_t column = span.x0; column < span.x1; ++column) {
        const uint32_t from =
            copied.empty() ? 0 : copied[size_t(row - top) * size_t(copiedWidth) + size_t(column - left)];
        // Compared without the opaque bits, in the surface's colour order, and before the raster
        // operation, so a skipped pixel is not written at all.
        if (key && (from & kColorBits) == *key) continue;
        line[column] = Rop(rop, line[column], from, brush.At(column, row));
      }
    }
  }
}

// A context with nothing to draw on still measures, on a scratch surface.
bool PrepareToMeasure(Dc& dc) {
  if (Prepare(dc)) return true;
  // One surface shared by all contexts that need it and kept for the life of the program.
  // Measuring draws nothing, so sharing does no harm.
  static DrawSurface* const scratch = DrawSurfaceNew(1, 1);
  if (dc.port == nullptr) dc.port = TbPortNewOnSurface(scratch);
  if (dc.port == nullptr) return false;
  // Stays in the port after measuring; the next successful Prepare puts the real surface back.
  dc.port->surface = scratch;
  return true;
}

// A rectangle is held as a single span, so the number of spans tells a plain region from a complex
// one.
int32_t RegionKind(const std::vector<RegionSpan>& spans) {
  if (spans.empty()) return NULLREGION;
  return spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A handle of 0 or of a deleted object is ignored, so window contexts, whose bitmap is 0, need no
// test at the call sites.
void Unselect(uint32_t handle) {
  if (GdiObject* bitmap = FindKind(handle, Kind::kBitmap)) --bitmap->selections;
}

// The caller must hold gGdiMutex. Context handles count upward, so a deleted one is not handed out
// again.
HDC AddDc(Dc dc) {
  const HDC handle = gNextDc++;
  gDcs[handle] = std::move(dc);
  return handle;
}

}  // namespace

// Multiplying by 257 repeats the byte, which spreads 8 bits over all 16: 0xFF becomes 0xFFFF and
// 0x80 becomes 0x8080.
TbRGBColor TbColorOf(COLORREF color) {
  return {uint16_t(GetRValue(color) * 257), uint16_t(GetGValue(color) * 257), uint16_t(GetBValue(color) * 257)};
}

// Each call makes a new context with default state; nothing carries over from an earlier context
// of the same window. A window can have several at once.
HDC GetDC(HWND window) {
  if (!IsWindow(window)) return 0;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc dc;
  dc.window = window;
  return AddDc(std::move(dc));
}

// Answers the same for any context, even an unknown one: 96 for both resolution indices and 0 for
// the rest.
int32_t GetDeviceCaps(HDC, int32_t index) {
  constexpr int32_t kPixelsPerInch = 96;
  return index == LOGPIXELSX || index == LOGPIXELSY ? kPixelsPerInch : 0;
}

// The inner block ends the lock before DeleteDC and the window layer are called, so this function
// does not hold it while the surface change is reported.
int32_t ReleaseDC(HWND window, HDC handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
    const Dc* dc = FindDc(handle);
    // Memory contexts and those bound to a port are refused and stay alive; DeleteDC is the call
    // for them.
    if (dc == nullptr || dc->memory || dc->boundPort != nullptr) return 0;
  }
  DeleteDC(handle);
  // What was drawn outside WM_PAINT reaches the desktop now.
  WinSurfaceChanged(window, nullptr);
  return 1;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc dc;
  dc.memory = true;
  // The selection count is not raised for this bitmap. DeleteObject answers for stock objects
  // before it looks at the count.
  dc.state.bitmap = kStockBase + kStockDefaultBitmap;
  return AddDc(std::move(dc));
}

bool DeleteDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // Both the current state and every saved level hold a counted selection. Leaving one out would
  // keep its bitmap from ever being deleted.
  Unselect(dc->state.bitmap);
  for (const DcState& saved : dc->saved) Unselect(saved.bitmap);
  if (dc->port != nullptr) {
    // The surface belongs to the window, the bitmap or the bound port, so it is taken off the
    // private port before that is disposed of.
    dc->port->surface = nullptr;
    TbPortDispose(dc->port);
  }
  gDcs.erase(handle);
  return true;
}

int32_t SaveDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return 0;
  dc->saved.push_back(dc->state);
  // The saved copy counts as a selection of its own, so the bitmap cannot be deleted while a level
  // could still bring it back.
  if (GdiObject* bitmap = FindKind(dc->state.bitmap, Kind::kBitmap)) ++bitmap->selections;
  return int32_t(dc->saved.size());
}

bool RestoreDC(HDC handle, int32_t level) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  const int32_t count = int32_t(dc->saved.size());
  // With three saves, -1 means level 3, -2 level 2, and 1 the oldest. Level 0 gives 0 and is
  // refused below.
  const int32_t target = level < 0 ? count + level + 1 : level;
  if (target < 1 || target > count) return false;
  // The selection count moves with the states: the current one is given up here, and the restored
  // one takes over the count its saved copy already had, so nothing is added for it.
  Unselect(dc->state.bitmap);
  dc->state = dc->saved[size_t(target - 1)];
  // Levels above the target are discarded, so their bitmaps are released. With three saves and
  // target 2, entry 2 is released, entry 1 becomes the state and one level remains.
  for (int32_t i = target; i < count; ++i) Unselect(dc->saved[size_t(i)].bitmap);
  dc->saved.resize(size_t(target - 1));
  return true;
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject pen;
  pen.kind = Kind::kPen;
  pen.penStyle = style;
  // A width of 0 or less becomes one pixel, which is also the only width that can carry dashes.
  pen.penWidth = std::max(1, width);
  pen.color = color & kColorBits;
  // Marks the null style as hollow, so line drawing can test this one flag for stock and created
  // pens alike.
  pen.hollow = style == PS_NULL;
  return Add(std::move(pen));
}

HPEN ExtCreatePen(int32_t style, int32_t width, const LOGBRUSH* brush, int32_t styleCount, const uint32_t* /*styles*/) {
  // Only solid brushes without a list of custom dashes are supported; other requests get 0.
  if (brush == nullptr || brush->lbStyle != BS_SOLID || styleCount != 0) return 0;
  // The low byte is the dash style that CreatePen knows; the higher bits hold the pen's type and
  // end caps.
  const HPEN pen = CreatePen(style & 0xFF, width, brush->lbColor);
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  // Set after creation because CreatePen has no such parameter. Both the geometric type and the
  // flat cap are required, and PenPath uses the flag only for widths above 1.
  if (GdiObject* made = FindKind(pen, Kind::kPen))
    made->flatEnds = (style & PS_GEOMETRIC) != 0 && (style & PS_ENDCAP_FLAT) != 0;
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject brush;
  brush.kind = Kind::kBrush;
  brush.color = color & kColorBits;
  return Add(std::move(brush));
}

HFONT CreateFont(int32_t height, int32_t /*width*/, int32_t /*escapement*/, int32_t /*orientation*/,
                 int32_t weight, uint32_t italic, uint32_t underline, uint32_t /*strikeOut*/, uint32_t /*charSet*/,
                 uint32_t /*outPrecision*/, uint32_t /*clipPrecision*/, uint32_t /*quality*/,
                 uint32_t /*pitchAndFamily*/, const char* face) {
  uint8_t name[LF_FACESIZE + 1] = {};
  // Keeps at most 31 characters of the name, the longest that a LOGFONT can hold with its NUL.
  const size_t length = face == nullptr ? 0 : std::min<size_t>(std::strlen(face), LF_FACESIZE - 1);
  name[0] = uint8_t(length);
  if (length > 0) std::memcpy(name + 1, face, length);
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  // Starting from the system font means that a missing face keeps its font number and a height of
  // 0 keeps its size of 13. The stock mark and the bold style must be cleared, or the font could
  // not be deleted and would come out bold.
  GdiObject font = MakeStock(SYSTEM_FONT);
  font.stock = false;
  font.fontStyle = 0;
  if (length > 0) TbFontNumberGet(name, &font.fontNumber);
  // Negative heights are the character height, positive ones the cell
  // height; both are the pixel size here. 0 is the default size.
  if (height != 0) font.fontSize = int16_t(std::min(std::abs(height), int32_t(INT16_MAX)));
  // Weights are reduced to two: 600 and above are bold and the rest normal, which is also all that
  // GetTextMetrics can report later.
  if (weight >= 600) font.fontStyle |= kTbStyleBold;
  if (italic != 0) font.fontStyle |= kTbStyleItalic;
  if (underline != 0) font.fontStyle |= kTbStyleUnderline;
  return Add(std::move(font));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return 0;
  // One byte longer than the field and zeroed, so a name that fills all 32 bytes still ends in a
  // NUL.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  return CreateFont(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                    font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                    font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, face);
}

// The context is ignored: the bitmap has 32 bits per pixel whatever it is made for. A surface that
// cannot be made gives 0 and nothing enters the table.
HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int32_t width, int32_t height) {
  DrawSurface* surface = DrawSurfaceNew(width, height);
  if (surface == nullptr) return 0;
  DrawSurfaceFill(surface, kOpaque);
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject bitmap;
  bitmap.kind = Kind::kBitmap;
  bitmap.surface = surface;
  return Add(std::move(bitmap));
}

HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel, const void* bits) {
  // Only one plane of 1 or 32 bits per pixel is taken, so the conversion below needs just two
  // cases.
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return 0;
  DrawSurface* surface = DrawSurfaceNew(width, height);
  if (surface == nullptr) return 0;
  // With null bits the bitmap stays opaque black.
  DrawSurfaceFill(surface, kOpaque);
  if (bits != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(bits);
    // Rows of 1-bit images are padded to 16 bits: width 17 gives (17 + 15) / 16 * 2 = 4 bytes. The
    // caller's data must hold this many bytes for each row.
    const size_t stride = bitsPerPixel == 1 ? size_t((width + 15) / 16 * 2) : size_t(width) * 4;
    SurfacePixels pixels(surface);
    for (int32_t y = 0; y < height; ++y) {
      uint32_t* row = pixels.Row(y);
      const uint8_t* from = bytes + size_t(y) * stride;
      for (int32_t x = 0; x < width; ++x) {
        if (bitsPerPixel == 1) {
          // The leftmost pixel is the highest bit of its byte: x 10 reads byte 1 shifted right by
          // 5. A set bit is white and a clear one black.
          row[x] = (from[x / 8] >> (7 - x % 8)) & 1 ? kOpaque | kColorBits : kOpaque;
        } else {
          const uint8_t* pixel = from + size_t(x) * 4;
          // The bytes are blue, green, red and a spare one that is ignored, so each pixel becomes
          // opaque.
          row[x] = kOpaque | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
        }
      }
    }
  }
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject bitmap;
  bitmap.kind = Kind::kBitmap;
  bitmap.surface = surface;
  bitmap.bitsPerPixel = int32_t(bitsPerPixel);
  return Add(std::move(bitmap));
}

// Answers for bitmaps with a surface only. A buffer smaller than the record gets nothing and the
// result is 0; otherwise the result is the number of bytes written.
int32_t GetObject(HGDIOBJ handle, int32_t size, void* out) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* bitmap = FindKind(handle, Kind::kBitmap);
  if (bitmap == nullptr || bitmap->surface == nullptr || out == nullptr || size < int32_t(sizeof(BITMAP))) return 0;
  BITMAP record{};
  record.bmWidth = DrawSurfaceWidth(bitmap->surface);
  record.bmHeight = DrawSurfaceHeight(bitmap->surface);
  record.bmPlanes = 1;
  record.bmBitsPixel = uint16_t(bitmap->bitsPerPixel);
  // The same row sizes that CreateBitmap expects, so a caller can size its buffer from them.
  record.bmWidthBytes = bitmap->bitsPerPixel == 1 ? (record.bmWidth + 15) / 16 * 2 : record.bmWidth * 4;
  std::memcpy(out, &record, sizeof record);
  return int32_t(sizeof record);
}

HBRUSH CreatePatternBrush(HBITMAP handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* bitmap = FindKind(handle, Kind::kBitmap);
  if (bitmap == nullptr || bitmap->surface == nullptr) return 0;
  GdiObject brush;
  brush.kind = Kind::kBrush;
  // For a 1-bit bitmap the colours are placeholders that BrushInk exchanges for the context's text
  // and background colours.
  brush.monoPattern = bitmap->bitsPerPixel == 1;
  const int32_t width = DrawSurfaceWidth(bitmap->surface), height = DrawSurfaceHeight(bitmap->surface);
  // The colours are copied, so the bitmap may be deleted while the brush lives on. A smaller
  // bitmap repeats, so that in one 4 wide column 6 reads column 2; of a larger one only the
  // top-left 8 x 8 pixels count.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      brush.pattern.push_back(DrawSurfacePixel(bitmap->surface, x % width, y % height) & kColorBits);
  return Add(std::move(brush));
}

HGDIOBJ GetStockObject(int32_t index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return 0;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const HGDIOBJ handle = kStockBase + uint32_t(index);
  // The lookup refuses the indices 9 and 15, so they give 0 although they lie in the range.
  return FindGdiObject(handle) != nullptr ? handle : 0;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  GdiObject* found = FindGdiObject(object);
  // System colour brushes below 0x100 are not in the table, so they cannot be selected; FillRect
  // and its like take them directly.
  if (dc == nullptr || found == nullptr) return 0;
  HGDIOBJ previous = 0;
  switch (found->kind) {
    case Kind::kPen: previous = dc->state.pen; dc->state.pen = object; break;
    case Kind::kBrush: previous = dc->state.brush; dc->state.brush = object; break;
    case Kind::kFont: previous = dc->state.font; dc->state.font = object; break;
    // The region's spans are copied into the clip and no handle is remembered, so the result is
    // the region's kind and not a previous object.
    case Kind::kRegion: return HGDIOBJ(SelectClipRgn(handle, object));
    case Kind::kBitmap:
      // A window's context draws on the window's surface, so a bitmap is refused there.
      if (!dc->memory) return 0;
      previous = dc->state.bitmap;
      // The old bitmap is released before the new one is counted, so selecting the same bitmap
      // again leaves its count as it was.
      Unselect(previous);
      ++found->selections;
      dc->state.bitmap = object;
      break;
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const Dc* dc = FindDc(handle);
  // Only the bitmap of a memory context can be asked for; other types give 0.
  if (dc == nullptr || type != OBJ_BITMAP || !dc->memory) return 0;
  return dc->state.bitmap;
}

bool DeleteObject(HGDIOBJ handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject* object = FindGdiObject(handle);
  if (object == nullptr) return false;
  if (object->stock) return true;
  if (object->kind == Kind::kBitmap) {
    // A selected bitmap's surface is still being drawn on, by a current state or by one that
    // RestoreDC could bring back.
    if (object->selections > 0) return false;
    DrawSurfaceFree(object->surface);
  }
  // Contexts that still have the pen, brush or font selected are not visited. Their handle now
  // finds nothing, and PenOf, GdiFontOf and BrushInk deal with that at the next draw.
  gObjects.erase(handle);
  --gLiveObjects;
  return true;
}

uint32_t GdiObjectCount() {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  return gLiveObjects;
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject region;
  region.kind = Kind::kRegion;
  region.spans = OutlineRect(RectOf(left, top, right, bottom));
  return Add(std::move(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect == nullptr ? 0 : CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject region;
  region.kind = Kind::kRegion;
  region.spans = OutlineOval(RectOf(left, top, right, bottom));
  return Add(std::move(region));
}

int32_t CombineRgn(HRGN destination, HRGN a, HRGN b, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject* out = FindKind(destination, Kind::kRegion);
  const GdiObject* first = FindKind(a, Kind::kRegion);
  // RGN_COPY does not use the second region, so b may be 0; pointing it at the first lets one
  // check cover all modes.
  const GdiObject* second = mode == RGN_COPY ? first : FindKind(b, Kind::kRegion);
  if (out == nullptr || first == nullptr || second == nullptr) return RGN_ERROR;
  // The destination may also be a source, since each result is computed in full before it is
  // assigned. An unknown mode leaves the destination as it was.
  switch (mode) {
    case RGN_AND: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kIntersect); break;
    case RGN_OR: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kUnion); break;
    case RGN_XOR: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kXor); break;
    case RGN_DIFF: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kDifference); break;
    case RGN_COPY: out->spans = first->spans; break;
    default: return RGN_ERROR;
  }
  return RegionKind(out->spans);
}

bool SetRectRgn(HRGN handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  // Contexts that selected this region as their clip keep the old shape, because they hold a copy.
  region->spans = OutlineRect(RectOf(left, top, right, bottom));
  return true;
}

bool OffsetRgn(HRGN handle, int32_t dx, int32_t dy) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  RegionShift(&region->spans, dx, dy);
  return true;
}

bool PtInRegion(HRGN handle, int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  // Right and bottom are exclusive: a region from 0 to 10 contains 9 but not 10.
  return std::any_of(region->spans.begin(), region->spans.end(), [&](const RegionSpan& span) {
    return y >= span.top && y < span.bottom && x >= span.x0 && x < span.x1;
  });
}

int32_t GetRgnBox(HRGN handle, RECT* box) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr || box == nullptr) return RGN_ERROR;
  *box = RECT{0, 0, 0, 0};
  // An empty region leaves the box all zero and reports NULLREGION.
  if (!region->spans.empty()) {
    *box = RECT{INT32_MAX, region->spans.front().top, INT32_MIN, region->spans.back().bottom};
    // Spans run from top to bottom, so the first and last give the vertical extent; the horizontal
    // one can come from any of them.
    for (const RegionSpan& span : region->spans) {
      box->left = std::min(box->left, span.x0);
      box->right = std::max(box->right, span.x1);
    }
  }
  return RegionKind(region->spans);
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  // Cannot be mistaken for an old colour, as stored colours are masked to 24 bits.
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->state.text, color & kColorBits);
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->state.back, color & kColorBits);
}

int32_t SetBkMode(HDC handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  // 0 is neither of the two modes, so it can stand for failure.
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(dc->state.bkMode, mode);
}

int32_t SetROP2(HDC handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(dc->state.rop2, mode);
}

int32_t SelectClipRgn(HDC handle, HRGN region) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  // Taking the clip away reports a simple region; the window's or port's own clip still applies in
  // Prepare.
  if (region == 0) {
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  const GdiObject* found = FindKind(region, Kind::kRegion);
  if (found == nullptr) return RGN_ERROR;
  // A copy, so the caller may delete or change the region straight away. Prepare notices the new
  // spans by comparing them.
  dc->state.clip = found->spans;
  return RegionKind(found->spans);
}

int32_t IntersectClipRect(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  // Logical to device coordinates: the context's own origins only, as in
  // the clip regions it keeps.
  const int32_t dx = dc->state.viewportOrg.x - dc->state.windowOrg.x;
  const int32_t dy = dc->state.viewportOrg.y - dc->state.windowOrg.y;
  std::vector<RegionSpan> rect = OutlineRect(RectOf(left + dx, top + dy, right + dx, bottom + dy));
  // Without a clip so far the rectangle becomes the clip; otherwise the clip can only shrink, and
  // SelectClipRgn is the way to widen it again.
  dc->state.clip = dc->state.clip ? RegionCombine(*dc->state.clip, rect, RegionOp::kIntersect) : rect;
  return RegionKind(*dc->state.clip);
}

int32_t GetClipRgn(HDC handle, HRGN region) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  GdiObject* out = FindKind(region, Kind::kRegion);
  if (dc == nullptr || out == nullptr) return -1;
  // 0 means that the context has no clip, and the region is left untouched; -1 is a wrong handle
  // and 1 a copied clip.
  if (!dc->state.clip) return 0;
  out->spans = *dc->state.clip;
  return 1;
}

bool SetViewportOrgEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  // Nothing is recomputed here; the next Prepare works out the new offset. The clip is kept in
  // device coordinates and does not move with the origin.
  return ExchangeStatePoint(handle, &DcState::viewportOrg, POINT{x, y}, previous);
}

bool SetWindowOrgEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  return ExchangeStatePoint(handle, &DcState::windowOrg, POINT{x, y}, previous);
}

bool MoveToEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  return ExchangeStatePoint(handle, &DcState::penPosition, POINT{x, y}, previous);
}

bool LineTo(HDC handle, int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // The position moves even when the pen is hollow or there is nothing to draw on, so the next
  // line still starts in the right place.
  const POINT from = std::exchange(dc->state.penPosition, POINT{x, y});
  const GdiObject& pen = PenOf(*dc);
  if (pen.hollow || !Prepare(*dc)) return true;
  // A thin solid line through a rectangular clip (grids, rulers, frames)
  // goes straight to its pixels: the same pixels, without region work.
  RegionSpan clip;
  // Dashes and wide pens need StrokeOf, and a clip of several spans needs region work, so each of
  // these rules the short way out.
  if (pen.penWidth <= 1 && DashesOf(pen).empty() && RectangularClipOnSurface(*dc->port, &clip)) {
    const Point start{int16_t(from.y), int16_t(from.x)}, end{int16_t(y), int16_t(x)};
    // A line of no length keeps its single pixel, the same as PenPath does.
    const bool leaveOutEnd = from.x != x || from.y != y;
    // The pixels come back in surface coordinates and already clipped, so they skip PaintShape.
    PaintOnSurface(*dc, ThinLineOnSurface(*dc->port, clip, start, end, leaveOutEnd), dc->state.rop2,
                   Ink{RgbOfColorRef(pen.color), {}});
    return true;
  }
  PaintStroke(*dc, pen, StrokeOf(pen, {from, POINT{x, y}}));
  return true;
}

bool Polyline(HDC handle, const POINT* points, int32_t count) {
  if (points == nullptr || count < 2) return false;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  const GdiObject& pen = PenOf(*dc);
  if (pen.hollow || !Prepare(*dc)) return true;
  // All segments go into one stroke, so pixels they share are combined once and dashes run on. The
  // context's pen position is neither read nor moved.
  PaintStroke(*dc, pen, StrokeOf(pen, std::vector<POINT>(points, points + count)));
  return true;
}

bool Rectangle(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  const Rect box = RectOf(left, top, right, bottom);
  // The box is passed along so that a dashed pen can draw the frame as lines; ellipses and rounded
  // rectangles pass none and get a solid frame.
  if (Prepare(*dc)) DrawClosedShape(*dc, OutlineRect(box), &box);
  return true;
}

bool Ellipse(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc)) DrawClosedShape(*dc, OutlineOval(RectOf(left, top, right, bottom)));
  return true;
}

bool RoundRect(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
               int32_t height) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc))
    DrawClosedShape(*dc, OutlineRoundRect(RectOf(left, top, right, bottom), int16_t(width), int16_t(height)));
  return true;
}

bool Polygon(HDC handle, const POINT* points, int32_t count) {
  if (points == nullptr || count < 2) return false;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (!Prepare(*dc)) return true;
  std::vector<Point> corners;
  // Swaps to Point's order, vertical coordinate first.
  for (int32_t i = 0; i < count; ++i) corners.push_back(Point{int16_t(points[i].y), int16_t(points[i].x)});
  const std::vector<RegionSpan> inside = OutlinePolygon(corners.data(), count);
  const GdiObject& pen = PenOf(*dc);
  Stroke frame;
  // The first point is added again to close the outline. The pen is centred on the edges here, so
  // a wide pen reaches outside the polygon, unlike the inner frame of DrawClosedShape. Testing
  // hollow is enough, because CreatePen sets it for PS_NULL.
  if (!pen.hollow) {
    std::vector<POINT> path(points, points + count);
    path.push_back(points[0]);
    frame = StrokeOf(pen, path);
  }
  if (const std::optional<Ink> brush = BrushInk(*dc, dc->state.brush)) {
    // Takes the outline's pixels out of the fill, so an XOR polygon drawn twice leaves nothing.
    const std::vector<RegionSpan> fill =
        RegionCombine(RegionCombine(inside, frame.dashes, RegionOp::kDifference), frame.gaps, RegionOp::kDifference);
    PaintShape(*dc, fill, dc->state.rop2, *brush);
  }
  if (!pen.hollow) PaintStroke(*dc, pen, frame);
  return true;
}

int32_t FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return 0;
  const std::optional<Ink> ink = BrushInk(*dc, brush);
  // A hollow or unknown brush is a failure, while a context with nothing to draw on still reports
  // success.
  if (!ink) return 0;
  if (Prepare(*dc))
    PaintShape(*dc, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)), R2_COPYPEN, *ink);
  return 1;
}

int32_t FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return 0;
  const std::optional<Ink> ink = BrushInk(*dc, brush);
  if (!ink) return 0;
  if (Prepare(*dc)) {
    const std::vector<RegionSpan> filled = OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom));
    // The frame is one pixel thick and lies inside the rectangle, whatever pen is selected.
    PaintShape(*dc, OutlineFrame(filled, Point{1, 1}), R2_COPYPEN, *ink);
  }
  return 1;
}

// Negative amounts shrink. The rectangle 10, 10, 20, 20 inflated by 2 and 1 becomes 8, 9, 22, 21,
// so it grows by twice the amount each way.
bool InflateRect(RECT* rect, int32_t dx, int32_t dy) {
  if (rect == nullptr) return false;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return true;
}

bool InvertRect(HDC handle, const RECT* rect) {
  if (rect == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc))
    PaintShape(*dc, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)), R2_NOT, Ink{});
  return true;
}

namespace {

// kFill and kFrame use the given brush and ignore the mix mode, kPaint uses the context's brush
// through the mix mode, and kInvert needs no brush.
enum class RegionDraw { kFill, kFrame, kInvert, kPaint };

// False when either handle is wrong, the brush is hollow or there is
// nothing to draw on.
bool DrawRegion(HDC handle, HRGN region, RegionDraw how, HBRUSH brush = 0, Point frame = Point{0, 0}) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  const GdiObject* found = FindKind(region, Kind::kRegion);
  if (dc == nullptr || found == nullptr || !Prepare(*dc)) return false;
  // The spans are placed like any logical shape here, so the context's origins move them; a region
  // selected as a clip is not moved by them.
  const std::vector<RegionSpan>& spans = found->spans;
  if (how == RegionDraw::kInvert) {
    PaintShape(*dc, spans, R2_NOT, Ink{});
    return true;
  }
  // A hollow selected brush draws nothing here and still counts as success, unlike a hollow brush
  // passed in for filling or framing.
  if (how == RegionDraw::kPaint) {
    if (const std::optional<Ink> ink = BrushInk(*dc, dc->state.brush)) PaintShape(*dc, spans, dc->state.rop2, *ink);
    return true;
  }
  const std::optional<Ink> ink = BrushInk(*dc, brush);
  if (!ink) return false;
  PaintShape(*dc, how == RegionDraw::kFrame ? OutlineFrame(spans, frame) : spans, R2_COPYPEN, *ink);
  return true;
}

}  // namespace

bool FillRgn(HDC dc, HRGN region, HBRUSH brush) { return DrawRegion(dc, region, RegionDraw::kFill, brush); }

bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  // Point takes the vertical size first, hence height before width.
  return DrawRegion(dc, region, RegionDraw::kFrame, brush, Point{int16_t(height), int16_t(width)});
}

bool InvertRgn(HDC dc, HRGN region) { return DrawRegion(dc, region, RegionDraw::kInvert); }

bool PaintRgn(HDC dc, HRGN region) { return DrawRegion(dc, region, RegionDraw::kPaint); }

bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop) {
  // Equal extents let a plain SRCCOPY take the row-wise path of StretchBlt.
  return StretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

namespace {

// The source pixels for a block of width x height, scaled from the source
// rectangle (negative extents mirror, as in GDI); read before anything is
// drawn, so that a copy within one surface reads what was there before.
enum class SourceRead { kFailed, kNothing, kRead };  // kNothing: a source with nothing to draw on

SourceRead ReadSource(HDC sourceHandle, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                int32_t sourceWidth, int32_t sourceHeight, std::vector<uint32_t>* copied) {
  Dc* source = FindDc(sourceHandle);
  // The source extents must not be 0; the callers have already ruled out a target width or height
  // of 0, by which the scaling below divides.
  if (source == nullptr || sourceWidth == 0 || sourceHeight == 0) return SourceRead::kFailed;
  if (!Prepare(*source)) return SourceRead::kNothing;
  // Filled with opaque white first, so target pixels whose source lies off the surface stay white.
  copied->assign(size_t(std::abs(width)) * size_t(std::abs(height)), kOpaque | kColorBits);
  const POINT offset = GdiOffsetOf(*source);
  // Read straight from the surface: the source context's clip does not hide anything.
  SurfacePixels pixels(source->port->surface);
  for (int32_t row = 0; row < std::abs(height); ++row) {
    for (int32_t column = 0; column < std::abs(width); ++column) {
      // Mirrors only when the two signs differ, since two negative extents cancel out. With width
      // 4 and source width -4, column 0 takes u 3.
      const int32_t u = (width < 0) != (sourceWidth < 0) ? std::abs(width) - 1 - column : column;
      const int32_t v = (height < 0) != (sourceHeight < 0) ? std::abs(height) - 1 - row : row;
      // The source rectangle starts at its smaller edge, so sourceX 10 with width -4 starts at 6.
      // Scaling takes one pixel and rounds down: from 8 to 4 columns, u 1 reads the third source
      // column.
      const int32_t sx =
          std::min(sourceX, sourceX + sourceWidth) - offset.x + u * std::abs(sourceWidth) / std::abs(width);
      const int32_t sy =
          std::min(sourceY, sourceY + sourceHeight) - offset.y + v * std::abs(sourceHeight) / std::abs(height);
      if (sx >= 0 && sy >= 0 && sx < pixels.width() && sy < pixels.height())
        (*copied)[size_t(row) * size_t(std::abs(width)) + size_t(column)] = pixels.Row(sy)[sx];
    }
  }
  return SourceRead::kRead;
}

// An unscaled SRCCOPY: whole rows moved from the source's surface, in an
// order that reads each pixel before it is written over when both contexts
// draw on one surface (a scroll). What lies off the source surface becomes
// white, and every pixel copied is made opaque, as the pixel-wise copy does.
void CopyBlock(Dc& dc, const Rect& target, const Dc& source, int32_t sourceX, int32_t sourceY) {
  const std::vector<RegionSpan> spans = SpansOnSurface(*dc.port, OutlineRect(target));
  // The distance from a target column to its source column, both in surface pixels. If the target
  // starts at 100 and the source at 20, dx is -80 and column 105 reads column 25.
  const int32_t dx = sourceX - source.port->portRect.left - (target.left - dc.port->portRect.left);
  const int32_t dy = sourceY - source.port->portRect.top - (target.top - dc.port->portRect.top);
  const SurfacePixels from(source.port->surface);
  const SurfacePixels to(dc.port->surface);
  ForEachRunReadingFirst(spans, dx, dy, [&](int32_t y, int32_t x0, int32_t x1) {
    uint32_t* row = to.Row(y);
    const int32_t sy = y + dy;
    // Starting with both at x1 means that a row off the source surface copies nothing and is
    // filled with white from end to end.
    int32_t first = x1, end = x1;  // the columns whose source pixel exists
    if (sy >= 0 && sy < from.height()) {
      // Column x has a source when x + dx lies in the source surface. With dx -80, a run from 60
      // to 120 and a source 30 wide, first is 80 and end 110; 60 to 80 and 110 to 120 become
      // white.
      first = std::clamp(-dx, x0, x1);
      end = std::clamp(from.width() - dx, first, x1);
    }
    if (first < end) {
      // On one surface the two pieces of a row may overlap, which memmove allows and memcpy does
      // not.
      std::memmove(row + first, from.Row(sy) + (first + dx), size_t(end - first) * sizeof(uint32_t));
      for (int32_t x = first; x < end; ++x) row[x] |= kOpaque;
    }
    std::fill(row + x0, row + first, kOpaque | kColorBits);
    std::fill(row + end, row + x1, kOpaque | kColorBits);
  });
}

}  // namespace

bool StretchBlt(HDC handle, int32_t x, int32_t y, int32_t width, int32_t height, HDC sourceHandle,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || width == 0 || height == 0) return false;
  if (!Prepare(*dc)) return true;
  // Extents must be positive and equal, so that there is neither scaling nor mirroring; other
  // cases go pixel by pixel below.
  if (rop == SRCCOPY && width > 0 && height > 0 && width == sourceWidth && height == sourceHeight) {
    Dc* source = FindDc(sourceHandle);
    if (source == nullptr) return false;
    // The source must be prepared as well, because CopyBlock reads its private port's origin and
    // surface. A source with nothing to draw on leaves the target alone and reports success.
    if (Prepare(*source)) CopyBlock(*dc, RectOf(x, y, x + width, y + height), *source, sourceX, sourceY);
    return true;
  }
  // With a hollow brush, operations that use the brush work with black.
  const Ink brush = BrushInk(*dc, dc->state.brush).value_or(Ink{});
  std::vector<uint32_t> copied;
  if (UsesSource(rop)) {
    // The whole source block is read before PaintBlock writes, so overlapping areas of one surface
    // do not disturb each other.
    const SourceRead read = ReadSource(sourceHandle, width, height, sourceX, sourceY, sourceWidth, sourceHeight, &copied);
    if (read != SourceRead::kRead) return read == SourceRead::kNothing;
  }
  // RectOf puts negative extents in order, and ReadSource has already mirrored the block to match,
  // so its rows are the absolute width long.
  PaintBlock(*dc, RectOf(x, y, x + width, y + height), rop, brush, copied, std::abs(width));
  return true;
}

bool TransparentBlt(HDC handle, int32_t x, int32_t y, int32_t width, int32_t height, HDC sourceHandle,
                    int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, COLORREF key) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  // Mirroring is not offered here: extents of 0 or less are refused.
  if (dc == nullptr || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return false;
  if (!Prepare(*dc)) return true;
  std::vector<uint32_t> copied;
  const SourceRead read = ReadSource(sourceHandle, width, height, sourceX, sourceY, sourceWidth, sourceHeight, &copied);
  if (read != SourceRead::kRead) return read == SourceRead::kNothing;
  // The key arrives as a COLORREF and is turned into the surface's order before pixels are
  // compared with it.
  PaintBlock(*dc, RectOf(x, y, x + width, y + height), SRCCOPY, Ink{}, copied, width,
             RgbOfColorRef(key) & kColorBits);
  return true;
}

bool PatBlt(HDC handle, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  // There is no source context to read, so operations that need one, and unknown codes with them,
  // are refused.
  if (UsesSource(rop)) return false;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc))
    PaintBlock(*dc, RectOf(x, y, x + width, y + height), rop, BrushInk(*dc, dc->state.brush).value_or(Ink{}), {}, 0);
  return true;
}

bool TextOut(HDC handle, int32_t x, int32_t y, const char* text, int32_t count) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr) return false;
  if (!Prepare(*dc)) return true;
  const TextScope scope(*dc);
  const std::string line = GdiTextOf(text, count);
  const UINT align = dc->state.textAlign;
  const bool followPen = (align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the x and y passed in are ignored and the text starts from the pen position.
  const POINT at = followPen ? dc->state.penPosition : POINT{x, y};
  const int32_t width = scope.Width(line);
  int32_t left = at.x, top = at.y;
  // Centre and baseline share bits with right and bottom.
  if ((align & TA_CENTER) == TA_CENTER) left -= width / 2;
  else if (align & TA_RIGHT) left -= width;
  // Draw adds the ascent again, so the baseline ends up exactly on the given y.
  if ((align & TA_BASELINE) == TA_BASELINE) top -= scope.Info().ascent;
  else if (align & TA_BOTTOM) top -= scope.Height();
  scope.Draw(left, top, line);
  // The pen moves to the far side of the text, ready for the next piece: for text 30 wide at 100
  // it goes to 130 when left-aligned and to 70 when right-aligned. Centred text leaves it where it
  // was.
  if (followPen && (align & TA_CENTER) != TA_CENTER)
    dc->state.penPosition.x = (align & TA_RIGHT) ? left : left + width;
  return true;
}

UINT SetTextAlign(HDC handle, UINT align) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return GDI_ERROR;
  return std::exchange(dc->state.textAlign, align);
}

UINT GetTextAlign(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const Dc* dc = FindDc(handle);
  return dc == nullptr ? GDI_ERROR : dc->state.textAlign;
}

int32_t DrawText(HDC handle, const char* text, int32_t count, RECT* rect, UINT format) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
  if (!Prepare(*dc)) return 0;
  std::string all = GdiTextOf(text, count);
  // Marks go before the text is broken and measured, so they take up no width.
  if (!(format & DT_NOPREFIX)) all = DropPrefixes(all);
  const TextScope scope(*dc);
  std::vector<std::string> lines = BreakLines(scope, all, format, rect->right - rect->left);
  // Left out when only measuring, so the rectangle reported fits the uncut text.
  if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT))
    for (std::string& line : lines) line = WithEllipsis(scope, line, rect->right - rect->left);
  const int32_t lineHeight = scope.Height();
  const int32_t height = lineHeight * int32_t(lines.size());
  // Nothing is drawn here. Left and top stay, and the other two edges follow the widest line and
  // the number of lines.
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, scope.Width(line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int32_t top = rect->top;
  // Vertical placement applies to single lines only; other text starts at the top. In a rectangle
  // 30 high, a line of 13 is centred at (30 - 13) / 2 = 8 below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  if (!(format & DT_NOCLIP)) {
    // Narrows the private port's clip and not the context's own, so the program's clip region is
    // unaffected.
    TbRegion* clip = dc->port->clip;
    clip->spans = RegionCombine(clip->spans, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)),
                                RegionOp::kIntersect);
    // The port's clip no longer matches its recorded sources. Without this the next Prepare would
    // find them unchanged and keep clipping to this rectangle.
    dc->clipMadeFrom.reset();
  }
  for (const std::string& line : lines) {
    const int32_t width = scope.Width(line);
    int32_t left = rect->left;
    if (format & DT_CENTER) left = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT) left = rect->right - width;
    if (!line.empty()) scope.Draw(left, top, line);
    // Advances for empty lines as well, so blank lines keep their height.
    top += lineHeight;
  }
  return height;
}

bool GetTextExtentPoint32(HDC handle, const char* text, int32_t count, SIZE* size) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr || size == nullptr) return false;
  // Lets a program measure text in a fresh memory context before any bitmap is selected.
  if (!PrepareToMeasure(*dc)) return false;
  const TextScope scope(*dc);
  *size = SIZE{scope.Width(GdiTextOf(text, count)), scope.Height()};
  return true;
}

bool GetTextMetrics(HDC handle, TEXTMETRIC* metrics) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || metrics == nullptr || !PrepareToMeasure(*dc)) return false;
  const TextScope scope(*dc);
  const TbFontInfo& info = scope.Info();
  const GdiObject& font = GdiFontOf(*dc);
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = scope.Height();
  metrics->tmAscent = info.ascent;
  metrics->tmDescent = info.descent;
  // The font's size is its em; what the cell holds above it is leading
  // inside the cell.
  metrics->tmInternalLeading = std::max(0, metrics->tmHeight - font.fontSize);
  metrics->tmExternalLeading = info.leading;
  // The width of "x" stands for the average character width.
  metrics->tmAveCharWidth = scope.Width("x");
  metrics->tmMaxCharWidth = info.widMax;
  metrics->tmWeight = (font.fontStyle & kTbStyleBold) ? FW_BOLD : FW_NORMAL;
  // The same resolution that GetDeviceCaps reports; the two should be changed together.
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = ' ';
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = (font.fontStyle & kTbStyleItalic) ? 1 : 0;
  metrics->tmUnderlined = (font.fontStyle & kTbStyleUnderline) ? 1 : 0;
  return true;
}

HDC GdiPaintDc(HWND window, const cairo_region_t* update) {
  const HDC handle = GetDC(window);
  // Without an update area the context is clipped only by the window's port.
  if (handle == 0 || update == nullptr) return handle;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  // Stored as the ordinary clip of the new context, so IntersectClipRect narrows it further and
  // SelectClipRgn replaces it.
  FindDc(handle)->state.clip = AreaSpans(update);
  return handle;
}

void GdiForgetWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  for (auto& entry : gDcs) {
    if (entry.second.window != window) continue;
    // The handle stays valid and keeps its state, but SurfaceOf now gives nothing, so drawing has
    // no effect. The context still has to be released or deleted.
    entry.second.detached = true;
  }
}

// The port is only borrowed and is read at each draw, so it must outlive the context. The context
// is deleted with DeleteDC, as ReleaseDC refuses it.
HDC GdiDcForPort(TbPort* port) {
  if (port == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  Dc dc;
  dc.boundPort = port;
  return AddDc(std::move(dc));
}

bool GdiRegionCopyTo(HRGN handle, TbRegion* out) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr || out == nullptr) return false;
  // Copies the spans, so the two regions are independent afterwards.
  out->spans = region->spans;
  return true;
}

bool GdiRegionSetFrom(HRGN handle, const TbRegion* pixels) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr || pixels == nullptr) return false;
  region->spans = pixels->spans;
  return true;
}

void GdiAreaToRegion(const cairo_region_t* area, TbRegion* out) {
  // A null area gives an empty region. No lock is taken, as no GDI table is touched.
  if (out != nullptr) out->spans = area == nullptr ? std::vector<RegionSpan>{} : AreaSpans(area);
}

DrawSurface* GdiBitmapSurface(HBITMAP handle) {
  std::lock_guard<std::recursive_mutex> lock(gGdiMutex);
  const GdiObject* bitmap = FindKind(handle, Kind::kBitmap);
  // The surface still belongs to the bitmap and is gone once DeleteObject succeeds, so callers
  // must not free or keep it.
  return bitmap == nullptr || bitmap->stock ? nullptr : bitmap->surface;
}
