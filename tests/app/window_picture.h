// A window's picture as the scripts' picture step writes it, read back: its
// pixels as 0xRRGGBB, addressed by the window's client coordinates (the
// frame and caption of the window lie around them).
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/manager/window.h"

class Picture {
 public:
  explicit Picture(const std::string& path) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      width_ = cairo_image_surface_get_width(image);
      height_ = cairo_image_surface_get_height(image);
      const int stride = cairo_image_surface_get_stride(image);
      const unsigned char* data = cairo_image_surface_get_data(image);
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          pixels_.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(image);
    left_ = GetSystemMetrics(SM_CXFRAME);
    top_ = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  }
  bool Read() const { return !pixels_.empty(); }
  // The client area's size: the picture less the frame around it and the
  // caption above.
  int ClientWidth() const { return width_ - 2 * left_; }
  int ClientHeight() const { return height_ - top_ - left_; }
  // A point outside the picture reads as a value no pixel has.
  static constexpr uint32_t kOutside = 0x1000000;
  uint32_t At(int x, int y) const {
    const int px = x + left_, py = y + top_;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return kOutside;
    return pixels_[size_t(py) * size_t(width_) + size_t(px)];
  }

 private:
  std::vector<uint32_t> pixels_;
  int width_ = 0, height_ = 0, left_ = 0, top_ = 0;
};
