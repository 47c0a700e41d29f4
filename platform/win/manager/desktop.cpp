// The headless desktop: the windows' surfaces, frames and captions
// composited in z-order into one screen-sized surface. Only the areas that
// changed since the last composition are redrawn.
#include "platform/win/manager/paint.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/win/backend/backend.h"
#include "platform/win/manager/menu_internal.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/window.h"

namespace {

// Takes 0xAARRGGBB and scales each byte to cairo's range of 0 to 1: 0xFF800000 becomes red 0.502,
// green 0, blue 0, alpha 1.
void SetColour(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// cairo_clip intersects with the clip already in force, so a clip can only narrow until the
// caller's cairo_restore.
void ClipTo(cairo_t* cr, const RECT& r) {
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
}

void ClipToRegion(cairo_t* cr, const cairo_region_t* region) {
  const int count = cairo_region_num_rectangles(region);
  // All boxes go into one path before the single clip, which gives their union. Clipping box by
  // box would intersect them and leave nothing of separate boxes.
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(region, i, &box);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  }
  cairo_clip(cr);
}

// A flat frame: one colour for the border and caption, the title at the
// left, a close box at the right of windows with a system menu.
void DrawFrame(cairo_t* cr, const WinWindow& window, bool active) {
  const WinFrame frame = WinFrameOf(window.style, window.exStyle);
  if (frame.border == 0 && frame.caption == 0) return;
  const RECT& r = window.rect;
  const bool captioned = frame.caption > 0;
  // The colour fills the whole rectangle, client area included; DrawWindow paints the menu bar,
  // the client surface and the children over it afterwards.
  SetColour(cr, WinSystemColour(captioned ? (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)
                                          : COLOR_WINDOWFRAME));
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
  if (!captioned) return;
  const double top = r.top + frame.border;
  if (window.style & WS_SYSMENU) {
    const double size = frame.caption, left = r.right - frame.border - size;
    SetColour(cr, WinSystemColour(COLOR_CAPTIONTEXT));
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, left + 7, top + 7);
    cairo_line_to(cr, left + size - 7, top + size - 7);
    cairo_move_to(cr, left + size - 7, top + 7);
    cairo_line_to(cr, left + 7, top + size - 7);
    cairo_stroke(cr);
  }
  cairo_save(cr);
  // The clip stops the title one caption height short of the right border, so that a long title
  // cannot run into the close box.
  ClipTo(cr, RECT{r.left + frame.border, r.top + frame.border, r.right - frame.border - frame.caption,
                  r.top + frame.border + frame.caption});
  SetColour(cr, WinSystemColour(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 12);
  cairo_move_to(cr, r.left + frame.border + 6, top + frame.caption - 7);
  cairo_show_text(cr, window.text.c_str());
  cairo_restore(cr);
}

// A framed window's frame colour fills its whole rectangle before anything
// else is drawn, so nothing behind it shows through.
bool CoversItsRectangle(const WinWindow& window) {
  const WinFrame frame = WinFrameOf(window.style, window.exStyle);
  if (frame.border == 0 && frame.caption == 0) return false;
  const bool captioned = frame.caption > 0;
  // Both caption states must be opaque, so the answer does not depend on captionActive. A needless
  // false only costs extra drawing, but a wrong true would leave old pixels where the window lets
  // the background through.
  const int32_t colours[] = {captioned ? COLOR_ACTIVECAPTION : COLOR_WINDOWFRAME, COLOR_INACTIVECAPTION};
  return std::all_of(std::begin(colours), std::end(colours),
                     [](int32_t colour) { return (WinSystemColour(colour) >> 24) == 0xFF; });
}

// Draws a window and then, by recursion, its children on top. A hidden or minimized window returns
// early and takes its whole subtree with it.
void DrawWindow(cairo_t* cr, HWND id) {
  const WinWindow* window = WinFind(id);
  if (window == nullptr || !(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE)) return;
  cairo_save(cr);
  ClipTo(cr, window->rect);
  DrawFrame(cr, *window, window->captionActive);
  WinDrawMenuBar(cr, *window);
  const RECT client = WinClientScreenRect(*window);
  // This narrows the clip to the client area, so neither the surface nor a child can paint over
  // the frame.
  ClipTo(cr, client);
  if (window->surface != nullptr) {
    cairo_set_source_surface(cr, DrawSurfaceCairo(window->surface), client.left, client.top);
    cairo_paint(cr);
  }
  // The list runs from front to back; walking it in reverse lets the front child land on top.
  for (auto child = window->children.rbegin(); child != window->children.rend(); ++child)
    DrawWindow(cr, *child);
  cairo_restore(cr);
}

}  // namespace

void WinDesktopDirty(const RECT& screenRect) {
  if (WinRectEmpty(screenRect)) return;
  WinState& state = WinGlobals();
  // The mutex has to be recursive: WinDesktopCompose calls this function while it holds the lock.
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (state.desktopDirty == nullptr) state.desktopDirty = cairo_region_create();
  // Cairo wants a size instead of the far edges: 10, 20, 110, 70 becomes x 10, y 20, width 100,
  // height 50.
  const cairo_rectangle_int_t box{screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                                  screenRect.bottom - screenRect.top};
  cairo_region_union_rectangle(state.desktopDirty, &box);
}

