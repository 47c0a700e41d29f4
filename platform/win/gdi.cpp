// Device contexts and GDI objects. Every context draws through a private
// port of the drawing layer over its surface (so the program's pen, colours
// and font in the window's own port are left alone); before each call the
// private port is given the context's origin and clip, composed with the
// origin and clip of the window's port. Shapes become region spans, which
// our own pixel code combines with the surface through the mix mode.
#include "platform/win/gdi.h"

#include <algorithm>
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
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"

namespace {

// Surface pixels are 0xAARRGGBB words. Mix and Rop set the top byte again after a combination,
// because an XOR or an inversion of whole words would otherwise disturb the alpha.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColorBits = 0x00FFFFFFu;
// A brush argument under this limit is no table handle at all: BrushColor takes one off to get the
// colour index, which leaves 0 free to mean no brush.
constexpr uint32_t kSystemBrushLimit = 0x100;  // below: a system colour index + 1
// Handles start at three separate bases, so a stock object, a created object and a context get
// different numbers. A stock handle is this base plus its index, which lets Find build the object
// from the handle alone.
constexpr uint32_t kStockBase = 0x00F00000;
constexpr uint32_t kFirstObject = 0x01000000;
constexpr uint32_t kFirstDc = 0x02000000;

enum class Kind { kPen, kBrush, kFont, kRegion, kBitmap };

// One record serves all kinds, and `kind` decides which fields mean something. A bitmap's surface
// belongs to its table entry and is freed by DeleteObject, so a second entry with the same pointer
// would free it twice.
struct GdiObject {
  Kind kind = Kind::kPen;
  bool stock = false;
  COLORREF color = 0;
  int32_t penStyle = PS_SOLID, penWidth = 1;
  bool hollow = false;  // the null pen and brush
  int16_t fontNumber = 0, fontSize = 12, fontStyle = 0;
  std::vector<RegionSpan> spans;  // a region's, in device coordinates
  DrawSurface* surface = nullptr;  // a bitmap's own
  // Counts current and saved states alike: SaveDC adds one for its copy, and DeleteDC and
  // RestoreDC take theirs away. DeleteObject refuses the bitmap while the count is above zero.
  int32_t selections = 0;           // contexts a bitmap is selected into
};

// Everything SaveDC keeps and RestoreDC brings back, copied by value. Objects are named by handle
// and looked up at each use, so a pen or font deleted while selected leaves no dangling pointer.
// Copying or dropping a state must also adjust the selection count of its bitmap.
struct DcState {
  HPEN pen = kStockBase + BLACK_PEN;
  HBRUSH brush = kStockBase + WHITE_BRUSH;
  HFONT font = kStockBase + SYSTEM_FONT;
  HBITMAP bitmap = 0;
  COLORREF text = RGB(0, 0, 0), back = RGB(255, 255, 255);
  int32_t bkMode = OPAQUE, rop2 = R2_COPYPEN;
  POINT penPosition{0, 0};
  // A logical point becomes a device point by subtracting windowOrg and adding viewportOrg: with a
  // window origin of 100 and a viewport origin of 10, logical 100 lands on 10.
  POINT viewportOrg{0, 0}, windowOrg{0, 0};
  // No value means unclipped, while an empty list means that nothing may be drawn. As the spans
  // are in device coordinates, moving an origin later leaves the clip on the same pixels.
  std::optional<std::vector<RegionSpan>> clip;  // device coordinates
};

// A context draws on a window, on a bound port or on its selected bitmap, according to whether
// GetDC, GdiDcForPort or CreateCompatibleDC made it. SurfaceOf makes that choice anew for each
// drawing call.
struct Dc {
  HWND window = 0;           // a window's context (0 once the window is gone)
  TbPort* boundPort = nullptr;  // a context of an offscreen world's port
  bool memory = false;          // draws into its selected bitmap
  bool detached = false;        // its window was destroyed: draws nothing
  DcState state;
  std::vector<DcState> saved;
  // Made by the first call that needs it and disposed of by DeleteDC. The surface it points at is
  // borrowed.
  TbPort* port = nullptr;  // private, over the current surface
};

// Guards the tables and counters below. It is recursive because public functions call each other
// while holding it, as SelectObject does with SelectClipRgn.
std::recursive_mutex gMutex;
// Code here holds pointers and references to entries while Find may add a stock object. That works
// because inserting into a std::map does not move the other entries; a vector or a hash table with
// inline storage would break it.
std::map<uint32_t, GdiObject> gObjects;
std::map<HDC, Dc> gDcs;
uint32_t gNextObject = kFirstObject;
HDC gNextDc = kFirstDc;
// Counts what Add created and DeleteObject has not yet removed. Stock objects enter the table
// through Find and are left out.
uint32_t gLiveObjects = 0;

// Builds the object for a stock index without storing it. Find puts the result in the table, and
// CreateFont uses the system font from here as its starting point.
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
      // The font lookup takes a length-prefixed name: byte 0 holds the length and the letters
      // follow without a terminator, so "Courier" is stored as 7 and then seven letters.
      uint8_t name[LF_FACESIZE + 1];
      name[0] = uint8_t(std::strlen(face));
      std::memcpy(name + 1, face, name[0]);
      object.kind = Kind::kFont;
      TbFontNumberGet(name, &object.fontNumber);
      object.fontSize = 13;
      object.fontStyle = index == SYSTEM_FONT ? kTbStyleBold : 0;
      break;
    }
    // The surface stays null, so SurfaceOf finds nothing to draw on and drawing into a fresh
    // memory context has no effect until a real bitmap is selected.
    default: object.kind = Kind::kBitmap; break;  // the 1 x 1 bitmap of new memory contexts
  }
  return object;
}

// Lies above the range GetStockObject accepts, so callers meet this handle as the previous bitmap
// returned by SelectObject. Find knows it, which lets them select it back before deleting their
// own bitmap.
constexpr int32_t kStockDefaultBitmap = 0xFF;

