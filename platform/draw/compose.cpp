// Pixels are written opaque: a mode computes a colour, and XOR and invert
// flip the colour bits of a pixel while making it opaque, so repeating them
// restores every opaque pixel (all that windows and offscreen worlds hold).
#include "platform/draw/compose.h"

#include <algorithm>
#include <cstring>

namespace {

// The Toolbox's own value of the highlight mode, accepted beside ours.
constexpr int16_t kToolboxHiliteMode = 50;

uint32_t Apply(int16_t mode, bool bit, uint32_t pixel, const Paint& paint, uint32_t hilite) {
  if (mode == kTbModeHilite || mode == kToolboxHiliteMode) {
    if (!bit || (pixel & kOpaque) != kOpaque) return pixel;
    const uint32_t color = pixel & kColorBits;
    if (color == paint.back) return kOpaque | hilite;
    if (color == hilite) return kOpaque | paint.back;
    return pixel;
  }
  if (mode >= 0 && mode <= kTbModeNotPatBic && (mode & 4) != 0) bit = !bit;
  switch (mode >= 0 && mode <= kTbModeNotPatBic ? mode & 3 : kTbModeSrcOr) {
    case kTbModeSrcCopy: return kOpaque | (bit ? paint.fore : paint.back);
    case kTbModeSrcXor: return bit ? (pixel ^ kColorBits) | kOpaque : pixel;
    case kTbModeSrcBic: return bit ? kOpaque | paint.back : pixel;
    default: return bit ? kOpaque | paint.fore : pixel;
  }
}

// What a mode puts where its pattern bit is clear ([0]) and set ([1]),
// when that does not depend on the pixel there: a value, or nothing (the
// pixel stays). False for the modes that read the pixel (XOR, highlight).
struct BitWrites {
  bool writes[2];
  uint32_t value[2];
};

bool WritesWithoutReading(const Paint& paint, BitWrites* out) {
  const int16_t mode = paint.mode;
  if (mode == kTbModeHilite || mode == kToolboxHiliteMode) return false;
  const bool inRange = mode >= 0 && mode <= kTbModeNotPatBic;
  const int16_t operation = inRange ? int16_t(mode & 3) : int16_t(kTbModeSrcOr);
  if (operation == kTbModeSrcXor) return false;
  for (int given = 0; given < 2; ++given) {
    const bool bit = inRange && (mode & 4) != 0 ? given == 0 : given == 1;
    switch (operation) {
      case kTbModeSrcCopy:
        out->writes[given] = true;
        out->value[given] = kOpaque | (bit ? paint.fore : paint.back);
        break;
      case kTbModeSrcBic:
        out->writes[given] = bit;
        out->value[given] = kOpaque | paint.back;
        break;
      default:
        out->writes[given] = bit;
        out->value[given] = kOpaque | paint.fore;
        break;
    }
  }
  return true;
}

}  // namespace

void FillRowPiece(uint32_t* first, int32_t count, uint32_t value) {
  if (count <= 0) return;
  // One store, then copies of what is already filled, each twice as long.
  first[0] = value;
  for (int32_t filled = 1; filled < count;) {
    const int32_t copied = std::min(filled, count - filled);
    std::memcpy(first + filled, first, size_t(copied) * sizeof *first);
    filled += copied;
  }
}

SurfacePixels::SurfacePixels(DrawSurface* surface) : image_(DrawSurfaceCairo(surface)) {
  cairo_surface_flush(image_);
  data_ = cairo_image_surface_get_data(image_);
  stride_ = cairo_image_surface_get_stride(image_);
  width_ = cairo_image_surface_get_width(image_);
  height_ = cairo_image_surface_get_height(image_);
}

SurfacePixels::~SurfacePixels() { cairo_surface_mark_dirty(image_); }

