// The "msctls_updown32" class: two arrows that step a position within a
// range, held arrows repeating on a timer. Each step asks the parent with
// UDN_DELTAPOS (a non-zero answer refuses it), moves the position, writes
// it into the buddy window when the style says so, then tells the parent
// with WM_VSCROLL (WM_HSCROLL for UDS_HORZ); the release ends with
// SB_ENDSCROLL. With UDS_ARROWKEYS, Up and Down in the buddy step too. The
// position never leaves the range, whichever end of it is the larger; the
// buddy shows plain digits (no thousands separators), which the program
// reads back as a number.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"

namespace {


struct UpDownState {
  int32_t lower = 100, upper = 0;  // the published default runs downwards
  int32_t pos = 0;
  HWND buddy = 0;
  int32_t held = 0;  // +1 the up (right) arrow, -1 the down (left) one, 0 none
};

std::map<HWND, UpDownState>& UpDowns() {
  static std::map<HWND, UpDownState> upDowns;
  return upDowns;
}

bool Horizontal(HWND upDown) { return (WinControlStyle(upDown) & UDS_HORZ) != 0; }

int32_t ClampUpDown(const UpDownState& state, int64_t pos) {
  const int64_t low = std::min(state.lower, state.upper), high = std::max(state.lower, state.upper);
  return int32_t(std::max(low, std::min(high, pos)));
}

void WriteBuddy(HWND upDown) {
  const UpDownState& state = UpDowns()[upDown];
  if (state.buddy == 0 || (WinControlStyle(upDown) & UDS_SETBUDDYINT) == 0) return;
  SetWindowText(state.buddy, std::to_string(state.pos).c_str());
}

// With UDS_SETBUDDYINT the buddy's text is the position: a number typed
// there becomes it (clamped). False when the text is no number.
bool ReadBuddy(HWND upDown) {
  UpDownState& state = UpDowns()[upDown];
  if (state.buddy == 0 || (WinControlStyle(upDown) & UDS_SETBUDDYINT) == 0) return true;
  const std::string text = WinControlText(state.buddy);
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
  state.pos = ClampUpDown(state, value);
  return true;
}

int32_t SetUpDownPos(HWND upDown, int64_t pos) {
  UpDownState& state = UpDowns()[upDown];
  const int32_t old = state.pos;
  state.pos = ClampUpDown(state, pos);
  WriteBuddy(upDown);
  return old;
}

void SetUpDownRange(HWND upDown, int32_t lower, int32_t upper) {
  UpDownState& state = UpDowns()[upDown];
  state.lower = lower, state.upper = upper;
  state.pos = ClampUpDown(state, state.pos);
}

// UDS_ALIGNRIGHT and UDS_ALIGNLEFT put the arrows inside the buddy's edge,
// the buddy giving up their width, and take its height.
void AlignToBuddy(HWND upDown) {
  const HWND buddy = UpDowns()[upDown].buddy;
  const uint32_t style = WinControlStyle(upDown);
  if (buddy == 0 || (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) == 0) return;
  RECT own, other;
  GetWindowRect(upDown, &own);
  GetWindowRect(buddy, &other);
  const HWND parent = GetParent(upDown);
  POINT corner{other.left, other.top};
  if (parent != 0) ScreenToClient(parent, &corner);
  const int32_t width = own.right - own.left, buddyWidth = std::max(0, other.right - other.left - width),
                height = other.bottom - other.top;
  if ((style & UDS_ALIGNRIGHT) != 0) {
    MoveWindow(buddy, corner.x, corner.y, buddyWidth, height, true);
    MoveWindow(upDown, corner.x + buddyWidth, corner.y, width, height, true);
  } else {
    MoveWindow(upDown, corner.x, corner.y, width, height, true);
    MoveWindow(buddy, corner.x + width, corner.y, buddyWidth, height, true);
  }
}

// UDS_AUTOBUDDY takes the sibling created just before the arrows. Where a
// new child lands in the z-order depends on who creates it (a dialog moves
// its items to the back), but handles grow with creation.
HWND PreviousSibling(HWND upDown) {
  HWND found = 0;
  for (HWND sibling = GetWindow(upDown, GW_HWNDFIRST); sibling != 0; sibling = GetWindow(sibling, GW_HWNDNEXT))
    if (sibling < upDown && sibling > found) found = sibling;
  return found;
}

void NotifyUpDown(HWND upDown, uint16_t code) {
  const HWND parent = GetParent(upDown);
  if (parent == 0) return;
  SendMessage(parent, Horizontal(upDown) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, UpDowns()[upDown].pos),
              LPARAM(upDown));
}

