// PNG images made in tests, for pictures whose pixels a test knows.
#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline cairo_status_t AppendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A PNG of the pixels (0xAARRGGBB, rows top first), written by cairo.
inline std::vector<uint8_t> MakePng(int width, int height, const std::vector<uint32_t>& pixels) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t argb = pixels[size_t(y * width + x)], alpha = argb >> 24;
      uint32_t premultiplied = alpha << 24;
      for (int shift = 0; shift < 24; shift += 8) premultiplied |= (((argb >> shift) & 0xFF) * alpha / 255) << shift;
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = premultiplied;
    }
  }
  cairo_surface_mark_dirty(image);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(image, AppendPngBytes, &png);
  cairo_surface_destroy(image);
  return png;
}

// A classic picture of height x width (its frame from 0, 0) holding a grey
// one-pixel PNG.
inline std::vector<uint8_t> ClassicPictureBytes(int16_t height, int16_t width) {
  std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                                uint8_t(width)};
  const std::vector<uint8_t> png = MakePng(1, 1, {0xFF808080});
  bytes.insert(bytes.end(), png.begin(), png.end());
  return bytes;
}
