// Our own compositing of the transfer modes on a port's pixels: cairo
// draws nothing here, so every mode is exact to the pixel and the
// reversible modes (XOR, invert, hilite) give the pixels back when repeated.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/region_spans.h"

struct Paint {
  int16_t mode;
  TbPattern pattern;
  uint32_t fore, back;  // 0xRRGGBB
};

uint32_t RgbOf(const TbRGBColor& color);
// The part of a shape in the port's local coordinates that the clip region,
// the visible region and the surface let through, in surface pixels.
std::vector<RegionSpan> SpansOnSurface(const TbPort& port, const std::vector<RegionSpan>& local);
void PaintSpans(TbPort* port, const std::vector<RegionSpan>& surfaceSpans, const Paint& paint);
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