// One step of an arrow: +1 towards the upper end, -1 towards the lower.
void Step(HWND upDown, int32_t direction) {
  ReadBuddy(upDown);
  const UpDownState& state = UpDowns()[upDown];
  NMUPDOWN change{};
  change.iPos = state.pos;
  change.iDelta = state.upper >= state.lower ? direction : -direction;
  if (WinControlNotifyParent(upDown, &change.hdr, UDN_DELTAPOS) != 0) return;
  if (!IsWindow(upDown)) return;
  const UpDownState& now = UpDowns()[upDown];
  const int64_t low = std::min(now.lower, now.upper), high = std::max(now.lower, now.upper);
  int64_t next = int64_t(now.pos) + change.iDelta;
  if ((WinControlStyle(upDown) & UDS_WRAP) != 0 && (next < low || next > high)) next = next < low ? high : low;
  SetUpDownPos(upDown, next);
  InvalidateRect(upDown, nullptr, false);
  NotifyUpDown(upDown, SB_THUMBPOSITION);
}

// The arrow under a point: +1 for the up (right) half, -1 for the other.
int32_t ArrowAt(HWND upDown, LPARAM lParam) {
  RECT client;
  GetClientRect(upDown, &client);
  if (Horizontal(upDown)) return GET_X_LPARAM(lParam) >= client.right / 2 ? 1 : -1;
  return GET_Y_LPARAM(lParam) < client.bottom / 2 ? 1 : -1;
}

void PressUpDown(HWND upDown, LPARAM lParam) {
  const int32_t arrow = ArrowAt(upDown, lParam);
  SetCapture(upDown);
  UpDowns()[upDown].held = arrow;
  Step(upDown, arrow);
  if (IsWindow(upDown) && GetCapture() == upDown) SetTimer(upDown, kRepeatTimer, kFirstRepeatMs, nullptr);
}

// A held arrow repeats while the pointer stays on it.
void RepeatUpDown(HWND upDown) {
  const int32_t held = UpDowns()[upDown].held;
  if (held == 0) return;
  SetTimer(upDown, kRepeatTimer, kRepeatMs, nullptr);
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(upDown, &at);
  RECT client;
  GetClientRect(upDown, &client);
  const bool inside = at.x >= 0 && at.y >= 0 && at.x < client.right && at.y < client.bottom;
  if (inside && ArrowAt(upDown, MAKELPARAM(at.x, at.y)) == held) Step(upDown, held);
}

void EndUpDownPress(HWND upDown, bool notify) {
  UpDownState& state = UpDowns()[upDown];
  if (state.held == 0) return;
  state.held = 0;
  KillTimer(upDown, kRepeatTimer);
  InvalidateRect(upDown, nullptr, false);
  if (notify) NotifyUpDown(upDown, SB_ENDSCROLL);
}

// UDS_ARROWKEYS: Up and Down in the buddy step the arrows. The buddy's
// procedure is wrapped while it is the buddy and put back after.
struct Wrapped {
  HWND upDown;
  WNDPROC proc;
};

std::map<HWND, Wrapped>& WrappedBuddies() {
  static std::map<HWND, Wrapped> wrapped;
  return wrapped;
}

LRESULT BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = WrappedBuddies().find(buddy);
  if (found == WrappedBuddies().end()) return DefWindowProc(buddy, message, wParam, lParam);
  const Wrapped wrapped = found->second;
  const bool arrow = wParam == VK_UP || wParam == VK_DOWN;
  if (message == WM_KEYDOWN && arrow) {
    Step(wrapped.upDown, wParam == VK_UP ? 1 : -1);
    return 0;
  }
  if (message == WM_KEYUP && arrow) {
    NotifyUpDown(wrapped.upDown, SB_ENDSCROLL);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    WrappedBuddies().erase(buddy);
    if (UpDowns().count(wrapped.upDown) != 0) UpDowns()[wrapped.upDown].buddy = 0;
  }
  return CallWindowProc(wrapped.proc, buddy, message, wParam, lParam);
}

void Unwrap(HWND buddy) {
  const auto found = WrappedBuddies().find(buddy);
  if (found == WrappedBuddies().end()) return;
  SetWindowLongPtr(buddy, GWLP_WNDPROC, LONG_PTR(found->second.proc));
  WrappedBuddies().erase(found);
}

HWND SetBuddy(HWND upDown, HWND buddy) {
  const HWND old = UpDowns()[upDown].buddy;
  Unwrap(old);
  UpDowns()[upDown].buddy = IsWindow(buddy) ? buddy : 0;
  if (UpDowns()[upDown].buddy != 0 && (WinControlStyle(upDown) & UDS_ARROWKEYS) != 0 && !Horizontal(upDown)) {
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC));
    WrappedBuddies()[buddy] = Wrapped{upDown, proc};
    SetWindowLongPtr(buddy, GWLP_WNDPROC, LONG_PTR(&BuddyProc));
  }
  AlignToBuddy(upDown);
  return old;
}

