// A child window's position is in its parent's client coordinates, so a
// placement in a parent works in those and a top-level one in the screen's.
#include "ui/toolkit/window_placement.h"

#include "core/ui_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"

namespace {

// Computes window positions and sizes from the system's rectangles and applies them with
// SetWindowPos, keeping no state between calls. CenterWindowOver and PlaceWindowOnMonitor both end
// in MoveKeepingSize but differ in flags: the first raises and shows the window, the second leaves
// stacking order and activation alone. PlacedRect gives a child's rectangle in the coordinates
// SetWindowPos expects for it.
int32_t Width(const RECT& rect) { return rect.right - rect.left; }
int32_t Height(const RECT& rect) { return rect.bottom - rect.top; }

bool IsChildWindow(HWND window) { return (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_CHILD) != 0; }

// The window's rectangle in the coordinates it is placed in.
RECT PlacedRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  if (IsChildWindow(window)) {
    // GetWindowRect answers in screen coordinates even for a child: a corner at 120, 90 in a
    // parent whose client area starts at 100, 50 becomes 20, 40.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(GetParent(window), &corners[0]);
    ScreenToClient(GetParent(window), &corners[1]);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return rect;
}

void MoveKeepingSize(HWND window, int32_t x, int32_t y, UINT flags) {
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | flags);
}

}  // namespace

void CenterWindowOver(HWND window, HWND other, bool vertically) {
  if (other == 0) return;
  RECT own{}, over{};
  GetWindowRect(window, &own);
  GetWindowRect(other, &over);
  const int32_t x = over.left + (Width(over) - Width(own)) / 2;
  int32_t y = vertically ? over.top + (Height(over) - Height(own)) / 2 : over.bottom - Height(own);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The bottom is bounded before the top, so a window taller than the screen ends at 0 with its
  // top edge visible.
  if (y + Height(own) > screenHeight) y = screenHeight - Height(own);
  if (y < 0) y = 0;
  MoveKeepingSize(window, x, y, SWP_SHOWWINDOW);
}

void PlaceWindowOnMonitor(HWND window, bool keepTop, bool overFrame) {
  const RECT own = PlacedRect(window);
  const HWND frame = gProgram.GetFrameWindow();
  if (overFrame && frame != 0) {
    RECT over{};
    GetWindowRect(frame, &over);
    const int32_t x = over.left + (Width(over) - Width(own)) / 2;
    int32_t y = over.top + (Height(over) - Height(own)) / 2;
    // Happens when the window is taller than the frame: frame top 50, heights 300 and 400, gives
    // 0, which becomes 51.
    if (y < over.top) y = over.top + 1;
    MoveKeepingSize(window, x, y, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (IsChildWindow(window)) GetClientRect(GetParent(window), &area);
  const int32_t x = area.left + (Width(area) - Width(own)) / 2;
  int32_t y = keepTop ? own.top : area.top + (Height(area) - Height(own)) / 2;
  // This floor applies to a top kept by keepTop as well.
  const int32_t lowestTop = GetSystemMetrics(SM_CYSIZE);
  if (y < lowestTop) y = lowestTop;
  MoveKeepingSize(window, x, y, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetWindowClientSize(HWND window, int32_t width, int32_t height) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // Outer less client size is the border: 416 outside and 400 inside turn a wanted 300 into 316.
  SetWindowPos(window, 0, 0, 0, width + Width(outer) - Width(client), height + Height(outer) - Height(client),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT GetMousePosInWindow(HWND window) {
  const uint32_t position = GetMessagePos();
  // The macros read signed halves, so positions left of or above the primary monitor stay
  // negative.
  POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  ScreenToClient(window, &point);
  return point;
}