// Stock objects live in the table from the first use.
GdiObject* Find(uint32_t handle) {
  // A stock object is built once and then found here like any other, so its address stays the
  // same. Callers hold gMutex, since even a lookup may insert.
  auto it = gObjects.find(handle);
  if (it != gObjects.end()) return &it->second;
  if (handle < kStockBase || handle > kStockBase + kStockDefaultBitmap) return nullptr;
  const int32_t index = int32_t(handle - kStockBase);
  // The handle range is wider than the set of stock indices. Indices past the last font are
  // refused, except for the default bitmap's own number.
  if (index > DEFAULT_GUI_FONT && index != kStockDefaultBitmap) return nullptr;
  if (index == 9 || index == 15) return nullptr;  // not objects we offer
  return &(gObjects[handle] = MakeStock(index));
}

// A handle of the wrong kind is treated like an unknown one, so a pen passed where a region is
// expected makes the caller fail instead of reading the wrong fields.
GdiObject* FindKind(uint32_t handle, Kind kind) {
  GdiObject* object = Find(handle);
  return object != nullptr && object->kind == kind ? object : nullptr;
}

// Takes over the object and gives it the next number. Numbers are not reused after deletion, so a
// stale handle finds nothing rather than a newer object. The caller holds gMutex.
uint32_t Add(GdiObject object) {
  const uint32_t handle = gNextObject++;
  gObjects[handle] = std::move(object);
  ++gLiveObjects;
  return handle;
}

// The pointer stays good until DeleteDC erases the entry, so it must not be kept beyond the lock.
Dc* FindDc(HDC dc) {
  const auto it = gDcs.find(dc);
  return it == gDcs.end() ? nullptr : &it->second;
}

// A COLORREF keeps red in its low byte and a surface pixel keeps blue there, so the ends swap:
// RGB(255, 128, 0) is 0x000080FF and comes out as 0xFF8000.
uint32_t RgbOfColorRef(COLORREF color) {
  return uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
}

TbRGBColor TbColorOf(COLORREF color) {
  // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0 stays 0, 128
  // becomes 0x8080 and 255 reaches the full 65535.
  return {uint16_t(GetRValue(color) * 257), uint16_t(GetGValue(color) * 257), uint16_t(GetBValue(color) * 257)};
}

// A brush's colour as 0xRRGGBB; none for a hollow brush or no brush.
std::optional<uint32_t> BrushColor(HBRUSH brush) {
  // Small handles are colour indices raised by one, so brush 6 asks for system colour 5. The mask
  // removes the top byte, which Mix and Rop supply themselves.
  if (brush != 0 && brush < kSystemBrushLimit) return WinSystemColour(int32_t(brush) - 1) & kColorBits;
  const GdiObject* object = FindKind(brush, Kind::kBrush);
  if (object == nullptr || object->hollow) return std::nullopt;
  return RgbOfColorRef(object->color);
}

// Falls back to the black pen when the selected pen has been deleted, so drawing code has a pen to
// work with. The reference points into gObjects and is meant for the current locked call.
const GdiObject& PenOf(const Dc& dc) {
  const GdiObject* pen = FindKind(dc.state.pen, Kind::kPen);
  return pen != nullptr ? *pen : *Find(kStockBase + BLACK_PEN);
}

const GdiObject& FontOf(const Dc& dc) {
  const GdiObject* font = FindKind(dc.state.font, Kind::kFont);
  return font != nullptr ? *font : *Find(kStockBase + SYSTEM_FONT);
}

DrawSurface* SurfaceOf(const Dc& dc) {
  // The detached test comes first because a destroyed window's context still carries the window
  // handle, which must no longer be looked up.
  if (dc.detached) return nullptr;
  if (dc.window != 0) return WinGetSurface(dc.window);
  if (dc.boundPort != nullptr) return dc.boundPort->surface;
  const GdiObject* bitmap = FindKind(dc.state.bitmap, Kind::kBitmap);
  // Null for a deleted bitmap and for the default one, which has no surface; Prepare then reports
  // that there is nothing to draw on.
  return bitmap == nullptr ? nullptr : bitmap->surface;
}

// The port whose origin and clip the context shares.
const TbPort* OriginPortOf(const Dc& dc) {
  if (dc.window != 0) return TbPortFromHwnd(dc.window);
  return dc.boundPort;
}

// Logical coordinates less this offset are surface pixels.
POINT OffsetOf(const Dc& dc) {
  // The sign is chosen for subtraction: with a window origin of 100 and a viewport origin of 10
  // the offset is 90, and logical 100 falls on pixel 10. If the shared port's left edge is -5, the
  // offset is 85 and the same point falls on pixel 15.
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
  DrawSurface* surface = SurfaceOf(dc);
  if (surface == nullptr) return false;
  if (dc.port == nullptr) {
    dc.port = TbPortNewOnSurface(surface);
    if (dc.port == nullptr) return false;
  }
  TbPort& port = *dc.port;
  // Set on each call, since a memory context may have another bitmap by now and a window may have
  // been given another surface.
  port.surface = surface;
  const POINT offset = OffsetOf(dc);
  // The rectangle's corner is the logical coordinate of surface pixel (0, 0). With an offset of 90
  // and a surface 200 wide it runs from 90 to 290, so shapes can be passed on in logical
  // coordinates unchanged. The fields are in the order top, left, bottom, right.
  port.portRect = Rect{int16_t(offset.y), int16_t(offset.x), int16_t(offset.y + DrawSurfaceHeight(surface)),
                       int16_t(offset.x + DrawSurfaceWidth(surface))};
  // Starts from the whole 16-bit coordinate range, so that each intersection below can only narrow
  // it.
  std::vector<RegionSpan> clip{{INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX}};
  if (dc.state.clip) {
    std::vector<RegionSpan> own = *dc.state.clip;
    RegionShift(&own, offset.x, offset.y);
    clip = RegionCombine(clip, own, RegionOp::kIntersect);
  }
  if (const TbPort* origin = OriginPortOf(dc)) {
    // The shared port's regions are in its own local coordinates. Taking off that port's corner
    // gives surface pixels and adding the offset gives this context's logical coordinates. The
    // spans are copied first because RegionShift changes its argument, and the window's port must
    // keep its own.
    for (const TbRegion* shared : {origin->clip, origin->visible}) {
      std::vector<RegionSpan> spans = shared->spans;
      RegionShift(&spans, offset.x - origin->portRect.left, offset.y - origin->portRect.top);
      clip = RegionCombine(clip, spans, RegionOp::kIntersect);
    }
  }
  // Replaces the clip left by the previous call. DrawText relies on this: it narrows the private
  // clip to its rectangle and does not restore it.
  port.clip->spans = std::move(clip);
  return true;
}

