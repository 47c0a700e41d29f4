// Drawing surfaces: the pixels a window, an offscreen world or the desktop
// draws into, as cairo image surfaces of 32-bit premultiplied ARGB. A port
// and a window's device context draw on the same surface; the window layer
// composites the windows' surfaces into the desktop's. A surface has an
// owner (the window id, 0 for none), so that what is drawn on it can be
// told apart in the journal of drawn text.
#pragma once
#include <cairo.h>

#include <cstdint>

struct DrawSurface;

// The pixel format of every surface, the desktop's included.
constexpr cairo_format_t kDrawSurfaceFormat = CAIRO_FORMAT_ARGB32;

// A surface of width x height pixels, cleared to transparent black; null
// when the size is not positive or memory ran out.
DrawSurface* DrawSurfaceNew(int32_t width, int32_t height);
void DrawSurfaceFree(DrawSurface* surface);
// Gives the surface a new size; what it held is kept where the two overlap,
// the rest is transparent black. False (the surface unchanged) on failure.
bool DrawSurfaceResize(DrawSurface* surface, int32_t width, int32_t height);

int32_t DrawSurfaceWidth(const DrawSurface* surface);
int32_t DrawSurfaceHeight(const DrawSurface* surface);
// Cairo's surface, to draw on or read: from then on a resize copies what
// the surface holds (one never handed out holds only transparent black).
cairo_surface_t* DrawSurfaceCairo(DrawSurface* surface);

void DrawSurfaceSetOwner(DrawSurface* surface, uint32_t owner);
uint32_t DrawSurfaceOwner(const DrawSurface* surface);

// The pixel at x, y as 0xAARRGGBB (not premultiplied); 0 outside.
uint32_t DrawSurfacePixel(DrawSurface* surface, int32_t x, int32_t y);
// Fills the whole surface with one colour (0xAARRGGBB).
void DrawSurfaceFill(DrawSurface* surface, uint32_t argb);
// Writes the surface as a PNG file; false when it could not be written.
bool DrawSurfaceWritePng(DrawSurface* surface, const char* path);
