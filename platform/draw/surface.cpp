// Surfaces are plain cairo image surfaces; cairo keeps the pixels, the
// record only adds the owner.
#include "platform/draw/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

struct DrawSurface {
  cairo_surface_t* image = nullptr;
  uint32_t owner = 0;
  // Whether anything may have drawn on the pixels: set whenever cairo's
  // surface is handed out or filled. Until then every pixel is zero.
  bool drawn = false;
};

namespace {

const cairo_user_data_key_t kPixelsKey{};

// A surface's own block of pixels.
struct Pixels {
  void* data;
  size_t bytes;
  bool mapped;
};

// Blocks this large come straight from the system, zeroed and untouched.
constexpr size_t kMappedPixelBytes = size_t(64) << 10;

void FreePixels(void* record) {
  auto* pixels = static_cast<Pixels*>(record);
  if (pixels->mapped)
    munmap(pixels->data, pixels->bytes);
  else
    std::free(pixels->data);
  delete pixels;
}

// The pixels are zeroed pages of the system rather than cairo's, which
// clears them with memset: so the pages of a surface cost nothing until
// something is drawn on them (most windows made at start-up are hidden,
// and most of a large window is never drawn before it is resized).
cairo_surface_t* NewImage(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int32_t stride = cairo_format_stride_for_width(kDrawSurfaceFormat, width);
  if (stride <= 0) return nullptr;
  auto* pixels = new (std::nothrow) Pixels{nullptr, size_t(height) * size_t(stride), false};
  if (pixels == nullptr) return nullptr;
  pixels->mapped = pixels->bytes >= kMappedPixelBytes;
  if (pixels->mapped) {
    pixels->data = mmap(nullptr, pixels->bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels->data == MAP_FAILED) pixels->data = nullptr;
  } else {
    pixels->data = std::calloc(1, pixels->bytes);
  }
  if (pixels->data == nullptr) {
    delete pixels;
    return nullptr;
  }
  cairo_surface_t* image = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels->data),
                                                               kDrawSurfaceFormat, width, height, stride);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(image, &kPixelsKey, pixels, FreePixels) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    FreePixels(pixels);
    return nullptr;
  }
  return image;
}

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha) { return uint8_t(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha); }

}  // namespace

DrawSurface* DrawSurfaceNew(int32_t width, int32_t height) {
  cairo_surface_t* image = NewImage(width, height);
  if (image == nullptr) return nullptr;
  auto* surface = new (std::nothrow) DrawSurface;
  if (surface == nullptr) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  surface->image = image;
  return surface;
}

void DrawSurfaceFree(DrawSurface* surface) {
  if (surface == nullptr) return;
  cairo_surface_destroy(surface->image);
  delete surface;
}

bool DrawSurfaceResize(DrawSurface* surface, int32_t width, int32_t height) {
  if (surface == nullptr) return false;
  // Windows are moved far more often than resized: a surface of the same
  // size keeps its pixels where they are.
  if (width == DrawSurfaceWidth(surface) && height == DrawSurfaceHeight(surface)) return true;
  cairo_surface_t* image = NewImage(width, height);
  if (image == nullptr) return false;
  // Most windows are resized several times while the program lays them out
  // at start-up, before anything is drawn on them: zeroes need no copy.
  if (!surface->drawn) {
    cairo_surface_destroy(surface->image);
    surface->image = image;
    return true;
  }
  // Only the overlap is copied: the rest of the new pixels is zeroed
  // already, and painting it would touch pages nothing has drawn on.
  cairo_t* cr = cairo_create(image);
  cairo_rectangle(cr, 0, 0, std::min(width, DrawSurfaceWidth(surface)), std::min(height, DrawSurfaceHeight(surface)));
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface->image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface->image);
  surface->image = image;
  return true;
}

int32_t DrawSurfaceWidth(const DrawSurface* surface) {
  return surface != nullptr ? cairo_image_surface_get_width(surface->image) : 0;
}

int32_t DrawSurfaceHeight(const DrawSurface* surface) {
  return surface != nullptr ? cairo_image_surface_get_height(surface->image) : 0;
}

cairo_surface_t* DrawSurfaceCairo(DrawSurface* surface) {
  if (surface == nullptr) return nullptr;
  surface->drawn = true;
  return surface->image;
}

void DrawSurfaceSetOwner(DrawSurface* surface, uint32_t owner) {
  if (surface != nullptr) surface->owner = owner;
}

uint32_t DrawSurfaceOwner(const DrawSurface* surface) { return surface != nullptr ? surface->owner : 0; }

uint32_t DrawSurfacePixel(DrawSurface* surface, int32_t x, int32_t y) {
  if (surface == nullptr || x < 0 || y < 0 || x >= DrawSurfaceWidth(surface) || y >= DrawSurfaceHeight(surface)) return 0;
  cairo_surface_flush(surface->image);
  const unsigned char* row = cairo_image_surface_get_data(surface->image) + y * cairo_image_surface_get_stride(surface->image);
  uint32_t pixel;
  __builtin_memcpy(&pixel, row + x * 4, 4);
  const uint32_t alpha = pixel >> 24;
  return alpha << 24 | uint32_t(Unpremultiply((pixel >> 16) & 0xFF, alpha)) << 16 |
         uint32_t(Unpremultiply((pixel >> 8) & 0xFF, alpha)) << 8 | Unpremultiply(pixel & 0xFF, alpha);
}

void DrawSurfaceFill(DrawSurface* surface, uint32_t argb) {
  if (surface == nullptr) return;
  surface->drawn = true;
  cairo_t* cr = cairo_create(surface->image);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool DrawSurfaceWritePng(DrawSurface* surface, const char* path) {
  if (surface == nullptr || path == nullptr) return false;
  return cairo_surface_write_to_png(surface->image, path) == CAIRO_STATUS_SUCCESS;
}