// Accepts corners in either order, so (10, 10, 0, 0) gives the same rectangle as (0, 0, 10, 10).
// Coordinates must fit in 16 bits, as the casts keep no more.
Rect RectOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rect{int16_t(std::min(top, bottom)), int16_t(std::min(left, right)), int16_t(std::max(top, bottom)),
              int16_t(std::max(left, right))};
}

// Combines one pixel with a colour in 0xRRGGBB form. R2_NOT turns 0xFF102030 into 0xFFEFDFCF, and
// R2_XORPEN with the same colour twice restores the pixel. Modes without a case of their own paint
// the plain colour.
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

// Combines a shape given in logical coordinates with the surface.
void PaintShape(Dc& dc, const std::vector<RegionSpan>& local, int32_t rop2, uint32_t color) {
  // Prepare must have succeeded first, as this uses the private port's origin and clip. The result
  // is used directly as rows and columns of the surface, with no further bounds check in the loop
  // below.
  const std::vector<RegionSpan> spans = SpansOnSurface(*dc.port, local);
  if (spans.empty() || rop2 == R2_NOP) return;
  SurfacePixels pixels(dc.port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      // Spans are half-open: x0 = 3 and x1 = 6 paint columns 3, 4 and 5, so neighbouring spans
      // that share an edge do not paint a pixel twice.
      for (int32_t x = span.x0; x < span.x1; ++x) row[x] = Mix(rop2, row[x], color);
    }
  }
}

// A closed shape: the pen's frame inside its bounds, the brush inside that.
// Each pixel is combined once, so an XOR shape drawn twice leaves nothing.
void DrawClosedShape(Dc& dc, const std::vector<RegionSpan>& filled) {
  const GdiObject& pen = PenOf(dc);
  const bool framed = !pen.hollow && pen.penStyle != PS_NULL;
  const int16_t width = int16_t(std::max(1, pen.penWidth));
  std::vector<RegionSpan> frame;
  if (framed) frame = OutlineFrame(filled, Point{width, width});
  if (const std::optional<uint32_t> brush = BrushColor(dc.state.brush)) {
    // The frame is cut out of the interior before the brush paints. For a 10 by 10 rectangle with
    // a one-pixel pen, the brush gets the inner 8 by 8 and the pen the ring around it.
    PaintShape(dc, framed ? RegionCombine(filled, frame, RegionOp::kDifference) : filled, dc.state.rop2, *brush);
  }
  if (framed) PaintShape(dc, frame, dc.state.rop2, RgbOfColorRef(pen.color));
}

// The pen's square centred on the path, as GDI draws wide pens.
std::vector<RegionSpan> PenPath(const GdiObject& pen, POINT from, POINT to) {
  // OutlineLine gets the pen square's top left corner, so the path is moved up and left by half
  // the width. A pen 5 wide at x = 10 starts at 8 and covers 8 to 12; a pen 4 wide also starts at
  // 8 and covers 8 to 11.
  const int16_t width = int16_t(std::max(1, pen.penWidth));
  const int16_t half = int16_t(width / 2);
  const Point a{int16_t(from.y - half), int16_t(from.x - half)};
  const Point b{int16_t(to.y - half), int16_t(to.x - half)};
  // The outline includes both ends. For a one-pixel pen the step below removes the end point, so a
  // line from 0 to 3 paints 0, 1 and 2; wider pens keep theirs, and so does a line of no length.
  std::vector<RegionSpan> path = OutlineLine(a, b, Point{width, width});
  // GDI leaves the last point to the next line, so joined lines drawn in
  // XOR do not cancel at their corners.
  if (width == 1 && (from.x != to.x || from.y != to.y))
    path = RegionCombine(path, OutlineRect(Rect{b.v, b.h, int16_t(b.v + 1), int16_t(b.h + 1)}),
                         RegionOp::kDifference);
  return path;
}

std::string TextOf(const char* text, int32_t count) {
  if (text == nullptr) return {};
  // A negative count means the text ends at its NUL. Otherwise exactly that many bytes are taken,
  // so the caller must supply them all.
  return count < 0 ? std::string(text) : std::string(text, size_t(count));
}

// The private port current with the context's font and text colours, for
// measuring and drawing text; the caller's current port comes back after.
class TextScope {
 public:
  // Needs a private port, so callers run Prepare first, or set up the scratch surface as
  // GetTextExtentPoint32 does.
  explicit TextScope(Dc& dc) : previous_(TbPortCurrentGet()), port_(dc.port) {
    const GdiObject& font = FontOf(dc);
    port_->textFont = font.fontNumber;
    port_->textSize = font.fontSize;
    port_->textStyle = font.fontStyle;
    // In opaque mode the copy transfer mode also fills the background behind the letters with the
    // back colour; the OR mode leaves what is there.
    port_->textMode = dc.state.bkMode == OPAQUE ? kTbModeSrcCopy : kTbModeSrcOr;
    port_->foreColor = TbColorOf(dc.state.text);
    port_->backColor = TbColorOf(dc.state.back);
    // The measuring and drawing calls take no port and work on the current one. The port must
    // therefore be current, with its font set, before the font metrics are read.
    TbPortCurrentSet(port_);
    TbFontInfoGet(&info_);
  }
  ~TextScope() { TbPortCurrentSet(previous_); }
  // A copy would restore the previous port a second time, possibly after another port had been
  // made current.
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;

