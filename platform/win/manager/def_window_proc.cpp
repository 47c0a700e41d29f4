// What a window does with a message its procedure leaves alone: frames and
// hit testing, activation, closing, the text, and the move and size loop
// of captioned windows.
#include "platform/win/manager/message.h"

#include <algorithm>

#include "platform/time.h"
#include "platform/win/backend/backend.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu_internal.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kCornerReach = 16;  // how far along an edge a corner grip reaches

// The tests run in a fixed order: outside the window, the client area, the sizing grips, the menu
// bar, the caption, and HTBORDER for what is left. The client comes before the grips, so
// kCornerReach never takes points from it. Right and bottom edges are exclusive throughout.
LRESULT FrameHitTest(const WinWindow& window, POINT at) {
  const RECT& r = window.rect;
  if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) return HTNOWHERE;
  const RECT client = WinClientScreenRect(window);
  if (at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom) return HTCLIENT;
  const WinFrame frame = WinFrameOf(window.style, window.exStyle);
  // A corner needs the point inside the border of one edge and within kCornerReach of the end
  // along the other. With a window at 100, 100 and a border of 4, the point 112, 102 gives
  // HTTOPLEFT, while 120, 102 gives HTTOP.
  if (window.style & WS_THICKFRAME) {
    const bool left = at.x < r.left + frame.border, right = at.x >= r.right - frame.border;
    const bool top = at.y < r.top + frame.border, bottom = at.y >= r.bottom - frame.border;
    const bool nearLeft = at.x < r.left + kCornerReach, nearRight = at.x >= r.right - kCornerReach;
    const bool nearTop = at.y < r.top + kCornerReach, nearBottom = at.y >= r.bottom - kCornerReach;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    // Plain edges come after the corners, because a point in a corner satisfies an edge test too.
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  const RECT bar = WinMenuBarRect(window);
  if (at.x >= bar.left && at.x < bar.right && at.y >= bar.top && at.y < bar.bottom) return HTMENU;
  if (frame.caption > 0 && at.y < client.top && at.y >= r.top + frame.border) {
    // The close box is a square as wide as the caption is high, just inside the right border.
    // DrawFrame in desktop.cpp paints the cross in the same square, so the two must change
    // together.
    if ((window.style & WS_SYSMENU) && at.x >= r.right - frame.border - frame.caption) return HTCLOSE;
    return HTCAPTION;
  }
  return HTBORDER;
}

// WM_SIZING's edge codes for the hit-test values of the frame.
WPARAM SizingEdge(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return WMSZ_BOTTOMRIGHT;
    // Zero means that the hit does not size the window; WinRunSizeMoveLoop relies on it to turn
    // such hits away.
    default: return 0;
  }
}

// Sets the defaults first, then lets the window change them in place through WM_GETMINMAXINFO. A
// procedure that ignores the message leaves the defaults standing.
MINMAXINFO Limits(HWND id) {
  MINMAXINFO limits{};
  limits.ptMaxSize = {kWinScreenWidth, kWinScreenHeight};
  limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  limits.ptMaxTrackSize = {kWinScreenWidth + 2 * kWinThickFrame, kWinScreenHeight + 2 * kWinThickFrame};
  SendMessage(id, WM_GETMINMAXINFO, 0, LPARAM(&limits));
  return limits;
}

