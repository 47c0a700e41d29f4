// Measuring the windows and showing, finding and activating them. A depth
// counts the visible children above a window, so hidden windows between
// two shown ones never open gaps in the order a layout rebuilds.
#include <cstring>

#include "core/ui_hooks.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/window_placement.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"

// Measures where the windows are, how deep they lie and which are visible, and shows, activates
// and finds them. StoreWindowLayout starts the measuring and has SaveWindowPlacement do one kind
// at a time. Showing goes through NoteWindowShown, which keeps the set of shown tool windows in
// step. The searches look at two levels: floating windows are met beside the frame, in its own
// sibling order, and docked ones among its children.
uint32_t gWindowVisibleMask = 0;
// Slot k - 1 belongs to kind k. It holds measured depths after a store and is used up as a work
// list during restacking.
uint8_t gWindowZOrder[kLayoutWindowCount] = {};
uint8_t gToolWindowsShown = 0;
bool gLayoutApplying = false;
uint16_t gToolWindowOptions = 0;

namespace {

bool HoldsPort(const WindowRecord* record, const TbPort* port) {
  // A null port never matches, so a record that has no port yet is not taken for the one asked
  // about.
  return record != nullptr && port != nullptr && record->port == port;
}

}  // namespace

WindowLayoutRecord* LiveWindowLayout() {
  // The pointer leads into the handle's block, so it should be fetched again after anything that
  // may resize or move that block.
  if (gWindowLayout == 0 || TbHandleSize(gWindowLayout) < int32_t(sizeof(WindowLayoutRecord))) return nullptr;
  return static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout));
}

bool RectsMeet(const RECT& a, const RECT& b) {
  // The comparisons are strict: rectangles that only share an edge, one ending at 100 and the
  // other starting at 100, do not meet.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int32_t GetMonitorWorkArea(const Rect*, Rect* out) {
  // The platform keeps one desktop: every rectangle's nearest monitor is it.
  const int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  *out = {0, 0, int16_t(height), int16_t(width)};
  // The result is the area in pixels. The input rectangle is not read, so a caller may pass the
  // same one for input and output.
  return width * height;
}

void GetWindowFrameRect(TbPort* port, LayoutRect* out) {
  // Every early return before the rectangle is written leaves the caller's values as they were. A
  // successful call also leaves this port current.
  if (port == nullptr) return;
  TbPortCurrentSet(port);
  const HWND window = TbHwndFromPort(port);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (window == 0 || !GetWindowPlacement(window, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  *out = {int16_t(normal.top), int16_t(normal.left), int16_t(normal.bottom - normal.top),
          int16_t(normal.right - normal.left)};
  // For a maximized window the normal position is the one it would return to, so the place it
  // really occupies is measured instead, in its parent's client coordinates. A client area of 800
  // by 600 with 1-pixel borders and a 19-pixel caption gives 802 by 621.
  if (placement.showCmd != SW_SHOWMAXIMIZED) return;
  RECT placed{}, client{};
  GetWindowRect(window, &placed);
  GetClientRect(window, &client);
  POINT origin{placed.left, placed.top};
  if (HWND parent = GetAncestor(window, GA_PARENT); parent != 0) ScreenToClient(parent, &origin);
  out->top = int16_t(origin.y);
  out->left = int16_t(origin.x);
  out->width = int16_t(client.right + 2 * GetSystemMetrics(SM_CXBORDER));
  out->height = int16_t(client.bottom + 2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION));
}

int16_t WindowZOrderDepth(TbPort* port) {
  if (port == nullptr) port = TbPortCurrentGet();
  const HWND target = TbHwndFromPort(port);
  const HWND frame = gProgram.GetFrameWindow();
  if (target == 0 || frame == 0) return 1;
  // Floating windows come ahead of the frame in this order, and all of them share depth 0. The
  // walk skips windows without a port and stops at the first port that does not float.
  for (HWND w = GetWindow(frame, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == target) return 0;
    TbPort* other = TbPortFromHwnd(w);
    if (other == nullptr) continue;
    if (!IsFloatingWindow(other)) break;
  }
  int16_t depth = 1;
  // Counting starts at 1 for the topmost child. With A visible, B hidden and C visible, the depths
  // are 1, 2 and 2; a hidden window can therefore tie with the shown one below it.
  for (HWND w = GetTopWindow(frame); w != 0 && w != target; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w)) ++depth;
  return depth;
}

