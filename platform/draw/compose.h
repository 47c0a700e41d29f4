// Our own compositing of the transfer modes on a port's pixels: cairo
// draws nothing here, so every mode is exact to the pixel and the
// reversible modes (XOR, invert, hilite) give the pixels back when repeated.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/draw/outline.h"
#include "platform/draw/port.h"
#include "platform/draw/region_spans.h"

// A surface pixel: the alpha byte over the colour bits (0xRRGGBB).
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColorBits = 0x00FFFFFFu;

struct Paint {
  int16_t mode;
  TbPattern pattern;
  uint32_t fore, back;  // 0xRRGGBB
};

uint32_t RgbOf(const TbRGBColor& color);
// The part of a shape in the port's local coordinates that the clip region,
// the visible region and the surface let through, in surface pixels.
std::vector<RegionSpan> SpansOnSurface(const TbPort& port, const std::vector<RegionSpan>& local);
// The port's clip, its visible region and its surface as one rectangle of
// surface pixels, when both regions are rectangles (as they mostly are):
// shapes drawn through it need no region arithmetic. False when either
// region is not a rectangle.
bool RectangularClipOnSurface(const TbPort& port, RegionSpan* clip);
// The surface pixels of a line one pixel wide between two points (the
// port's local coordinates) that lie in the rectangle, each pixel in one
// span only; exactly the pixels of SpansOnSurface(OutlineLine(from, to,
// {1, 1})) when the rectangle is RectangularClipOnSurface's. With
// leaveOutEnd the end point is left out.
std::vector<RegionSpan> ThinLineOnSurface(const TbPort& port, const RegionSpan& clip, Point from, Point to,
                                          bool leaveOutEnd);
void PaintSpans(TbPort* port, const std::vector<RegionSpan>& surfaceSpans, const Paint& paint);
// Sets count pixels from first to the value: a large fill (a window's
// ground) costs a few copies instead of a step per pixel.
void FillRowPiece(uint32_t* first, int32_t count, uint32_t value);
void InvertSpans(TbPort* port, const std::vector<RegionSpan>& surfaceSpans);

// Raw access to a surface's premultiplied pixels between flush and
// mark-dirty, as cairo requires around direct writes.
class SurfacePixels {
 public:
  explicit SurfacePixels(DrawSurface* surface);
  ~SurfacePixels();
  SurfacePixels(const SurfacePixels&) = delete;
  SurfacePixels& operator=(const SurfacePixels&) = delete;
  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(data_ + y * stride_); }
  int32_t stridePixels() const { return stride_ / 4; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  cairo_surface_t* image_;
  unsigned char* data_;
  int32_t stride_, width_, height_;
};

// Visits every row piece of the spans (surface pixels) once, as
// visit(y, x0, x1), in the order in which a copy that gives each pixel the
// pixel dx across and dy down on the same surface reads every pixel before
// it writes over it: rows upward when the source lies above, pieces of a
// row right to left when it lies to the left, so a scroll needs no copy of
// the pixels first.
template <typename Visit>
void ForEachRunReadingFirst(const std::vector<RegionSpan>& spans, int32_t dx, int32_t dy, Visit visit) {
  const bool backward = dy < 0 || (dy == 0 && dx < 0);
  size_t band = backward ? spans.size() : 0;
  while (backward ? band > 0 : band < spans.size()) {
    // The spans of one band share their rows: [first, last).
    size_t first = band, last = band;
    if (backward) {
      --first;
      while (first > 0 && spans[first - 1].top == spans[last - 1].top) --first;
    } else {
      while (last < spans.size() && spans[last].top == spans[first].top) ++last;
    }
    const int32_t top = spans[first].top, bottom = spans[first].bottom;
    for (int32_t row = 0; row < bottom - top; ++row) {
      const int32_t y = backward ? bottom - 1 - row : top + row;
      for (size_t k = 0; k < last - first; ++k) {
        const RegionSpan& span = spans[backward ? last - 1 - k : first + k];
        visit(y, span.x0, span.x1);
      }
    }
    band = backward ? first : last;
  }
}

// Scales a width x height image into the rectangle (local coordinates of
// the current port) through its clip and visible region: `put(pixel, index)`
// is called for every surface pixel with the index (row by row) of the
// image pixel whose area holds the surface pixel's top-left.
template <typename Put>
void PlotScaled(const Rect* rect, int32_t width, int32_t height, Put put) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || rect == nullptr || width <= 0 || height <= 0) return;
  const int64_t across = int64_t(rect->right) - rect->left, down = int64_t(rect->bottom) - rect->top;
  if (across <= 0 || down <= 0) return;
  const std::vector<RegionSpan> spans = SpansOnSurface(*port, OutlineRect(*rect));
  if (spans.empty()) return;
  // Surface pixels back to the rectangle's own coordinates.
  const int64_t dx = int64_t(port->portRect.left) - rect->left, dy = int64_t(port->portRect.top) - rect->top;
  SurfacePixels pixels(port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      const size_t first = size_t((y + dy) * height / down) * size_t(width);
      for (int32_t x = span.x0; x < span.x1; ++x) put(row[x], first + size_t((x + dx) * width / across));
    }
  }
}