// The new window rectangle for a drag of dx, dy on the given part, kept
// within the tracking limits by holding the opposite edge.
RECT Dragged(const RECT& start, LRESULT hit, int32_t dx, int32_t dy, const MINMAXINFO& limits) {
  RECT r = start;
  // Moving shifts all four edges alike, so the size limits play no part.
  if (hit == HTCAPTION) return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  // The lower limit is applied last and wins if the two conflict. With left 100, right 300 and a
  // minimum width of 120, dragging the left edge by 150 asks for a width of 50, gets 120, and puts
  // left at 180 while right stays at 300.
  auto clamp = [](int32_t size, int32_t low, int32_t high) { return std::max(low, std::min(high, size)); };
  if (left) r.left = r.right - clamp(r.right - (r.left + dx), limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  if (right) r.right = r.left + clamp(r.right + dx - r.left, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  if (top) r.top = r.bottom - clamp(r.bottom - (r.top + dy), limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  if (bottom) r.bottom = r.top + clamp(r.bottom + dy - r.top, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  return r;
}

}  // namespace

// Waits for a change that a drag loop has to look at; the size and move loop and DoDragDrop both
// call it between passes. False means that no further input can be waited for, and the caller must
// end its loop instead of spinning.
bool WinAwaitPointerInput() {
  if (WinScriptPending()) {
    WinInputPump(true);
    return true;
  }
  if (WinBackendRunning() == kWinBackendHeadless || WinBackendNextPollUs() == UINT64_MAX) return false;
  // Escape is compared with its state on entry, so holding it down does not end every wait. The
  // left button is tested for being up, so a release ends the wait even when the pointer has not
  // moved.
  const POINT from = WinCursorNow();
  const bool escapeWasDown = WinKeyDownNow(VK_ESCAPE);
  for (;;) {
    const uint64_t due = WinBackendNextPollUs(), now = TimeMicroseconds();
    if (due > now) {
      // A virtual clock is moved forward to the due time instead of sleeping. The real sleep
      // rounds up to whole milliseconds: 1 microsecond becomes 1 ms and 1001 become 2, so a short
      // wait never turns into a sleep of zero.
      if (TimeVirtualClockActive())
        TimeAdvanceVirtual(due - now);
      else
        TimeSleepMilliseconds(uint32_t((due - now + 999) / 1000));
    }
    WinInputPump(false);
    const POINT at = WinCursorNow();
    if (at.x != from.x || at.y != from.y || !WinKeyDownNow(VK_LBUTTON) || WinKeyDownNow(VK_ESCAPE) != escapeWasDown)
      return true;
  }
}

// Each pass computes the rectangle from the starting one and the whole distance from origin, not
// from the previous pass. So a pointer that goes past a size limit and comes back finds the edge
// where it left it.
void WinRunSizeMoveLoop(HWND id, LRESULT hit, POINT origin) {
  if (!IsWindow(id)) return;
  const bool moving = hit == HTCAPTION;
  if (!moving && SizingEdge(hit) == 0) return;
  const MINMAXINFO limits = Limits(id);
  RECT start;
  GetWindowRect(id, &start);
  SendMessage(id, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(id);
  // From here the loop polls the pointer state itself. Every way out of the loop is a break, so
  // the matching call below it always runs.
  WinInputSuppressMessages(true);
  for (;;) {
    const POINT at = WinCursorNow();
    RECT wanted = Dragged(start, hit, at.x - origin.x, at.y - origin.y, limits);
    // The window may edit wanted through lParam, and the edited rectangle is the one applied
    // below. During a move only its corner counts, because of SWP_NOSIZE.
    SendMessage(id, moving ? WM_MOVING : WM_SIZING, moving ? 0 : SizingEdge(hit), LPARAM(&wanted));
    POINT corner{wanted.left, wanted.top};
    // SetWindowPos takes a child's position in its parent's client coordinates, while wanted is in
    // screen coordinates. The size is the same in both.
    const HWND parent = (GetWindowLongPtr(id, GWL_STYLE) & WS_CHILD) ? GetParent(id) : 0;
    if (parent != 0) ScreenToClient(parent, &corner);
    SetWindowPos(id, 0, corner.x, corner.y, wanted.right - wanted.left, wanted.bottom - wanted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
    // The button is tested after the rectangle is applied, so the position at release still
    // counts. The window is checked first because the messages sent above may have destroyed it.
    if (!IsWindow(id) || !WinKeyDownNow(VK_LBUTTON) || !WinAwaitPointerInput()) break;
  }
  WinInputSuppressMessages(false);
  // A handler may have passed the capture to another window, which then keeps it.
  if (GetCapture() == id) ReleaseCapture();
  if (IsWindow(id)) SendMessage(id, WM_EXITSIZEMOVE, 0, 0);
}

LRESULT DefWindowProc(HWND id, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  const HWND parent = window->parent;
  switch (message) {
    case WM_NCCREATE: return 1;
    case WM_NCHITTEST: return FrameHitTest(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_MOUSEACTIVATE:
      // The question climbs through the parents, and a nonzero answer from above is final. A
      // window without a parent answers MA_ACTIVATE.
      if (parent != 0) {
        const LRESULT asked = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (asked != 0) return asked;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      // A child passes these to its parent first, as the desktop does.
      return parent != 0 ? SendMessage(parent, message, wParam, lParam) : 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(window->style & WS_MINIMIZE)) SetFocus(id);
      return 0;
    case WM_NCACTIVATE:
      // Children have active captions when their owner says so, by sending this.
      window->captionActive = wParam != 0;
      // DrawFrame reads captionActive when the desktop is composed, so marking the area dirty is
      // enough to change the caption's colour.
      WinDesktopDirtyWindow(*window);
      return 1;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT: return WinDefaultText(id, message, wParam, lParam);
    case WM_CLOSE: DestroyWindow(id); return 0;
    case WM_ERASEBKGND: return WinEraseBackground(id) ? 1 : 0;
    // The BeginPaint and EndPaint pair validates the update region; without it WM_PAINT would keep
    // coming back.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(id, &paint);
      EndPaint(id, &paint);
      return 0;
    }
    // WM_SIZE and WM_MOVE are derived here, so a procedure that handles this message without
    // passing it on does not get this pair.
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      RECT client;
      GetClientRect(id, &client);
      if (!(pos->flags & SWP_NOSIZE))
        SendMessage(id, WM_SIZE, (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(client.right, client.bottom));
      if (!(pos->flags & SWP_NOMOVE)) {
        // WM_MOVE carries the corner of the client area, not of the frame, relative to the
        // parent's client area if there is a parent.
        POINT corner{0, 0};
        ClientToScreen(id, &corner);
        if (parent != 0) ScreenToClient(parent, &corner);
        SendMessage(id, WM_MOVE, 0, MAKELPARAM(corner.x, corner.y));
      }
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      // Closing travels as WM_SYSCOMMAND and then WM_CLOSE, so a procedure can step in at either
      // stage.
      if (wParam == WPARAM(HTCLOSE)) return SendMessage(id, WM_SYSCOMMAND, SC_CLOSE, lParam);
      if (wParam == WPARAM(HTMENU)) {
        WinMenuBarClick(id, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      // A captioned child comes to the top of its siblings (WM_CHILDACTIVATE).
      if (parent != 0) SetWindowPos(id, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      // Hits such as HTBORDER, which neither move nor size, return from the loop at once.
      WinRunSizeMoveLoop(id, LRESULT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == WPARAM(HTCAPTION) && (window->style & WS_MAXIMIZEBOX))
        return SendMessage(id, WM_SYSCOMMAND, (window->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for the system: 0xF063 is masked to
      // 0xF060, SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return SendMessage(id, WM_CLOSE, 0, 0);
        case SC_MAXIMIZE: ShowWindow(id, SW_SHOWMAXIMIZED); return 0;
        case SC_MINIMIZE: ShowWindow(id, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(id, SW_RESTORE); return 0;
        case SC_KEYMENU: WinMenuBarKey(id, uint32_t(lParam)); return 0;
        default: return 0;
      }
    // The menu keys of a child belong to the window that holds the menu bar.
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (parent != 0 && (window->style & WS_CHILD)) return SendMessage(parent, message, wParam, lParam);
      // Bit 29 of lParam is set while Alt is held down.
      if (message == WM_SYSKEYDOWN && wParam == WPARAM(VK_F4) && (lParam & (1 << 29)))
        return SendMessage(id, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Alt alone, or F10, released: the bar from the keys; Alt and a
      // character: the title with that mnemonic.
      if (message == WM_SYSKEYUP && ((wParam == WPARAM(VK_MENU) && WinAltPressedAlone()) || wParam == WPARAM(VK_F10)))
        return SendMessage(id, WM_SYSCOMMAND, SC_KEYMENU, 0);
      if (message == WM_SYSCHAR && (lParam & (1 << 29))) return SendMessage(id, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
      return 0;
    default: return 0;
  }
}