void SaveWindowPlacement(const WindowRecord* record, LayoutRect* out, int32_t k) {
  // The bit is cleared before the record is checked, so a kind without a window counts as not
  // visible. Its rectangle and depth keep their old values.
  gWindowVisibleMask &= ~(1u << k);
  if (record == nullptr) return;
  GetWindowFrameRect(record->port, out);
  gWindowZOrder[k] = uint8_t(WindowZOrderDepth(record->port));
  if (IsWindowRecordVisible(record)) gWindowVisibleMask |= 1u << k;
}

void StoreWindowLayout() {
  if (LiveWindowLayout() == nullptr) return;
  // The block is locked because the pointer into it is held across all the window calls below.
  TbHandleLock(gWindowLayout);
  auto* record = static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout));
  if (const HWND frame = gProgram.GetFrameWindow(); frame != 0) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(frame, &placement);
    const RECT& normal = placement.rcNormalPosition;
    const int16_t rect[4] = {int16_t(normal.top), int16_t(normal.left), int16_t(normal.bottom),
                             int16_t(normal.right)};
    std::memcpy(record->frameRect, rect, sizeof(rect));
    record->frameShow = uint8_t(placement.showCmd);
  }
  // Rectangles go into the record, but depths and visibility go only to the globals.
  // ApplyWindowLayout depends on this to compare wanted with measured depths.
  for (int32_t k = 0; k < kLayoutWindowCount; ++k)
    SaveWindowPlacement(GetWindowByKind(int16_t(k + 1)), &record->rects[k], k);
  TbHandleUnlock(gWindowLayout);
}

int32_t NoteWindowShown(TbPort* port, bool shown) {
  // The result is the tool window's bit, or -1 for any other window. The generator window counts
  // only while its hook says it is a tool window.
  int32_t bit = -1;
  if (HoldsPort(gTransportWindow, port)) {
    bit = kToolBitTransport;
  } else if (HoldsPort(gKeyboardWindow, port)) {
    bit = kToolBitKeyboard;
    if (!shown) gWindowLayoutHooks.UpdateKeyboardFocusFlag(0);
  } else if (HoldsPort(gGeneratorWindow, port) && gWindowLayoutHooks.IsGeneratorToolWindow()) {
    bit = kToolBitGenerator;
  }
  if (bit < 0) return bit;
  if (shown)
    gToolWindowsShown |= uint8_t(1u << bit);
  else
    gToolWindowsShown &= uint8_t(~(1u << bit));
  return bit;
}

void ShowWindowRecord(WindowRecord* record, bool show) {
  if (record == nullptr || record->window == 0) return;
  // Shown without activation, so the focus stays where it is while several windows are restored.
  ShowWindow(record->window, show ? SW_SHOWNA : SW_HIDE);
  record->startVisible = show ? 1 : 0;
  NoteWindowShown(record->port, show);
}

void ActivateWindowPort(TbPort* port) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window == 0) return;
  // A disabled window cannot take the keyboard focus, so enabling comes first.
  EnableWindow(window, true);
  BringWindowToTop(window);
  SetFocus(window);
}

void ShowWindowOnScreen(TbPort* port) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  const HWND frame = gProgram.GetFrameWindow();
  if (window == 0) return;
  // For a top-level window GetParent returns its owner, so floating windows owned by the frame
  // pass this test as well as its children.
  if (frame != 0 && GetParent(window) == frame) {
    RECT placed{}, area{};
    GetWindowRect(window, &placed);
    if (IsFloatingWindow(port)) {
      Rect work{};
      GetMonitorWorkArea(&work, &work);
      area = {work.left, work.top, work.right, work.bottom};
    } else {
      GetWindowRect(frame, &area);
    }
    if (!RectsMeet(placed, area)) {
      // The sums compare the two midpoints without halving. With an area from 0 to 1000, a window
      // from 1200 to 1400 gives 2600 against 1000 and is placed at 800, flush with the bottom.
      const bool nearerBottom = placed.top + placed.bottom > area.top + area.bottom;
      POINT to{area.left, nearerBottom ? area.bottom - (placed.bottom - placed.top) : area.top};
      // A child is positioned in its parent's client coordinates, a floating window in the
      // screen's.
      if (!IsFloatingWindow(port)) ScreenToClient(frame, &to);
      SetWindowPos(window, 0, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    }
  }
  TbWindowShow(port);
  ShowWindow(window, SW_SHOWNORMAL);
  NoteWindowShown(port, true);
}