  int32_t Width(const std::string& text) const {
    return TbTextBytesWidth(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  }
  int32_t Height() const { return info_.ascent + info_.descent; }
  void Draw(int32_t x, int32_t top, const std::string& text) const {
    // Callers give the top of the line, but the pen stands on the baseline, so the ascent is
    // added: a top of 10 with an ascent of 11 puts the pen at 21.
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
    // Steps over the ampersand and lets the next character be copied whatever it is, which turns
    // "Save && E&xit" into "Save & Exit". A lone ampersand at the very end is dropped.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

// Splits the text into the lines DrawText measures and draws, so both see the same breaks. The
// width matters only with DT_WORDBREAK and is compared in pixels of the font set by the TextScope.
std::vector<std::string> BreakLines(const TextScope& text, const std::string& all, UINT format, int32_t width) {
  std::vector<std::string> lines;
  // A single line ignores line breaks: each newline becomes a space and carriage returns vanish,
  // so "a\r\nb" gives "a b".
  if (format & DT_SINGLELINE) {
    std::string line = all;
    std::replace(line.begin(), line.end(), '\n', ' ');
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return {line};
  }
  size_t start = 0;
  // The comparison includes the end of the text, so an empty string still gives one empty line,
  // and "a\n" gives "a" and an empty line after it. Both add to the height DrawText returns.
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string paragraph = all.substr(start, end - start);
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
        // Breaks before the word that would pass the width. With characters 8 pixels wide and a
        // width of 50, "aaa bbb" needs 56, so "bbb" starts a new line. A word wider than the limit
        // stays whole on its own line, because an empty line is not broken.
        if (!line.empty() && text.Width(candidate) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        i = wordEnd + 1;
      }
      // Adds the last line of the paragraph, and also the empty line of an empty paragraph, so
      // blank lines survive word wrapping.
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// Combines one destination pixel with a source pixel and the brush colour, bit by bit. Codes
// without a case copy the source. The alpha is set afterwards, so the inverting codes cannot clear
// it.
uint32_t Rop(uint32_t rop, uint32_t destination, uint32_t source, uint32_t brush) {
  switch (rop) {
    case SRCPAINT: return kOpaque | ((destination | source) & kColorBits);
    case SRCAND: return kOpaque | (destination & source & kColorBits);
    case SRCINVERT: return kOpaque | ((destination ^ source) & kColorBits);
    case NOTSRCCOPY: return kOpaque | (~source & kColorBits);
    case DSTINVERT: return kOpaque | (~destination & kColorBits);
    case PATCOPY: return kOpaque | brush;
    case BLACKNESS: return kOpaque;
    case WHITENESS: return kOpaque | kColorBits;
    default: return kOpaque | (source & kColorBits);
  }
}

// Must agree with the cases of Rop that ignore the source. StretchBlt then accepts a source
// context of 0 for them; a new code of that sort has to be added in both places.
bool UsesSource(uint32_t rop) { return rop != DSTINVERT && rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS; }

// Each span is a rectangle, so one span is a simple region and more than one a complex one.
int32_t RegionKind(const std::vector<RegionSpan>& spans) {
  if (spans.empty()) return NULLREGION;
  return spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Ignores a handle that is no bitmap, so it can be called for window contexts, whose bitmap is 0.
// The count of the default bitmap has no effect, as DeleteObject returns for stock objects before
// reading it.
void Unselect(uint32_t handle) {
  if (GdiObject* bitmap = FindKind(handle, Kind::kBitmap)) --bitmap->selections;
}

HDC AddDc(Dc dc) {
  const HDC handle = gNextDc++;
  gDcs[handle] = std::move(dc);
  return handle;
}

}  // namespace

// Each call makes a new context with default pen, brush, font and origins, even for the same
// window. It stays in the table until ReleaseDC or DeleteDC ends it.
HDC GetDC(HWND window) {
  if (!IsWindow(window)) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc dc;
  dc.window = window;
  return AddDc(std::move(dc));
}

int32_t ReleaseDC(HWND window, HDC handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    const Dc* dc = FindDc(handle);
    // Memory contexts and those of a bound port are refused here and must be ended with DeleteDC.
    // The window argument is not compared with the context's, so the caller must pass the one
    // given to GetDC.
    if (dc == nullptr || dc->memory || dc->boundPort != nullptr) return 0;
  }
  // The lock taken above has been given up by now: DeleteDC takes it again for itself, and the
  // change notice after it runs outside this function's lock.
  DeleteDC(handle);
  // What was drawn outside WM_PAINT reaches the desktop now.
  WinSurfaceChanged(window, nullptr);
  return 1;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc dc;
  dc.memory = true;
  // The given context is not consulted. The default bitmap has no pixels, so a bitmap must be
  // selected before anything can be drawn.
  dc.state.bitmap = kStockBase + kStockDefaultBitmap;
  return AddDc(std::move(dc));
}

bool DeleteDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // The current state and each saved one hold their own count on a bitmap. Missing one would leave
  // DeleteObject refusing that bitmap for good.
  Unselect(dc->state.bitmap);
  for (const DcState& saved : dc->saved) Unselect(saved.bitmap);
  if (dc->port != nullptr) {
    // The surface belongs to the window, the bound port or the bitmap, so the private port lets go
    // of it before being disposed of.
    dc->port->surface = nullptr;
    TbPortDispose(dc->port);
  }
  gDcs.erase(handle);
  return true;
}

int32_t SaveDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return 0;
  dc->saved.push_back(dc->state);
  // The saved copy names the same bitmap as the current state, so it needs a count of its own. The
  // level returned starts at 1.
  if (GdiObject* bitmap = FindKind(dc->state.bitmap, Kind::kBitmap)) ++bitmap->selections;
  return int32_t(dc->saved.size());
}

bool RestoreDC(HDC handle, int32_t level) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  const int32_t count = int32_t(dc->saved.size());
  // Negative levels count back from the newest: with three states saved, -1 means level 3 and -2
  // level 2. Positive levels are absolute, and 0 is refused.
  const int32_t target = level < 0 ? count + level + 1 : level;
  if (target < 1 || target > count) return false;
  // Drops the count of the bitmap being replaced. The restored state brings its own count along
  // from the saved list, so nothing is added for it.
  Unselect(dc->state.bitmap);
  dc->state = dc->saved[size_t(target - 1)];
  // Releases the states above the target, then the resize removes them together with the target
  // itself. With three saved and target 2, level 3 is released and only level 1 remains.
  for (int32_t i = target; i < count; ++i) Unselect(dc->saved[size_t(i)].bitmap);
  dc->saved.resize(size_t(target - 1));
  return true;
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject pen;
  pen.kind = Kind::kPen;
  pen.penStyle = style;
  // A width of 0 means the thinnest pen, one pixel. Of the style, drawing asks only whether it is
  // PS_NULL.
  pen.penWidth = std::max(1, width);
  pen.color = color & kColorBits;
  pen.hollow = style == PS_NULL;
  return Add(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject brush;
  brush.kind = Kind::kBrush;
  brush.color = color & kColorBits;
  return Add(std::move(brush));
}

HFONT CreateFont(int32_t height, int32_t /*width*/, int32_t /*escapement*/, int32_t /*orientation*/,
                 int32_t weight, uint32_t italic, uint32_t underline, uint32_t /*strikeOut*/, uint32_t /*charSet*/,
                 uint32_t /*outPrecision*/, uint32_t /*clipPrecision*/, uint32_t /*quality*/,
                 uint32_t /*pitchAndFamily*/, const char* face) {
  // Builds the length-prefixed name the font lookup wants. Longer face names are cut to
  // LF_FACESIZE - 1 characters, so the length byte and the letters fit the array.
  uint8_t name[LF_FACESIZE + 1] = {};
  const size_t length = face == nullptr ? 0 : std::min<size_t>(std::strlen(face), LF_FACESIZE - 1);
  name[0] = uint8_t(length);
  if (length > 0) std::memcpy(name + 1, face, length);
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  // Starting from the system font supplies a font number and a size of 13 for callers that give no
  // face or no height. Its bold style is cleared, because the weight decides that here.
  GdiObject font = MakeStock(SYSTEM_FONT);
  font.stock = false;
  font.fontStyle = 0;
  if (length > 0) TbFontNumberGet(name, &font.fontNumber);
  // Negative heights are the character height, positive ones the cell
  // height; both are the pixel size here. 0 is the default size.
  if (height != 0) font.fontSize = int16_t(std::min(std::abs(height), int32_t(INT16_MAX)));
  // Only plain and bold exist, so the weight scale is split at 600: 400 stays plain and 700 turns
  // bold.
  if (weight >= 600) font.fontStyle |= kTbStyleBold;
  if (italic != 0) font.fontStyle |= kTbStyleItalic;
  if (underline != 0) font.fontStyle |= kTbStyleUnderline;
  return Add(std::move(font));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return 0;
  // One byte longer than the name field and zero-filled, so the copy ends in a NUL even when the
  // face name uses the whole field.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  return CreateFont(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                    font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                    font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, face);
}

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int32_t width, int32_t height) {
  DrawSurface* surface = DrawSurfaceNew(width, height);
  if (surface == nullptr) return 0;
  // Gives the new bitmap defined contents, opaque black. From Add onwards the surface belongs to
  // the table entry, and DeleteObject frees it.
  DrawSurfaceFill(surface, kOpaque);
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject bitmap;
  bitmap.kind = Kind::kBitmap;
  bitmap.surface = surface;
  return Add(std::move(bitmap));
}

