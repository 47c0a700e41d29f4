// The "msctls_trackbar32" class: a thumb on a channel, horizontal with the
// minimum at the left or vertical (TBS_VERT) with the minimum at the top,
// and tick marks every tick frequency positions (TBS_AUTOTICKS). The
// trackbar moves its own thumb (drags, presses on the channel that page
// towards the pointer and repeat while held, the arrows, Page Up and Down,
// Home and End) and then tells the parent with WM_HSCROLL or WM_VSCROLL:
// the TB_* code in the low word, the position in the high word for
// TB_THUMBTRACK and TB_THUMBPOSITION; every press and key ends with
// TB_ENDTRACK.
#include <algorithm>
#include <map>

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

// Keeps one state record per window handle and lets WinTrackbarProc turn messages into changes to
// it. Pixel geometry is never stored: the layout is worked out from the client area whenever
// painting, hit testing or dragging needs it, and two inverse mappings convert between positions
// and offsets. A mouse press takes the capture and becomes either a drag or a paging run on a
// timer; losing the capture ends both. Position changes go through one clamping setter that also
// asks for a repaint, and the parent is told after the state is updated.
constexpr int32_t kThumbLength = 11, kChannelWidth = 4, kTickLength = 3;

// A press sets either dragging or paging, and EndTrackbarPress clears both. The range keeps min <=
// max, and pos lies within it.
struct TrackbarState {
  int32_t min = 0, max = 100, pos = 0;
  int32_t page = 20, line = 1, tickFrequency = 1;
  bool dragging = false;
  int32_t grab = 0;    // where along the thumb the drag holds it
  int32_t paging = 0;  // +1 or -1 while a press on the channel pages
};

// Indexing with an unknown handle creates a default record. References into a std::map survive
// insertions for other trackbars, but not the erase in WM_NCDESTROY, so a reference must not be
// used after a notification that might have destroyed the window.
std::map<HWND, TrackbarState>& Trackbars() {
  static std::map<HWND, TrackbarState> trackbars;
  return trackbars;
}

bool IsVerticalTrackbar(HWND trackbar) { return (WinControlStyle(trackbar) & TBS_VERT) != 0; }

// Takes 64 bits so that callers can add a page or line to a position near the int32 limits and
// still be clamped instead of wrapping round. It relies on min <= max, which SetTrackbarRange
// keeps.
int32_t ClampTrackbar(const TrackbarState& state, int64_t pos) {
  return int32_t(std::max<int64_t>(state.min, std::min<int64_t>(state.max, pos)));
}

// The channel runs across the middle of the control, along its length,
// leaving half a thumb at each end.
struct TrackbarLayout {
  int32_t length = 0, across = 0;  // the client's size along and across
  int32_t from = 0, to = 0;        // where the thumb's centre may go
};

TrackbarLayout TrackbarLayoutOf(HWND trackbar) {
  RECT client;
  GetClientRect(trackbar, &client);
  TrackbarLayout layout;
  const bool vertical = IsVerticalTrackbar(trackbar);
  layout.length = vertical ? client.bottom : client.right;
  layout.across = vertical ? client.right : client.bottom;
  // Half a thumb (5) plus a 2 pixel margin. With a length of 200 the centre runs from 7 to 192, so
  // the thumb covers 2 to 12 at one end and 187 to 197 at the other. The max below makes a control
  // that is too short pin the thumb at from.
  layout.from = kThumbLength / 2 + 2;
  layout.to = std::max(layout.from, layout.length - kThumbLength / 2 - 3);
  return layout;
}

int32_t TrackbarOffsetOf(const TrackbarState& state, const TrackbarLayout& layout, int32_t pos) {
  const int64_t span = int64_t(state.max) - state.min;
  // An empty range (min equal to max) would divide by zero; its thumb rests at the start.
  if (span <= 0) return layout.from;
  // Rounds down: with from 7, to 192 and a range of 0 to 100, position 50 gives 7 + 185 * 50 / 100
  // = 99.
  return layout.from + int32_t(int64_t(layout.to - layout.from) * (pos - state.min) / span);
}