void ShowAndActivateWindow(WindowRecord* record) {
  if (record == nullptr || record->port == nullptr) return;
  SetPortAndClipToWindow(record);
  ShowWindowOnScreen(record->port);
  ActivateWindowPort(record->port);
}

void ShowNotePad() {
  WindowRecord* record = gNotePadWindow;
  if (record == nullptr) return;
  // Without a port ShowAndActivateWindow would return at once, so the window is raised directly.
  if (record->window != 0 && record->port == nullptr) {
    BringWindowToTop(record->window);
    ShowWindow(record->window, SW_SHOWNORMAL);
    return;
  }
  ShowAndActivateWindow(record);
}

void ResizeWindowPort(TbPort* port, int16_t width, int16_t height) {
  if (const HWND window = port != nullptr ? TbHwndFromPort(port) : 0; window != 0)
    SetWindowClientSize(window, width, height);
}

TbPort* FindVisiblePortWindow(HWND first, bool includeFloating) {
  for (HWND w = first; w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindowVisible(w)) continue;
    TbPort* port = TbPortFromHwnd(w);
    if (port != nullptr && (includeFloating || !StaysInFront(port))) return port;
  }
  return nullptr;
}

bool StaysInFront(const TbPort* port) {
  // The Transport counts as in front even when docked.
  return IsFloatingWindow(port) || (gTransportWindow != nullptr && port == gTransportWindow->port);
}

TbPort* GetFrontWindowPort(bool includeFloating) {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0) return nullptr;
  // The frame's own level is searched first because floating windows lie above its children.
  if (includeFloating)
    if (TbPort* port = FindVisiblePortWindow(GetWindow(frame, GW_HWNDFIRST), true)) return port;
  return FindVisiblePortWindow(GetTopWindow(frame), includeFloating);
}

int16_t HitTestFrameChild(POINT screen, TbPort** port) {
  *port = nullptr;
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0) return 0;
  const auto contains = [&screen](const RECT& r) {
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
  };
  HWND child = 0;
  for (HWND w = GetTopWindow(frame); w != 0 && child == 0; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT placed{};
    GetWindowRect(w, &placed);
    const bool transparent = (uint32_t(GetWindowLongPtr(w, GWL_EXSTYLE)) & WS_EX_TRANSPARENT) != 0;
    // Hidden, disabled and transparent children are passed over, so the hit goes to the topmost
    // one that can take it.
    if (IsWindowVisible(w) && IsWindowEnabled(w) && !transparent && contains(placed)) child = w;
  }
  if (child == 0) return 0;
  *port = TbPortFromHwnd(child);
  if (*port == nullptr) {
    // A child without a port may be one of these windows or its control. The owner's port is
    // handed back, but the result stays 0.
    for (const WindowRecord* owner : {gNotePadWindow, gJukeboxWindow, gPluginsWindow})
      if (owner != nullptr && (owner->window == child || owner->control1 == child)) *port = owner->port;
    return 0;
  }
  const WindowRecord* record = GetWindowByKind(GetWindowKindProp(child));
  RECT box{};
  if (record != nullptr && record->sizeGrip != 0 && IsWindowVisible(record->sizeGrip) &&
      GetWindowRect(record->sizeGrip, &box) && contains(box))
    return 5;
  RECT outer{}, inner{};
  GetWindowRect(child, &outer);
  GetClientRect(child, &inner);
  POINT corner{0, 0};
  ClientToScreen(child, &corner);
  // The side borders' width serves for the top edge as well: the caption
  // lies inside it.
  const int32_t side = corner.x - outer.left;
  // The bottom border is measured by itself. With the outer corner at 100, 50 and the client's
  // left at 104, the side is 4: a point at height 53 is on the border and gives 5, one at 54 is in
  // the caption and gives 3.
  const int32_t bottom = outer.bottom - (corner.y + inner.bottom);
  const bool onBorder = screen.x < outer.left + side || screen.x >= outer.right - side ||
                        screen.y < outer.top + side || screen.y >= outer.bottom - bottom;
  return onBorder ? 5 : 3;
}

WindowRecord* GetFrontWindowRecord() { return FindWindowRecord(GetFrontWindowPort(false)); }