void WinDesktopDirtyWindow(const WinWindow& window) { WinDesktopDirty(WinVisibleScreenRect(window)); }

// The surface returned belongs to the shared state and is reused by later calls, so callers must
// not free it.
DrawSurface* WinDesktopCompose() {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (state.desktop == nullptr) {
    state.desktop = DrawSurfaceNew(kWinScreenWidth, kWinScreenHeight);
    // A new surface shows nothing yet, so the whole screen counts as changed.
    WinDesktopDirty(RECT{0, 0, kWinScreenWidth, kWinScreenHeight});
  }
  // With nothing changed the last picture still holds, and the backend gets no new frame.
  if (state.desktopDirty == nullptr || cairo_region_is_empty(state.desktopDirty)) return state.desktop;
  // Front to back, each window gets the dirty area no opaque window in
  // front of it covers, so that every pixel is drawn once; then they are
  // drawn back to front, because a window without a frame lets the ones
  // behind it show through.
  std::vector<std::pair<HWND, cairo_region_t*>> parts;
  // Shrinks as the walk goes back. If x 0 to 100 is dirty, an opaque front window over 0 to 60
  // gets that part, and one behind it over 40 to 100 gets only 60 to 100.
  cairo_region_t* uncovered = cairo_region_copy(state.desktopDirty);
  for (HWND top : state.topLevels) {
    const WinWindow* window = WinFind(top);
    if (window == nullptr || !(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE)) continue;
    const RECT& r = window->rect;
    const cairo_rectangle_int_t box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    cairo_region_t* part = cairo_region_copy(uncovered);
    cairo_region_intersect_rectangle(part, &box);
    if (cairo_region_is_empty(part)) {
      cairo_region_destroy(part);
      continue;
    }
    // parts now owns the region; the drawing loop below destroys it after use.
    parts.emplace_back(top, part);
    if (CoversItsRectangle(*window)) cairo_region_subtract_rectangle(uncovered, &box);
  }
  cairo_t* cr = cairo_create(DrawSurfaceCairo(state.desktop));
  // Areas under windows that do not cover their rectangle are still in this region, so they get
  // the background before those windows are drawn.
  if (!cairo_region_is_empty(uncovered)) {
    cairo_save(cr);
    ClipToRegion(cr, uncovered);
    SetColour(cr, WinSystemColour(COLOR_BACKGROUND));
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_region_destroy(uncovered);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    cairo_save(cr);
    ClipToRegion(cr, part->second);
    DrawWindow(cr, part->first);
    cairo_restore(cr);
    cairo_region_destroy(part->second);
  }
  cairo_destroy(cr);
  // The backend needs the region to know what changed, so it is handed over before being destroyed
  // and replaced by an empty one.
  WinBackendFrame(state.desktop, state.desktopDirty);
  cairo_region_destroy(state.desktopDirty);
  state.desktopDirty = cairo_region_create();
  return state.desktop;
}

namespace {

// The window drawn with its top-left at the surface's; a hidden window is
// drawn as it would appear shown.
bool DrawWindowInto(HWND id, DrawSurface* image) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || image == nullptr) return false;
  cairo_t* cr = cairo_create(DrawSurfaceCairo(image));
  // DrawWindow works in screen coordinates; for a window at 200, 150 this shift brings its corner
  // to 0, 0.
  cairo_translate(cr, -window->rect.left, -window->rect.top);
  const uint32_t style = window->style;
  // DrawWindow skips hidden and minimized windows, so the style is changed for this one call and
  // put back right after it. Children keep their own styles, and hidden ones stay undrawn.
  window->style = (style | WS_VISIBLE) & ~WS_MINIMIZE;
  DrawWindow(cr, id);
  window->style = style;
  cairo_destroy(cr);
  return true;
}

}  // namespace

// Id 0 writes the composed desktop. Any other id draws that window into a temporary image, which
// is freed whether or not the write succeeds.
bool WinWritePng(HWND id, const char* path) {
  if (id == 0) return DrawSurfaceWritePng(WinDesktopCompose(), path);
  const WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  const RECT r = window->rect;
  DrawSurface* image = DrawSurfaceNew(r.right - r.left, r.bottom - r.top);
  if (image == nullptr) return false;
  DrawSurfaceSetOwner(image, id);
  DrawWindowInto(id, image);
  const bool written = DrawSurfaceWritePng(image, path);
  DrawSurfaceFree(image);
  return written;
}

bool PrintWindow(HWND id, HDC dc, UINT /*flags*/) {
  // Drawing goes straight to the bitmap selected into the DC, with the window's corner at the
  // bitmap's; the DC's own drawing state is not used.
  const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  return bitmap != 0 && DrawWindowInto(id, GdiBitmapSurface(bitmap));
}
