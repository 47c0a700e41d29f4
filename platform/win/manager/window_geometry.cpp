// Where windows are: frames and client areas, coordinates, moving and
// sizing, z-order, visibility and enabling, and hit finding on the desktop.
#include "platform/win/manager/window.h"

#include <algorithm>
#include <atomic>

#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu_internal.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_messages.h"

namespace {

std::vector<HWND>& Siblings(WinState& state, const WinWindow& window) {
  return window.parent != 0 ? WinFind(window.parent)->children : state.topLevels;
}

void OffsetTree(WinWindow& window, int32_t dx, int32_t dy) {
  window.rect = {window.rect.left + dx, window.rect.top + dy, window.rect.right + dx, window.rect.bottom + dy};
  for (HWND child : window.children) OffsetTree(*WinFind(child), dx, dy);
}

// Moves the window within its siblings; top-most windows stay in front of
// the others, and a top-level window's owned pop-ups stay above it.
void PlaceInZ(WinState& state, HWND id, HWND insertAfter) {
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  WinWindow* window = WinFind(id);
  auto& list = Siblings(state, *window);
  if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  auto topmost = [&](HWND other) { return (WinFind(other)->exStyle & WS_EX_TOPMOST) != 0; };
  auto at = list.begin();
  if (insertAfter == HWND_BOTTOM) {
    at = list.end();
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    if (!(window->exStyle & WS_EX_TOPMOST) && window->parent == 0)
      at = std::find_if_not(list.begin(), list.end(), topmost);
  } else {
    at = std::find(list.begin(), list.end(), insertAfter);
    at = at == list.end() ? list.begin() : at + 1;
  }
  list.insert(at, id);
  if (window->parent != 0) return;
  // Owned windows, front first, go right in front of their owner.
  std::vector<HWND> owned;
  for (HWND other : list)
    if (WinFind(other)->owner == id) owned.push_back(other);
  for (HWND other : owned) list.erase(std::find(list.begin(), list.end(), other));
  auto owner = std::find(list.begin(), list.end(), id);
  list.insert(owner, owned.begin(), owned.end());
  for (HWND other : owned) PlaceInZ(state, other, GetWindow(other, GW_HWNDPREV) == 0 ? HWND_TOP : GetWindow(other, GW_HWNDPREV));
}

void InvalidateAfterResize(WinWindow& window, int32_t oldWidth, int32_t oldHeight) {
  RECT client;
  GetClientRect(window.id, &client);
  DrawSurfaceResize(window.surface, std::max(1, int32_t(client.right)), std::max(1, int32_t(client.bottom)));
  const UINT classStyle = window.cls->info.style;
  if (((classStyle & CS_HREDRAW) && client.right != oldWidth) ||
      ((classStyle & CS_VREDRAW) && client.bottom != oldHeight)) {
    InvalidateRect(window.id, nullptr, true);
    return;
  }
  if (client.right > oldWidth) {
    RECT grown{oldWidth, 0, client.right, client.bottom};
    InvalidateRect(window.id, &grown, true);
  }
  if (client.bottom > oldHeight) {
    RECT grown{0, oldHeight, client.right, client.bottom};
    InvalidateRect(window.id, &grown, true);
  }
}

HWND ChildAt(const WinWindow& parent, POINT screen, bool skipDisabled) {
  for (HWND id : parent.children) {
    const WinWindow* child = WinFind(id);
    if (!(child->style & WS_VISIBLE) || (child->style & WS_MINIMIZE) || (skipDisabled && (child->style & WS_DISABLED)))
      continue;
    const RECT& r = child->rect;
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
    const RECT client = WinClientScreenRect(*child);
    if (screen.x >= client.left && screen.x < client.right && screen.y >= client.top && screen.y < client.bottom) {
      const HWND deeper = ChildAt(*child, screen, skipDisabled);
      if (deeper != 0) return deeper;
    }
    return id;
  }
  return 0;
}

// The window's rectangle where SetWindowPos takes it: screen coordinates
// for a top-level window, the parent's client coordinates for a child.
RECT PlacedRect(const WinWindow& window) {
  POINT corner{window.rect.left, window.rect.top};
  if (window.parent != 0) ScreenToClient(window.parent, &corner);
  return {corner.x, corner.y, corner.x + window.rect.right - window.rect.left,
          corner.y + window.rect.bottom - window.rect.top};
}

}  // namespace