HGDIOBJ GetStockObject(int32_t index) {
  // The upper bound keeps the default bitmap's number out of reach. The object itself is built by
  // Find on first request.
  if (index < 0 || index > DEFAULT_GUI_FONT) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  const HGDIOBJ handle = kStockBase + uint32_t(index);
  return Find(handle) != nullptr ? handle : 0;
}

// Returns the object that was selected before, so that the caller can put it back. An unknown
// context or object gives 0 and changes nothing.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  GdiObject* found = Find(object);
  if (dc == nullptr || found == nullptr) return 0;
  HGDIOBJ previous = 0;
  switch (found->kind) {
    case Kind::kPen: previous = dc->state.pen; dc->state.pen = object; break;
    case Kind::kBrush: previous = dc->state.brush; dc->state.brush = object; break;
    case Kind::kFont: previous = dc->state.font; dc->state.font = object; break;
    // A region is copied into the clip rather than selected, so the result here is the kind of
    // region and not a previous handle to restore.
    case Kind::kRegion: return HGDIOBJ(SelectClipRgn(handle, object));
    case Kind::kBitmap:
      // Bitmaps go only into memory contexts, since the others draw on a surface of their window
      // or port.
      if (!dc->memory) return 0;
      previous = dc->state.bitmap;
      // The old bitmap gives up its count and the new one gains one. Selecting the bitmap that is
      // already there therefore leaves its count as it was.
      Unselect(previous);
      ++found->selections;
      dc->state.bitmap = object;
      break;
  }
  return previous;
}

bool DeleteObject(HGDIOBJ handle) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject* object = Find(handle);
  if (object == nullptr) return false;
  // Deleting a stock object reports success and leaves it in place, so callers may treat stock and
  // created objects alike.
  if (object->stock) return true;
  if (object->kind == Kind::kBitmap) {
    // A bitmap still named by a current or saved state keeps its surface, as contexts would
    // otherwise draw into freed memory. Other kinds may go while selected: a pen or font falls
    // back to the stock one and a brush paints nothing.
    if (object->selections > 0) return false;
    DrawSurfaceFree(object->surface);
  }
  gObjects.erase(handle);
  --gLiveObjects;
  return true;
}