void DrawArrow(HDC dc, const RECT& box, int32_t direction, bool vertical, bool pressed) {
  WinControlBox(dc, box, pressed ? kControlPressed : kControlFace, true);
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t size = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 4);
  POINT points[3];
  if (vertical) {
    const int32_t tip = cy - direction * size, base = cy + direction * size;
    points[0] = {cx, tip}, points[1] = {cx - size, base}, points[2] = {cx + size, base};
  } else {
    const int32_t tip = cx + direction * size, base = cx - direction * size;
    points[0] = {tip, cy}, points[1] = {base, cy - size}, points[2] = {base, cy + size};
  }
  const HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, points, 3);
  SelectObject(dc, old);
}

void PaintUpDown(HWND upDown) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(upDown, &paint);
  RECT client;
  GetClientRect(upDown, &client);
  const int32_t held = UpDowns()[upDown].held;
  if (Horizontal(upDown)) {
    const int32_t middle = client.right / 2;
    DrawArrow(dc, {0, 0, middle, client.bottom}, -1, false, held < 0);
    DrawArrow(dc, {middle, 0, client.right, client.bottom}, 1, false, held > 0);
  } else {
    const int32_t middle = client.bottom / 2;
    DrawArrow(dc, {0, 0, client.right, middle}, 1, true, held > 0);
    DrawArrow(dc, {0, middle, client.right, client.bottom}, -1, true, held < 0);
  }
  EndPaint(upDown, &paint);
}

void UpDownKey(HWND upDown, int32_t key) {
  const bool horizontal = Horizontal(upDown);
  if (key == (horizontal ? VK_RIGHT : VK_UP)) Step(upDown, 1);
  if (key == (horizontal ? VK_LEFT : VK_DOWN)) Step(upDown, -1);
}

}  // namespace

LRESULT WinUpDownProc(HWND upDown, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      UpDowns()[upDown] = UpDownState{};
      if ((WinControlStyle(upDown) & UDS_AUTOBUDDY) != 0) SetBuddy(upDown, PreviousSibling(upDown));
      return 0;
    case WM_NCDESTROY:
      Unwrap(UpDowns()[upDown].buddy);
      UpDowns().erase(upDown);
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintUpDown(upDown); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PressUpDown(upDown, lParam); return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == upDown) ReleaseCapture();  // ends the press through WM_CAPTURECHANGED
      return 0;
    case WM_CAPTURECHANGED: EndUpDownPress(upDown, true); return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) RepeatUpDown(upDown);
      return 0;
    case WM_KEYDOWN: UpDownKey(upDown, int32_t(wParam)); return 0;
    case UDM_SETRANGE:
      SetUpDownRange(upDown, int16_t(HIWORD(uintptr_t(lParam))), int16_t(LOWORD(uintptr_t(lParam))));
      return 0;
    case UDM_GETRANGE: {
      const UpDownState& state = UpDowns()[upDown];
      return LRESULT(MAKELPARAM(state.upper, state.lower));
    }
    case UDM_SETRANGE32: SetUpDownRange(upDown, int32_t(wParam), int32_t(lParam)); return 0;
    case UDM_GETRANGE32: {
      const UpDownState& state = UpDowns()[upDown];
      if (wParam != 0) *reinterpret_cast<int32_t*>(wParam) = state.lower;
      if (lParam != 0) *reinterpret_cast<int32_t*>(lParam) = state.upper;
      return 0;
    }
    case UDM_SETPOS: return SetUpDownPos(upDown, int16_t(LOWORD(uintptr_t(lParam))));
    case UDM_SETPOS32: return SetUpDownPos(upDown, int32_t(lParam));
    case UDM_GETPOS: {
      const bool valid = ReadBuddy(upDown);
      return LRESULT(MAKELPARAM(UpDowns()[upDown].pos, valid ? 0 : 1));
    }
    case UDM_GETPOS32: {
      const bool valid = ReadBuddy(upDown);
      if (lParam != 0) *reinterpret_cast<int32_t*>(lParam) = valid ? 0 : 1;
      return UpDowns()[upDown].pos;
    }
    case UDM_SETBUDDY: return LRESULT(SetBuddy(upDown, HWND(wParam)));
    case UDM_GETBUDDY: return LRESULT(UpDowns()[upDown].buddy);
    default: break;
  }
  return DefWindowProc(upDown, message, wParam, lParam);
}