// The inverse of TrackbarOffsetOf; offsets beyond either end give the nearest end of the range.
int32_t TrackbarPosAt(const TrackbarState& state, const TrackbarLayout& layout, int32_t offset) {
  const int32_t room = layout.to - layout.from;
  const int64_t span = int64_t(state.max) - state.min;
  if (room <= 0 || span <= 0) return state.min;
  const int32_t clamped = std::max(0, std::min(room, offset - layout.from));
  // Adding room / 2 rounds to the nearest position and makes up for the rounding down in
  // TrackbarOffsetOf. Offset 99 in the 7 to 192 layout is 92 along: (9200 + 92) / 185 = 50, where
  // plain division would give 49.
  return ClampTrackbar(state, state.min + (int64_t(clamped) * span + room / 2) / room);
}

// A rectangle given along and across the control, turned for a vertical one.
RECT Oriented(HWND trackbar, int32_t alongFrom, int32_t alongTo, int32_t acrossFrom, int32_t acrossTo) {
  return IsVerticalTrackbar(trackbar) ? RECT{acrossFrom, alongFrom, acrossTo, alongTo}
                            : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
}

RECT ThumbRect(HWND trackbar) {
  const TrackbarState& state = Trackbars()[trackbar];
  const TrackbarLayout layout = TrackbarLayoutOf(trackbar);
  const int32_t centre = TrackbarOffsetOf(state, layout, state.pos);
  // The far edge of a RECT is exclusive, hence the + 1 that makes the thumb 11 pixels long. The
  // max keeps it at least one pixel thick in a very thin control.
  return Oriented(trackbar, centre - kThumbLength / 2, centre + kThumbLength / 2 + 1, 2,
                  std::max(3, layout.across - 2));
}

RECT ChannelRect(HWND trackbar) {
  const TrackbarLayout layout = TrackbarLayoutOf(trackbar);
  const int32_t middle = layout.across / 2;
  return Oriented(trackbar, layout.from - 2, layout.to + 3, middle - kChannelWidth / 2, middle + kChannelWidth / 2);
}

// SendMessage returns only when the parent has handled the message, so the parent may move,
// reconfigure or destroy the trackbar before this returns. The high word holds just 16 bits of the
// position; TBM_GETPOS gives the whole of it.
void NotifyTrackbar(HWND trackbar, uint16_t code) {
  const HWND parent = GetParent(trackbar);
  if (parent == 0) return;
  const bool positioned = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessage(parent, IsVerticalTrackbar(trackbar) ? WM_VSCROLL : WM_HSCROLL,
              MAKEWPARAM(code, positioned ? Trackbars()[trackbar].pos : 0), LPARAM(trackbar));
}

// Returns whether the position really changed, which DragTrackbar uses to avoid telling the parent
// about pointer moves too small to matter. It never notifies by itself, so TBM_SETPOS from a
// program sends nothing back.
bool SetTrackbarPos(HWND trackbar, int64_t pos) {
  TrackbarState& state = Trackbars()[trackbar];
  const int32_t next = ClampTrackbar(state, pos);
  if (next == state.pos) return false;
  state.pos = next;
  InvalidateRect(trackbar, nullptr, false);
  return true;
}

void SetTrackbarRange(HWND trackbar, int32_t min, int32_t max) {
  TrackbarState& state = Trackbars()[trackbar];
  // A maximum below the minimum is raised to it: setting a minimum of 150 on 0 to 100 leaves 150
  // to 150, and the position follows.
  state.min = min, state.max = std::max(min, max);
  state.pos = ClampTrackbar(state, state.pos);
  InvalidateRect(trackbar, nullptr, false);
}

// The ticks drawn: the ends always, and with TBS_AUTOTICKS every tick
// frequency positions between them.
int32_t TickCount(HWND trackbar) {
  const uint32_t style = WinControlStyle(trackbar);
  if ((style & TBS_NOTICKS) != 0) return 0;
  const TrackbarState& state = Trackbars()[trackbar];
  const int64_t span = int64_t(state.max) - state.min;
  if ((style & TBS_AUTOTICKS) == 0 || state.tickFrequency <= 0 || span <= 0) return 2;
  // Taking 1 from the span keeps a tick that lands on the maximum from being counted twice. For 0
  // to 100, a frequency of 25 gives 99 / 25 + 2 = 5 (0, 25, 50, 75, 100), and 30 also gives 5 (0,
  // 30, 60, 90, 100).
  return int32_t((span - 1) / state.tickFrequency) + 2;
}