uint32_t GdiObjectCount() {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  return gLiveObjects;
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject region;
  region.kind = Kind::kRegion;
  region.spans = OutlineRect(RectOf(left, top, right, bottom));
  return Add(std::move(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect == nullptr ? 0 : CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject region;
  region.kind = Kind::kRegion;
  region.spans = OutlineOval(RectOf(left, top, right, bottom));
  return Add(std::move(region));
}

// The destination must already be a region. It may also be one of the sources, because the
// combined spans are complete before they are assigned.
int32_t CombineRgn(HRGN destination, HRGN a, HRGN b, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject* out = FindKind(destination, Kind::kRegion);
  const GdiObject* first = FindKind(a, Kind::kRegion);
  // RGN_COPY does not use the second source, so it is pointed at the first to pass the check below
  // whatever `b` holds.
  const GdiObject* second = mode == RGN_COPY ? first : FindKind(b, Kind::kRegion);
  if (out == nullptr || first == nullptr || second == nullptr) return RGN_ERROR;
  switch (mode) {
    case RGN_AND: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kIntersect); break;
    case RGN_OR: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kUnion); break;
    case RGN_XOR: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kXor); break;
    case RGN_DIFF: out->spans = RegionCombine(first->spans, second->spans, RegionOp::kDifference); break;
    case RGN_COPY: out->spans = first->spans; break;
    // An unknown mode leaves the destination as it was.
    default: return RGN_ERROR;
  }
  return RegionKind(out->spans);
}

bool SetRectRgn(HRGN handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  region->spans = OutlineRect(RectOf(left, top, right, bottom));
  return true;
}

bool OffsetRgn(HRGN handle, int32_t dx, int32_t dy) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  RegionShift(&region->spans, dx, dy);
  return true;
}

bool PtInRegion(HRGN handle, int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr) return false;
  // Right and bottom edges are outside, as in painting: a region from 0 to 10 contains 9 but not
  // 10.
  return std::any_of(region->spans.begin(), region->spans.end(), [&](const RegionSpan& span) {
    return y >= span.top && y < span.bottom && x >= span.x0 && x < span.x1;
  });
}

int32_t GetRgnBox(HRGN handle, RECT* box) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr || box == nullptr) return RGN_ERROR;
  *box = RECT{0, 0, 0, 0};
  // Spans are kept from top to bottom, so the first and last give the height at once, while left
  // and right need a look at each span. Rows 0 to 5 over columns 10 to 20 and rows 5 to 10 over
  // columns 4 to 12 give the box (4, 0, 20, 10).
  if (!region->spans.empty()) {
    *box = RECT{INT32_MAX, region->spans.front().top, INT32_MIN, region->spans.back().bottom};
    for (const RegionSpan& span : region->spans) {
      box->left = std::min(box->left, span.x0);
      box->right = std::max(box->right, span.x1);
    }
  }
  return RegionKind(region->spans);
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return CLR_INVALID;
  // Returns the old colour for the caller to restore. CLR_INVALID marks failure, because 0 is a
  // real colour, black.
  return std::exchange(dc->state.text, color & kColorBits);
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->state.back, color & kColorBits);
}

int32_t SetBkMode(HDC handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(dc->state.bkMode, mode);
}

int32_t SetROP2(HDC handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  // The modes run from R2_BLACK to R2_WHITE without 0, so 0 can report failure and no valid
  // previous mode is mistaken for it.
  if (dc == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(dc->state.rop2, mode);
}

int32_t SelectClipRgn(HDC handle, HRGN region) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  if (region == 0) {
    // Region 0 removes the clip altogether, which differs from selecting an empty region, after
    // which nothing is drawn.
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  const GdiObject* found = FindKind(region, Kind::kRegion);
  if (found == nullptr) return RGN_ERROR;
  // Stores a copy, so the region may be changed or deleted afterwards without effect on the
  // context.
  dc->state.clip = found->spans;
  return RegionKind(found->spans);
}

int32_t IntersectClipRect(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return RGN_ERROR;
  // Logical to device coordinates: the context's own origins only, as in
  // the clip regions it keeps.
  const int32_t dx = dc->state.viewportOrg.x - dc->state.windowOrg.x;
  const int32_t dy = dc->state.viewportOrg.y - dc->state.windowOrg.y;
  std::vector<RegionSpan> rect = OutlineRect(RectOf(left + dx, top + dy, right + dx, bottom + dy));
  // Without a clip the rectangle becomes the clip; with one, the result can only get smaller.
  dc->state.clip = dc->state.clip ? RegionCombine(*dc->state.clip, rect, RegionOp::kIntersect) : rect;
  return RegionKind(*dc->state.clip);
}

bool SetViewportOrgEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (previous != nullptr) *previous = dc->state.viewportOrg;
  // Takes effect at the next drawing call, when Prepare works out the offset again. Nothing
  // already drawn moves.
  dc->state.viewportOrg = POINT{x, y};
  return true;
}

bool SetWindowOrgEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (previous != nullptr) *previous = dc->state.windowOrg;
  dc->state.windowOrg = POINT{x, y};
  return true;
}

bool MoveToEx(HDC handle, int32_t x, int32_t y, POINT* previous) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (previous != nullptr) *previous = dc->state.penPosition;
  // Kept in logical coordinates, so a change of origin moves the next line's start along with
  // everything else.
  dc->state.penPosition = POINT{x, y};
  return true;
}