WinFrame WinFrameOf(uint32_t style, uint32_t exStyle) {
  WinFrame frame;
  if (style & WS_THICKFRAME)
    frame.border = kWinThickFrame;
  else if (style & (WS_BORDER | WS_DLGFRAME))
    frame.border = kWinThinFrame;
  if (exStyle & WS_EX_CLIENTEDGE) frame.border += 2;
  if ((style & WS_CAPTION) == WS_CAPTION) frame.caption = kWinCaptionHeight;
  return frame;
}

RECT WinClientScreenRect(const WinWindow& window) {
  const WinFrame frame = WinFrameOf(window.style, window.exStyle);
  const int32_t bar = window.menu != 0 && !(window.style & WS_CHILD) ? kWinMenuBarHeight : 0;
  RECT client{window.rect.left + frame.border, window.rect.top + frame.border + frame.caption + bar,
              window.rect.right - frame.border, window.rect.bottom - frame.border};
  client.right = std::max(client.right, client.left);
  client.bottom = std::max(client.bottom, client.top);
  return client;
}

bool WinIsVisible(const WinWindow& window) {
  for (const WinWindow* at = &window; at != nullptr; at = at->parent != 0 ? WinFind(at->parent) : nullptr)
    if (!(at->style & WS_VISIBLE)) return false;
  return true;
}

bool WinIsShown(const WinWindow& window) {
  for (const WinWindow* at = &window; at != nullptr; at = at->parent != 0 ? WinFind(at->parent) : nullptr)
    if (!(at->style & WS_VISIBLE) || (at->style & WS_MINIMIZE)) return false;
  return true;
}

bool WinRectEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT WinIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (WinRectEmpty(r)) r = {0, 0, 0, 0};
  return r;
}

RECT WinVisibleScreenRect(const WinWindow& window) {
  RECT visible = window.rect;
  for (const WinWindow* at = window.parent != 0 ? WinFind(window.parent) : nullptr; at != nullptr;
       at = at->parent != 0 ? WinFind(at->parent) : nullptr)
    visible = WinIntersect(visible, WinClientScreenRect(*at));
  return visible;
}

bool GetWindowRect(HWND id, RECT* rect) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || rect == nullptr) return false;
  *rect = window->rect;
  return true;
}

bool GetClientRect(HWND id, RECT* rect) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || rect == nullptr) return false;
  const RECT client = WinClientScreenRect(*window);
  *rect = {0, 0, client.right - client.left, client.bottom - client.top};
  return true;
}

bool ScreenToClient(HWND id, POINT* point) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || point == nullptr) return false;
  const RECT client = WinClientScreenRect(*window);
  point->x -= client.left;
  point->y -= client.top;
  return true;
}

bool ClientToScreen(HWND id, POINT* point) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || point == nullptr) return false;
  const RECT client = WinClientScreenRect(*window);
  point->x += client.left;
  point->y += client.top;
  return true;
}

int32_t MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT offset{0, 0};
  if (from != 0) ClientToScreen(from, &offset);
  if (to != 0) ScreenToClient(to, &offset);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += offset.x;
    points[i].y += offset.y;
  }
  return int32_t(uint32_t(uint16_t(offset.x)) | (uint32_t(uint16_t(offset.y)) << 16));
}

bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t exStyle) {
  if (rect == nullptr) return false;
  const WinFrame frame = WinFrameOf(style, exStyle);
  rect->left -= frame.border;
  rect->right += frame.border;
  rect->top -= frame.border + frame.caption + (menu ? kWinMenuBarHeight : 0);
  rect->bottom += frame.border;
  return true;
}