int32_t TrackbarAlong(HWND trackbar, LPARAM lParam) { return IsVerticalTrackbar(trackbar) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

// One page towards the pointer, while the thumb has not reached it.
void PageTowards(HWND trackbar, int32_t at) {
  TrackbarState& state = Trackbars()[trackbar];
  const int32_t centre = TrackbarOffsetOf(state, TrackbarLayoutOf(trackbar), state.pos);
  // The direction stays as the press set it, so once the thumb covers or passes the pointer the
  // paging stops instead of swinging back and forth around it.
  if (state.paging < 0 ? at >= centre - kThumbLength / 2 : at <= centre + kThumbLength / 2) return;
  SetTrackbarPos(trackbar, int64_t(state.pos) + int64_t(state.paging) * state.page);
  NotifyTrackbar(trackbar, state.paging < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

void PressTrackbar(HWND trackbar, LPARAM lParam) {
  if (GetFocus() != trackbar) SetFocus(trackbar);
  SetCapture(trackbar);
  TrackbarState& state = Trackbars()[trackbar];
  const TrackbarLayout layout = TrackbarLayoutOf(trackbar);
  const int32_t at = TrackbarAlong(trackbar, lParam), centre = TrackbarOffsetOf(state, layout, state.pos);
  // The same 11 pixels that ThumbRect covers, both ends included.
  if (at >= centre - kThumbLength / 2 && at <= centre + kThumbLength / 2) {
    state.dragging = true;
    // DragTrackbar subtracts this, so the thumb does not jump to centre itself on the pointer.
    // Pressed at 102 with the centre at 99, grab is 3, and a move to 110 places the centre by
    // offset 107.
    state.grab = at - centre;
    InvalidateRect(trackbar, nullptr, false);
    return;
  }
  state.paging = at < centre ? -1 : 1;
  PageTowards(trackbar, at);
  // The parent has just been notified and may have destroyed the trackbar or taken the capture; a
  // timer started then would have no press to belong to.
  if (IsWindow(trackbar) && GetCapture() == trackbar) SetTimer(trackbar, kRepeatTimer, kFirstRepeatMs, nullptr);
}

void RepeatTrackbar(HWND trackbar) {
  if (Trackbars()[trackbar].paging == 0) return;
  // Setting a timer with the same id replaces it, so the first delay gives way to the repeat
  // interval. Ticks go on while the thumb is under the pointer, and paging resumes if the pointer
  // moves further on in the same direction.
  SetTimer(trackbar, kRepeatTimer, kRepeatMs, nullptr);
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(trackbar, &at);
  PageTowards(trackbar, IsVerticalTrackbar(trackbar) ? at.y : at.x);
}

void DragTrackbar(HWND trackbar, LPARAM lParam) {
  TrackbarState& state = Trackbars()[trackbar];
  if (!state.dragging) return;
  const int32_t pos = TrackbarPosAt(state, TrackbarLayoutOf(trackbar), TrackbarAlong(trackbar, lParam) - state.grab);
  if (SetTrackbarPos(trackbar, pos)) NotifyTrackbar(trackbar, TB_THUMBTRACK);
}

void EndTrackbarPress(HWND trackbar) {
  TrackbarState& state = Trackbars()[trackbar];
  // The flags are copied and cleared before the parent hears anything, so a message it sends back
  // finds the press already over. A capture change without a press sends no notification.
  const bool dragged = state.dragging, paged = state.paging != 0;
  state.dragging = false, state.paging = 0;
  KillTimer(trackbar, kRepeatTimer);
  InvalidateRect(trackbar, nullptr, false);
  if (dragged) NotifyTrackbar(trackbar, TB_THUMBPOSITION);
  if (dragged || paged) NotifyTrackbar(trackbar, TB_ENDTRACK);
}

void TrackbarKey(HWND trackbar, int32_t key) {
  const TrackbarState& state = Trackbars()[trackbar];
  int64_t pos = state.pos;
  uint16_t code = 0;
  switch (key) {
    case VK_LEFT:
    case VK_UP: pos -= state.line, code = TB_LINEUP; break;
    case VK_RIGHT:
    case VK_DOWN: pos += state.line, code = TB_LINEDOWN; break;
    case VK_PRIOR: pos -= state.page, code = TB_PAGEUP; break;
    case VK_NEXT: pos += state.page, code = TB_PAGEDOWN; break;
    case VK_HOME: pos = state.min, code = TB_TOP; break;
    case VK_END: pos = state.max, code = TB_BOTTOM; break;
    default: return;
  }
  // The parent is told even when the position was already at its limit. TB_ENDTRACK waits for the
  // key to be released.
  SetTrackbarPos(trackbar, pos);
  NotifyTrackbar(trackbar, code);
}

// Must list the same keys as TrackbarKey, so that each key that sends a code also gets its
// TB_ENDTRACK on release.
bool MovingKey(int32_t key) {
  switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
  }
}

// Later boxes cover earlier ones: background, channel, ticks, then the thumb on top.
void PaintTrackbar(HWND trackbar) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(trackbar, &paint);
  RECT client;
  GetClientRect(trackbar, &client);
  WinControlBox(dc, client, kControlFace, false);
  WinControlBox(dc, ChannelRect(trackbar), kControlField, true);
  const TrackbarState& state = Trackbars()[trackbar];
  const TrackbarLayout layout = TrackbarLayoutOf(trackbar);
  const int32_t ticks = TickCount(trackbar);
  for (int32_t tick = 0; tick < ticks; ++tick) {
    const int32_t pos =
        tick == ticks - 1 ? state.max : ClampTrackbar(state, int64_t(state.min) + int64_t(tick) * state.tickFrequency);
    const int32_t at = TrackbarOffsetOf(state, layout, pos);
    const RECT mark = Oriented(trackbar, at, at + 1, layout.across - kTickLength - 1, layout.across - 1);
    WinControlBox(dc, mark, kControlLine, false);
  }
  if ((WinControlStyle(trackbar) & TBS_NOTHUMB) == 0)
    WinControlBox(dc, ThumbRect(trackbar), state.dragging ? kControlPressed : kControlFace, true);
  EndPaint(trackbar, &paint);
}

}  // namespace