bool LineTo(HDC handle, int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // The position advances before the checks below, so a null pen or a context without a surface
  // still moves it, and the next LineTo starts at the right place.
  const POINT from = std::exchange(dc->state.penPosition, POINT{x, y});
  const GdiObject& pen = PenOf(*dc);
  if (pen.hollow || !Prepare(*dc)) return true;
  PaintShape(*dc, PenPath(pen, from, POINT{x, y}), dc->state.rop2, RgbOfColorRef(pen.color));
  return true;
}

bool Rectangle(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // The right and bottom edges are exclusive, so a rectangle from 0 to 10 covers pixels 0 to 9.
  // Prepare has to come first because the shape is painted through the private port; with nothing
  // to draw on, the call still succeeds.
  if (Prepare(*dc)) DrawClosedShape(*dc, OutlineRect(RectOf(left, top, right, bottom)));
  return true;
}

bool Ellipse(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc)) DrawClosedShape(*dc, OutlineOval(RectOf(left, top, right, bottom)));
  return true;
}

bool RoundRect(HDC handle, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
               int32_t height) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (Prepare(*dc))
    DrawClosedShape(*dc, OutlineRoundRect(RectOf(left, top, right, bottom), int16_t(width), int16_t(height)));
  return true;
}

bool Polygon(HDC handle, const POINT* points, int32_t count) {
  if (points == nullptr || count < 2) return false;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  if (!Prepare(*dc)) return true;
  std::vector<Point> corners;
  // Points of the drawing layer hold the vertical coordinate first, so x and y change places here.
  for (int32_t i = 0; i < count; ++i) corners.push_back(Point{int16_t(points[i].y), int16_t(points[i].x)});
  const std::vector<RegionSpan> inside = OutlinePolygon(corners.data(), count);
  const GdiObject& pen = PenOf(*dc);
  std::vector<RegionSpan> frame;
  // The edges are joined into one frame, with the last point linked back to the first. Where edges
  // overlap at a corner the pixel is then combined once, so an XOR pen does not cancel itself. The
  // end point a thin edge leaves out is covered by the start of the next edge.
  if (!pen.hollow) {
    for (int32_t i = 0; i < count; ++i)
      frame = RegionCombine(frame, PenPath(pen, points[i], points[(i + 1) % count]), RegionOp::kUnion);
  }
  if (const std::optional<uint32_t> brush = BrushColor(dc->state.brush))
    PaintShape(*dc, RegionCombine(inside, frame, RegionOp::kDifference), dc->state.rop2, *brush);
  if (!pen.hollow) PaintShape(*dc, frame, dc->state.rop2, RgbOfColorRef(pen.color));
  return true;
}

int32_t FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  // The brush comes from the argument, not from the context, and may be a system colour index plus
  // one. A hollow or unknown brush makes the call return 0. The paint is a plain copy whatever
  // SetROP2 chose.
  const std::optional<uint32_t> color = BrushColor(brush);
  if (dc == nullptr || !color) return 0;
  if (Prepare(*dc))
    PaintShape(*dc, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)), R2_COPYPEN, *color);
  return 1;
}

int32_t FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  const std::optional<uint32_t> color = BrushColor(brush);
  if (dc == nullptr || !color) return 0;
  if (Prepare(*dc)) {
    const std::vector<RegionSpan> filled = OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom));
    // The border is one pixel wide, lies inside the rectangle and takes the brush's colour; the
    // selected pen plays no part.
    PaintShape(*dc, OutlineFrame(filled, Point{1, 1}), R2_COPYPEN, *color);
  }
  return 1;
}

bool InvertRect(HDC handle, const RECT* rect) {
  if (rect == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr) return false;
  // R2_NOT ignores the colour, so 0 is passed. Inverting the same rectangle twice restores it.
  if (Prepare(*dc)) PaintShape(*dc, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)), R2_NOT, 0);
  return true;
}

bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop) {
  // Equal extents on both sides make the scaling one to one. StretchBlt does the locking and the
  // checks.
  return StretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

bool StretchBlt(HDC handle, int32_t x, int32_t y, int32_t width, int32_t height, HDC sourceHandle,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || width == 0 || height == 0) return false;
  if (!Prepare(*dc)) return true;
  const std::optional<uint32_t> brush = BrushColor(dc->state.brush);
  // The source pixels are read first, so that a copy within one surface
  // reads what was there before.
  std::vector<uint32_t> copied;
  // Codes that need no source leave `copied` empty, and the source handle is not looked at.
  if (UsesSource(rop)) {
    Dc* source = FindDc(sourceHandle);
    if (source == nullptr || sourceWidth == 0 || sourceHeight == 0) return false;
    // The source may be the destination context itself; preparing it again gives the same port and
    // clip.
    if (!Prepare(*source)) return true;
    const POINT offset = OffsetOf(*source);
    SurfacePixels pixels(source->port->surface);
    copied.resize(size_t(std::abs(width)) * size_t(std::abs(height)));
    for (int32_t row = 0; row < std::abs(height); ++row) {
      for (int32_t column = 0; column < std::abs(width); ++column) {
        // Negative extents mirror, as in GDI.
        const int32_t u = (width < 0) != (sourceWidth < 0) ? std::abs(width) - 1 - column : column;
        // Mirrors when exactly one of the two extents is negative. With a height of -4 and a
        // source height of 4, row 0 reads source row 3; when both are negative the flips cancel.
        const int32_t v = (height < 0) != (sourceHeight < 0) ? std::abs(height) - 1 - row : row;
        // The integer division picks the nearest source column at or before the exact place:
        // stretching 10 columns to 20 makes column 5 read source column 2. Subtracting the
        // source's offset turns its logical coordinate into a surface column.
        const int32_t sx = std::min(sourceX, sourceX + sourceWidth) - offset.x +
                           u * std::abs(sourceWidth) / std::abs(width);
        const int32_t sy = std::min(sourceY, sourceY + sourceHeight) - offset.y +
                           v * std::abs(sourceHeight) / std::abs(height);
        // Source places beyond the surface read as white, so the copy may reach over the edges of
        // the source.
        const bool inside = sx >= 0 && sy >= 0 && sx < pixels.width() && sy < pixels.height();
        copied[size_t(row) * size_t(std::abs(width)) + size_t(column)] =
            inside ? pixels.Row(sy)[sx] : kOpaque | kColorBits;
      }
    }
  }
  const Rect target = RectOf(x, y, x + width, y + height);
  const std::vector<RegionSpan> spans = SpansOnSurface(*dc->port, OutlineRect(target));
  // The target's corner on the surface before clipping. Indexing from it keeps the picture in
  // place when the clip cuts its edge: with the corner at column 10 and a span starting at 12, the
  // first pixel comes from copied column 2.
  const int32_t left = target.left - dc->port->portRect.left, top = target.top - dc->port->portRect.top;
  SurfacePixels pixels(dc->port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t row = span.top; row < span.bottom; ++row) {
      uint32_t* line = pixels.Row(row);
      for (int32_t column = span.x0; column < span.x1; ++column) {
        const uint32_t from =
            copied.empty() ? 0 : copied[size_t(row - top) * size_t(std::abs(width)) + size_t(column - left)];
        line[column] = Rop(rop, line[column], from, brush.value_or(0));
      }
    }
  }
  return true;
}