bool SetWindowPos(HWND id, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
  WinState& state = WinGlobals();
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  RECT placed = window->rect;
  POINT origin{placed.left, placed.top};
  if (window->parent != 0) ScreenToClient(window->parent, &origin);
  WINDOWPOS pos{id, insertAfter, origin.x, origin.y, placed.right - placed.left, placed.bottom - placed.top, flags};
  if (!(flags & SWP_NOMOVE)) pos.x = x, pos.y = y;
  if (!(flags & SWP_NOSIZE)) pos.cx = std::max(0, width), pos.cy = std::max(0, height);
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessage(id, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    // The window may refuse the move or the resize by adding the flag.
    if (pos.flags & SWP_NOMOVE) pos.x = origin.x, pos.y = origin.y;
    if (pos.flags & SWP_NOSIZE) pos.cx = placed.right - placed.left, pos.cy = placed.bottom - placed.top;
  }
  window = WinFind(id);
  if (window == nullptr) return false;
  RECT oldClient;
  GetClientRect(id, &oldClient);
  if (WinIsShown(*window)) WinDesktopDirtyWindow(*window);
  POINT screen{pos.x, pos.y};
  if (window->parent != 0) ClientToScreen(window->parent, &screen);
  OffsetTree(*window, screen.x - window->rect.left, screen.y - window->rect.top);
  window->rect.right = window->rect.left + pos.cx;
  window->rect.bottom = window->rect.top + pos.cy;
  if (!(pos.flags & SWP_NOZORDER)) PlaceInZ(state, id, pos.hwndInsertAfter);
  if ((pos.flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE)) {
    window->style |= WS_VISIBLE;
    SendMessage(id, WM_SHOWWINDOW, 1, 0);
  }
  if ((pos.flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE)) ShowWindow(id, SW_HIDE);
  InvalidateAfterResize(*window, oldClient.right, oldClient.bottom);
  if (WinIsShown(*window)) WinDesktopDirtyWindow(*window);
  SendMessage(id, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  if (pos.flags & SWP_NOACTIVATE) return true;
  // A child that is stacked, moved or sized without SWP_NOACTIVATE hears of
  // it; a top-level window brought to the top becomes active.
  if (WinFind(id) == nullptr) return true;
  if (window->parent != 0)
    SendMessage(id, WM_CHILDACTIVATE, 0, 0);
  else if (!(pos.flags & SWP_NOZORDER) && (window->style & WS_VISIBLE) && insertAfter == HWND_TOP)
    SetActiveWindow(id);
  return true;
}

bool MoveWindow(HWND id, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  return SetWindowPos(id, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool BringWindowToTop(HWND id) { return SetWindowPos(id, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

bool ShowWindow(HWND id, int32_t command) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  const bool wasVisible = (window->style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    if (!wasVisible) return false;
    SendMessage(id, WM_SHOWWINDOW, 0, 0);
    WinDesktopDirtyWindow(*window);
    window->style &= ~WS_VISIBLE;
    WinForgetFocus(id);
    return true;
  }
  const bool activate = window->parent == 0 && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                        command != SW_SHOWMINNOACTIVE && !(window->exStyle & WS_EX_NOACTIVATE);
  if (!wasVisible) {
    SendMessage(id, WM_SHOWWINDOW, 1, 0);
    window = WinFind(id);
    if (window == nullptr) return false;
    window->style |= WS_VISIBLE;
  }
  const bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
  if ((minimize || command == SW_SHOWMAXIMIZED) && !(window->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    window->normal = PlacedRect(*window);
  if (minimize) {
    window->style |= WS_MINIMIZE;
  } else if (command == SW_SHOWMAXIMIZED && !(window->style & WS_MAXIMIZE)) {
    window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    RECT area{0, 0, kWinScreenWidth, kWinScreenHeight};
    if (window->parent != 0) GetClientRect(window->parent, &area);
    SetWindowPos(id, 0, area.left, area.top, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (window->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    const bool wasMaximized = (window->style & WS_MAXIMIZE) != 0;
    window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    const RECT& r = window->normal;
    if (wasMaximized) SetWindowPos(id, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  WinDesktopDirtyWindow(*window);
  if (activate) SetActiveWindow(id);  // which brings it to the front
  return wasVisible;
}

bool IsWindowVisible(HWND id) {
  WinWindow* window = WinFind(id);
  return window != nullptr && WinIsVisible(*window);
}

bool EnableWindow(HWND id, bool enable) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return false;
  const bool wasDisabled = (window->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    WinForgetFocus(id);
  }
  SendMessage(id, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool IsIconic(HWND id) {
  WinWindow* window = WinFind(id);
  return window != nullptr && (window->style & WS_MINIMIZE) != 0;
}

bool IsZoomed(HWND id) {
  WinWindow* window = WinFind(id);
  return window != nullptr && (window->style & WS_MAXIMIZE) != 0;
}

bool IsWindowEnabled(HWND id) {
  WinWindow* window = WinFind(id);
  return window != nullptr && !(window->style & WS_DISABLED);
}

HWND WindowFromPoint(POINT point) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (HWND id : state.topLevels) {
    const WinWindow* window = WinFind(id);
    if (!WinIsShown(*window)) continue;
    const RECT& r = window->rect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
    const RECT client = WinClientScreenRect(*window);
    if (point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom) {
      const HWND child = ChildAt(*window, point, false);
      if (child != 0) return child;
    }
    return id;
  }
  return 0;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  WinWindow* window = WinFind(parent);
  if (window == nullptr) return 0;
  ClientToScreen(parent, &clientPoint);
  for (HWND id : window->children) {
    const WinWindow* child = WinFind(id);
    const RECT& r = child->rect;
    if ((child->style & WS_VISIBLE) && clientPoint.x >= r.left && clientPoint.x < r.right &&
        clientPoint.y >= r.top && clientPoint.y < r.bottom)
      return id;
  }
  const RECT& r = window->rect;
  const bool inside =
      clientPoint.x >= r.left && clientPoint.x < r.right && clientPoint.y >= r.top && clientPoint.y < r.bottom;
  return inside ? parent : 0;
}

int32_t GetSystemMetrics(int32_t index) {
  switch (index) {
    case SM_CXSCREEN: return kWinScreenWidth;
    case SM_CYSCREEN: return kWinScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 15;
    case SM_CYCAPTION: return kWinCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kWinThinFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kWinThickFrame;
    case SM_CYMENU: return kWinMenuBarHeight;
    case SM_CXSIZE:
    case SM_CYSIZE: return kWinCaptionHeight;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return kWinCaptionHeight + 2 * kWinThickFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    default: return 0;
  }
}

namespace {

// The system colours by index, 0xAARRGGBB; an index past the table reads as
// the face colour.
constexpr int32_t kSystemColourCount = COLOR_BTNTEXT + 1;
constexpr uint32_t kFaceColour = 0xFFF0F0F0;

std::atomic<uint32_t>* SystemColours() {
  static std::atomic<uint32_t> colours[kSystemColourCount] = {
      {kFaceColour}, {0xFF3A6EA5}, {0xFF2B5797}, {0xFFBFCDDB}, {kFaceColour}, {0xFFFFFFFF}, {0xFF646464},
      {0xFF000000},  {0xFF000000}, {0xFFFFFFFF}, {kFaceColour}, {kFaceColour}, {0xFFABABAB}, {0xFF0078D7},
      {0xFFFFFFFF},  {kFaceColour}, {0xFFA0A0A0}, {0xFF6D6D6D}, {0xFF000000}};
  return colours;
}

}  // namespace

uint32_t WinSystemColour(int32_t index) {
  return index >= 0 && index < kSystemColourCount ? SystemColours()[index].load(std::memory_order_relaxed)
                                                  : kFaceColour;
}

bool SetSysColors(int32_t count, const int32_t* elements, const COLORREF* colours) {
  if (count < 0 || (count > 0 && (elements == nullptr || colours == nullptr))) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (elements[i] < 0 || elements[i] >= kSystemColourCount) return false;
    const COLORREF colour = colours[i];
    SystemColours()[elements[i]].store(0xFF000000u | uint32_t(GetRValue(colour)) << 16 |
                                           uint32_t(GetGValue(colour)) << 8 | GetBValue(colour),
                                       std::memory_order_relaxed);
  }
  return true;
}

COLORREF GetSysColor(int32_t index) {
  const uint32_t argb = WinSystemColour(index);
  return RGB(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

bool GetWindowPlacement(HWND id, WINDOWPLACEMENT* placement) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || placement == nullptr) return false;
  const bool changed = (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  placement->showCmd = (window->style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                       : (window->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                       : SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = changed ? window->normal : PlacedRect(*window);
  return true;
}

bool SetWindowPlacement(HWND id, const WINDOWPLACEMENT* placement) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || placement == nullptr) return false;
  const RECT& r = placement->rcNormalPosition;
  if (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ShowWindow(id, SW_RESTORE);
  SetWindowPos(id, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(id, int32_t(placement->showCmd));
  return true;
}