LRESULT WinTrackbarProc(HWND trackbar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Trackbars()[trackbar] = TrackbarState{}; return 0;
    case WM_NCDESTROY: Trackbars().erase(trackbar); break;
    // Claims the erase as done, because PaintTrackbar begins by filling the whole client area;
    // erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintTrackbar(trackbar); return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must page or drag like the
    // first.
    case WM_LBUTTONDBLCLK: PressTrackbar(trackbar, lParam); return 0;
    case WM_MOUSEMOVE: DragTrackbar(trackbar, lParam); return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == trackbar) ReleaseCapture();  // ends the press through WM_CAPTURECHANGED
      return 0;
    // Also arrives when another window takes the capture, so an interrupted press is cleaned up in
    // the same way as a release.
    case WM_CAPTURECHANGED: EndTrackbarPress(trackbar); return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) RepeatTrackbar(trackbar);
      return 0;
    case WM_KEYDOWN: TrackbarKey(trackbar, int32_t(wParam)); return 0;
    case WM_KEYUP:
      if (MovingKey(int32_t(wParam))) NotifyTrackbar(trackbar, TB_ENDTRACK);
      return 0;
    case TBM_GETPOS: return Trackbars()[trackbar].pos;
    case TBM_SETPOS: SetTrackbarPos(trackbar, int32_t(lParam)); return 0;
    case TBM_GETRANGEMIN: return Trackbars()[trackbar].min;
    case TBM_GETRANGEMAX: return Trackbars()[trackbar].max;
    case TBM_SETRANGE: SetTrackbarRange(trackbar, LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam))); return 0;
    case TBM_SETRANGEMIN: SetTrackbarRange(trackbar, int32_t(lParam), Trackbars()[trackbar].max); return 0;
    case TBM_SETRANGEMAX: SetTrackbarRange(trackbar, Trackbars()[trackbar].min, int32_t(lParam)); return 0;
    case TBM_SETTICFREQ:
      Trackbars()[trackbar].tickFrequency = int32_t(wParam);
      InvalidateRect(trackbar, nullptr, false);
      return 0;
    case TBM_GETNUMTICS: return TickCount(trackbar);
    case TBM_SETPAGESIZE: {
      const int32_t old = Trackbars()[trackbar].page;
      Trackbars()[trackbar].page = int32_t(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return Trackbars()[trackbar].page;
    case TBM_SETLINESIZE: {
      const int32_t old = Trackbars()[trackbar].line;
      Trackbars()[trackbar].line = int32_t(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return Trackbars()[trackbar].line;
    case TBM_GETTHUMBRECT:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = ThumbRect(trackbar);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = ChannelRect(trackbar);
      return 0;
    default: break;
  }
  return DefWindowProc(trackbar, message, wParam, lParam);
}