bool TextOut(HDC handle, int32_t x, int32_t y, const char* text, int32_t count) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr) return false;
  if (!Prepare(*dc)) return true;
  const TextScope scope(*dc);
  // The y coordinate is the top of the line. Ampersands are drawn as they stand, unlike in
  // DrawText.
  scope.Draw(x, y, TextOf(text, count));
  return true;
}

int32_t DrawText(HDC handle, const char* text, int32_t count, RECT* rect, UINT format) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
  if (!Prepare(*dc)) return 0;
  std::string all = TextOf(text, count);
  // Prefixes are removed before measuring, so the marker characters do not count towards widths or
  // line breaks.
  if (!(format & DT_NOPREFIX)) all = DropPrefixes(all);
  const TextScope scope(*dc);
  const std::vector<std::string> lines = BreakLines(scope, all, format, rect->right - rect->left);
  const int32_t lineHeight = scope.Height();
  const int32_t height = lineHeight * int32_t(lines.size());
  // Measures without drawing: the left and top stay, and the right and bottom move to fit. Three
  // lines of 16 pixels put the bottom 48 below the top. MeasureText in the message boxes calls
  // this twice, first for the natural width and then wrapped at the width it settled on.
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, scope.Width(line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int32_t top = rect->top;
  // Vertical placement applies to single lines only. In a rectangle 40 high a line of 16 starts 12
  // below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  if (!(format & DT_NOCLIP)) {
    // The rectangle needs no shift, because the private port's coordinates are the logical ones.
    // The narrower clip lasts until the next Prepare.
    TbRegion* clip = dc->port->clip;
    clip->spans = RegionCombine(clip->spans, OutlineRect(RectOf(rect->left, rect->top, rect->right, rect->bottom)),
                                RegionOp::kIntersect);
  }
  for (const std::string& line : lines) {
    const int32_t width = scope.Width(line);
    int32_t left = rect->left;
    // Each line is placed by its own width: a line of 60 in a rectangle of 100 starts 20 from the
    // left.
    if (format & DT_CENTER) left = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT) left = rect->right - width;
    if (!line.empty()) scope.Draw(left, top, line);
    top += lineHeight;
  }
  return height;
}

bool GetTextExtentPoint32(HDC handle, const char* text, int32_t count, SIZE* size) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc* dc = FindDc(handle);
  if (dc == nullptr || text == nullptr || size == nullptr) return false;
  if (!Prepare(*dc)) {
    // A context with nothing to draw on still measures, on a scratch surface.
    static DrawSurface* const scratch = DrawSurfaceNew(1, 1);
    // The private port must exist for the font settings. Leaving it on the scratch surface is
    // harmless to later drawing, which goes through Prepare and gets the real surface or stops.
    if (dc->port == nullptr) dc->port = TbPortNewOnSurface(scratch);
    if (dc->port == nullptr) return false;
    dc->port->surface = scratch;
  }
  const TextScope scope(*dc);
  *size = SIZE{scope.Width(TextOf(text, count)), scope.Height()};
  return true;
}

HDC GdiPaintDc(HWND window, const cairo_region_t* update) {
  const HDC handle = GetDC(window);
  // No update region means the whole window may be painted. A region without rectangles is
  // different: it gives an empty clip, and nothing is drawn.
  if (handle == 0 || update == nullptr) return handle;
  std::vector<RegionSpan> clip;
  for (int i = 0; i < cairo_region_num_rectangles(update); ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(update, i, &box);
    // The boxes hold a position and a size, so the far edges are computed here, and the union
    // gathers them into one clip. The caller keeps the update region.
    clip = RegionCombine(clip, OutlineRect(RectOf(box.x, box.y, box.x + box.width, box.y + box.height)),
                         RegionOp::kUnion);
  }
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  FindDc(handle)->state.clip = std::move(clip);
  return handle;
}

void GdiForgetWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  for (auto& entry : gDcs) {
    if (entry.second.window != window) continue;
    // The context and its handle stay, so the program can still release it. From now on SurfaceOf
    // gives no surface, and drawing calls do nothing.
    entry.second.detached = true;
  }
}

HDC GdiDcForPort(TbPort* port) {
  if (port == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  Dc dc;
  // The port is borrowed and must outlive the context, since its surface, origin and clip are read
  // at each drawing call. Such a context is ended with DeleteDC, as ReleaseDC refuses it.
  dc.boundPort = port;
  return AddDc(std::move(dc));
}

bool GdiRegionCopyTo(HRGN handle, TbRegion* out) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  const GdiObject* region = FindKind(handle, Kind::kRegion);
  if (region == nullptr || out == nullptr) return false;
  // Copies the spans, so the two regions are independent afterwards. On failure `out` is left
  // alone.
  out->spans = region->spans;
  return true;
}