uint32_t RgbOf(const TbRGBColor& color) {
  return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

std::vector<RegionSpan> SpansOnSurface(const TbPort& port, const std::vector<RegionSpan>& local) {
  // A rectangle through a rectangular clip (most fills) needs no region
  // arithmetic.
  RegionSpan clip;
  if (local.size() == 1 && RectangularClipOnSurface(port, &clip)) {
    const RegionSpan& shape = local.front();
    const RegionSpan inside{std::max(shape.top - port.portRect.top, clip.top),
                            std::min(shape.bottom - port.portRect.top, clip.bottom),
                            std::max(shape.x0 - port.portRect.left, clip.x0),
                            std::min(shape.x1 - port.portRect.left, clip.x1)};
    if (inside.top >= inside.bottom || inside.x0 >= inside.x1) return {};
    return {inside};
  }
  std::vector<RegionSpan> spans = RegionCombine(local, port.clip->spans, RegionOp::kIntersect);
  spans = RegionCombine(spans, port.visible->spans, RegionOp::kIntersect);
  RegionShift(&spans, -port.portRect.left, -port.portRect.top);
  const std::vector<RegionSpan> surface{
      {0, DrawSurfaceHeight(port.surface), 0, DrawSurfaceWidth(port.surface)}};
  return RegionCombine(spans, surface, RegionOp::kIntersect);
}

bool RectangularClipOnSurface(const TbPort& port, RegionSpan* clip) {
  const std::vector<RegionSpan>& clipSpans = port.clip->spans;
  const std::vector<RegionSpan>& visibleSpans = port.visible->spans;
  if (clipSpans.size() > 1 || visibleSpans.size() > 1) return false;
  *clip = RegionSpan{0, 0, 0, 0};
  if (clipSpans.empty() || visibleSpans.empty()) return true;
  const RegionSpan& a = clipSpans.front();
  const RegionSpan& b = visibleSpans.front();
  const int32_t dh = -port.portRect.left, dv = -port.portRect.top;
  clip->top = std::max({a.top + dv, b.top + dv, 0});
  clip->bottom = std::min({a.bottom + dv, b.bottom + dv, DrawSurfaceHeight(port.surface)});
  clip->x0 = std::max({a.x0 + dh, b.x0 + dh, 0});
  clip->x1 = std::min({a.x1 + dh, b.x1 + dh, DrawSurfaceWidth(port.surface)});
  if (clip->top >= clip->bottom || clip->x0 >= clip->x1) *clip = RegionSpan{0, 0, 0, 0};
  return true;
}

std::vector<RegionSpan> ThinLineOnSurface(const TbPort& port, const RegionSpan& clip, Point from, Point to,
                                          bool leaveOutEnd) {
  std::vector<RegionSpan> spans;
  const int32_t dh = -port.portRect.left, dv = -port.portRect.top;
  ForEachLinePoint(from, to, [&](int32_t x, int32_t y) {
    if (leaveOutEnd && x == to.h && y == to.v) return;
    x += dh;
    y += dv;
    if (x < clip.x0 || x >= clip.x1 || y < clip.top || y >= clip.bottom) return;
    // Neighbouring points join the run they continue: a straight line is
    // one span, a slanted one a span per run.
    if (!spans.empty()) {
      RegionSpan& last = spans.back();
      if (last.bottom == last.top + 1 && last.top == y && (last.x1 == x || last.x0 == x + 1)) {
        last.x0 = std::min(last.x0, x);
        last.x1 = std::max(last.x1, x + 1);
        return;
      }
      if (last.x1 == last.x0 + 1 && last.x0 == x && (last.bottom == y || last.top == y + 1)) {
        last.top = std::min(last.top, y);
        last.bottom = std::max(last.bottom, y + 1);
        return;
      }
    }
    spans.push_back({y, y + 1, x, x + 1});
  });
  return spans;
}

void PaintSpans(TbPort* port, const std::vector<RegionSpan>& surfaceSpans, const Paint& paint) {
  TbRGBColor hiliteColor;
  TbHiliteColorGet(&hiliteColor);
  const uint32_t hilite = RgbOf(hiliteColor);
  SurfacePixels pixels(port->surface);
  BitWrites uniform{};
  const bool withoutReading = WritesWithoutReading(paint, &uniform);
  for (const RegionSpan& span : surfaceSpans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      // Patterns line up with the surface's pixels, so an area drawn in two
      // pieces shows one seamless pattern.
      const uint8_t bits = paint.pattern.bits[y & 7];
      // A row of the pattern all set or all clear, in a mode that does not
      // read the pixel, gives every pixel of the piece the same value or
      // leaves them all (most fills and erases are such rows).
      if (withoutReading && (bits == 0x00 || bits == 0xFF)) {
        const int given = bits == 0xFF ? 1 : 0;
        if (uniform.writes[given]) FillRowPiece(row + span.x0, span.x1 - span.x0, uniform.value[given]);
        continue;
      }
      for (int32_t x = span.x0; x < span.x1; ++x) {
        row[x] = Apply(paint.mode, (bits >> (7 - (x & 7))) & 1, row[x], paint, hilite);
      }
    }
  }
}

void InvertSpans(TbPort* port, const std::vector<RegionSpan>& surfaceSpans) {
  SurfacePixels pixels(port->surface);
  for (const RegionSpan& span : surfaceSpans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      for (int32_t x = span.x0; x < span.x1; ++x) row[x] = (row[x] ^ kColorBits) | kOpaque;
    }
  }
}
