// The "ScrollBar" class: arrows at both ends, a track and a thumb whose
// length shows the page. A press on an arrow or on the track beside the
// thumb sends one line or page step, a drag of the thumb sends its
// position as it goes and where it ends; every press ends with
// SB_ENDSCROLL. The parent moves the thumb by setting the position.
#include <algorithm>
#include <map>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Keeps one record per bar window in a shared map and converts between positions in the range and
// pixels along the bar. Painting and hit testing both take their geometry from ScrollBarLayoutOf,
// so what is drawn is what can be pressed, and ScrollBarPosAt does the reverse for drags. Mouse
// input runs press, drag, release under the mouse capture and sends messages to the parent without
// touching the stored position, which changes through the SBM_ messages. The functions at the end
// wrap those messages for windows found in the map.
constexpr int32_t kMinThumb = 8;

// SetInfo and SBM_SETPOS keep pos between min and MaxPos. The range includes max, and a page of 0
// means no page was given. trackPos follows the pointer during a drag while pos waits for the
// parent.
struct BarState {
  int32_t min = 0, max = 100;
  UINT page = 0;
  int32_t pos = 0, trackPos = 0;
  bool dragging = false;
  int32_t grab = 0;  // where along the thumb the drag holds it
};

// Indexing with [] adds a default record for a window not yet in the map, so a membership test
// must use count, as IsBar does.
std::map<HWND, BarState>& ScrollBars() {
  static std::map<HWND, BarState> bars;
  return bars;
}

bool Vertical(HWND bar) { return (WinControlStyle(bar) & SBS_VERT) != 0; }
bool SizeBox(HWND bar) { return (WinControlStyle(bar) & SBS_SIZEBOX) != 0; }

// Treats the rectangle given at creation as the area whose corner the box takes: x 0, cx 200 and a
// box 16 wide put it at x 184. With neither alignment style the window stays as created.
void PlaceSizeBox(HWND bar, const CREATESTRUCT& create) {
  const int32_t width = GetSystemMetrics(SM_CXVSCROLL), height = GetSystemMetrics(SM_CYHSCROLL);
  if ((create.style & SBS_SIZEBOXBOTTOMRIGHTALIGN) != 0)
    MoveWindow(bar, create.x + create.cx - width, create.y + create.cy - height, width, height, false);
  else if ((create.style & SBS_SIZEBOXTOPLEFTALIGN) != 0)
    MoveWindow(bar, create.x, create.y, width, height, false);
}

void PaintSizeBox(HDC dc, const RECT& client) {
  const HBRUSH face = CreateSolidBrush(kControlFace);
  FillRect(dc, &client, face);
  DeleteObject(face);
  // Each line runs from the bottom edge up to the right edge. In a 16 by 16 box, step 4 goes from
  // (12, 15) towards (15, 12).
  for (int32_t step = 4; step < client.right; step += 4) {
    MoveToEx(dc, client.right - step, client.bottom - 1, nullptr);
    LineTo(dc, client.right - 1, client.bottom - step);
  }
}

// The bar's layout along its length: the arrows' size, the track and the thumb.
struct ScrollBarLayout {
  int32_t length = 0, arrow = 0, trackStart = 0, trackEnd = 0, thumbStart = 0, thumbSize = 0;
};

// The last position still shows a full page ending at max: range 0 to 100 with page 10 gives 91.
// Pages 0 and 1 give max itself, and the result never falls below min.
int32_t MaxPos(const BarState& state) { return std::max(state.min, state.max - std::max(0, int32_t(state.page) - 1)); }

// Takes pos apart from the state so that a drag can be laid out at trackPos. A bar 16 by 200 with
// range 0 to 99 and page 20 has arrows of 16, a track of 168 and a thumb of 33; position 40 of 80
// puts the thumb at 16 + 135 * 40 / 80 = 83.
ScrollBarLayout ScrollBarLayoutOf(HWND bar, const BarState& state, int32_t pos) {
  RECT client;
  GetClientRect(bar, &client);
  ScrollBarLayout layout;
  const bool vertical = Vertical(bar);
  layout.length = vertical ? client.bottom : client.right;
  // Arrows are square until the bar is too short for two of them; then they share its length and
  // leave next to no track.
  layout.arrow = std::min(vertical ? client.right : client.bottom, layout.length / 2);
  layout.trackStart = layout.arrow;
  layout.trackEnd = layout.length - layout.arrow;
  const int32_t track = std::max(0, layout.trackEnd - layout.trackStart);
  const int64_t range = int64_t(state.max) - state.min + 1;
  layout.thumbSize = state.page == 0 || range <= 0 ? layout.arrow : int32_t(int64_t(track) * state.page / range);
  // The track limit is applied last, so a track shorter than kMinThumb shrinks the thumb instead
  // of letting it run over the arrows.
  layout.thumbSize = std::min(track, std::max(kMinThumb, layout.thumbSize));
  const int32_t span = MaxPos(state) - state.min;
  const int32_t room = track - layout.thumbSize;
  layout.thumbStart = layout.trackStart + (span <= 0 ? 0 : int32_t(int64_t(room) * (pos - state.min) / span));
  return layout;
}

RECT Along(HWND bar, int32_t from, int32_t to) {
  RECT client;
  GetClientRect(bar, &client);
  return Vertical(bar) ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
}

void PaintScrollBar(HWND bar) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(bar, &paint);
  if (SizeBox(bar)) {
    RECT client;
    GetClientRect(bar, &client);
    PaintSizeBox(dc, client);
    EndPaint(bar, &paint);
    return;
  }
  const BarState& state = ScrollBars()[bar];
  // During a drag the thumb follows the pointer even if the parent has not set the position yet.
  const ScrollBarLayout layout = ScrollBarLayoutOf(bar, state, state.dragging ? state.trackPos : state.pos);
  WinControlBox(dc, Along(bar, layout.trackStart, layout.trackEnd), kControlPressed, false);
  WinControlBox(dc, Along(bar, 0, layout.arrow), kControlFace, true);
  WinControlBox(dc, Along(bar, layout.trackEnd, layout.length), kControlFace, true);
  if (MaxPos(state) > state.min)
    WinControlBox(dc, Along(bar, layout.thumbStart, layout.thumbStart + layout.thumbSize), kControlFace, true);
  EndPaint(bar, &paint);
}

// The message carries only the low 16 bits of pos, so 70000 arrives as 4464. A parent with a
// larger range can read the full value during a drag with SIF_TRACKPOS.
void Send(HWND bar, uint16_t code, int32_t pos) {
  const HWND parent = GetParent(bar);
  if (parent != 0) SendMessage(parent, Vertical(bar) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), LPARAM(bar));
}

int32_t Along(HWND bar, LPARAM lParam) { return Vertical(bar) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

// The position whose thumb starts at the given offset along the bar.
int32_t ScrollBarPosAt(HWND bar, const BarState& state, int32_t thumbStart) {
  // Any position would do here, as the track and the thumb's size do not depend on it.
  const ScrollBarLayout layout = ScrollBarLayoutOf(bar, state, state.min);
  const int32_t room = layout.trackEnd - layout.trackStart - layout.thumbSize;
  const int32_t span = MaxPos(state) - state.min;
  if (room <= 0 || span <= 0) return state.min;
  const int32_t offset = std::max(0, std::min(room, thumbStart - layout.trackStart));
  // Adding half of room rounds to the nearest position and undoes the layout's truncation: with
  // room 135 and span 80, offset 67 gives 40, where plain division would give 39.
  return state.min + int32_t((int64_t(offset) * span + room / 2) / room);
}

void PressScrollBar(HWND bar, LPARAM lParam) {
  BarState& state = ScrollBars()[bar];
  if (SizeBox(bar) || MaxPos(state) <= state.min) return;
  const ScrollBarLayout layout = ScrollBarLayoutOf(bar, state, state.pos);
  const int32_t at = Along(bar, lParam);
  // Taken before anything is sent, so the button's release reaches the bar wherever the pointer
  // is. Release also uses the capture to tell that a press was accepted.
  SetCapture(bar);
  if (at < layout.arrow) {
    Send(bar, SB_LINEUP, 0);
  } else if (at >= layout.trackEnd) {
    Send(bar, SB_LINEDOWN, 0);
  } else if (at < layout.thumbStart) {
    Send(bar, SB_PAGEUP, 0);
  } else if (at >= layout.thumbStart + layout.thumbSize) {
    Send(bar, SB_PAGEDOWN, 0);
  } else {
    BarState& current = ScrollBars()[bar];
    current.dragging = true;
    // Keeps the thumb from jumping to the pointer: pressed at 90 with the thumb at 83, the drag
    // holds it 7 pixels in.
    current.grab = at - layout.thumbStart;
    current.trackPos = current.pos;
  }
}

void DragScrollBar(HWND bar, LPARAM lParam) {
  BarState& state = ScrollBars()[bar];
  if (!state.dragging) return;
  const int32_t pos = ScrollBarPosAt(bar, state, Along(bar, lParam) - state.grab);
  // Several pixels can map to one position; the parent hears only of changes.
  if (pos == state.trackPos) return;
  state.trackPos = pos;
  InvalidateRect(bar, nullptr, false);
  Send(bar, SB_THUMBTRACK, pos);
}

void Release(HWND bar) {
  if (GetCapture() != bar) return;
  BarState& state = ScrollBars()[bar];
  const bool dragged = state.dragging;
  // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED clears it as well; the local copy
  // remembers that a drag took place.
  state.dragging = false;
  ReleaseCapture();
  if (dragged) Send(bar, SB_THUMBPOSITION, ScrollBars()[bar].trackPos);
  Send(bar, SB_ENDSCROLL, 0);
  InvalidateRect(bar, nullptr, false);
}

int32_t Clamp(const BarState& state, int32_t pos) { return std::max(state.min, std::min(MaxPos(state), pos)); }

// The order matters: the page is limited by the new range, and the position by both. The position
// is clamped even when not given: with page 10, cutting the range from 0 to 100 down to 0 to 50
// moves position 91 to 41. Returns the position after clamping.
LRESULT SetInfo(HWND bar, const SCROLLINFO& info, bool redraw) {
  BarState& state = ScrollBars()[bar];
  if ((info.fMask & SIF_RANGE) != 0) state.min = info.nMin, state.max = std::max(info.nMin, info.nMax);
  if ((info.fMask & SIF_PAGE) != 0)
    state.page = std::min(info.nPage, UINT(std::max<int64_t>(0, int64_t(state.max) - state.min + 1)));
  if ((info.fMask & SIF_POS) != 0) state.pos = info.nPos;
  state.pos = Clamp(state, state.pos);
  if (redraw) InvalidateRect(bar, nullptr, false);
  return state.pos;
}

bool GetInfo(HWND bar, SCROLLINFO* info) {
  const BarState& state = ScrollBars()[bar];
  if ((info->fMask & SIF_RANGE) != 0) info->nMin = state.min, info->nMax = state.max;
  if ((info->fMask & SIF_PAGE) != 0) info->nPage = state.page;
  if ((info->fMask & SIF_POS) != 0) info->nPos = state.pos;
  if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = state.dragging ? state.trackPos : state.pos;
  return true;
}

}  // namespace

LRESULT WinScrollBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ScrollBars()[bar] = BarState{};
      if (SizeBox(bar)) PlaceSizeBox(bar, *reinterpret_cast<const CREATESTRUCT*>(lParam));
      return 0;
    case WM_NCDESTROY: ScrollBars().erase(bar); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintScrollBar(bar); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PressScrollBar(bar, lParam); return 0;
    case WM_MOUSEMOVE: DragScrollBar(bar, lParam); return 0;
    case WM_LBUTTONUP: Release(bar); return 0;
    // Losing the capture to another window ends the drag without telling the parent; the next
    // paint shows the thumb at pos again.
    case WM_CAPTURECHANGED: ScrollBars()[bar].dragging = false; return 0;
    // Returns the position before the change, unlike SBM_SETSCROLLINFO, which returns the one
    // after it.
    case SBM_SETPOS: {
      BarState& state = ScrollBars()[bar];
      const int32_t old = state.pos;
      state.pos = Clamp(state, int32_t(wParam));
      if (lParam != 0) InvalidateRect(bar, nullptr, false);
      return old;
    }
    case SBM_GETPOS: return ScrollBars()[bar].pos;
    case SBM_SETRANGE: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, int32_t(wParam), int32_t(lParam), 0, 0, 0};
      SetInfo(bar, info, false);
      return ScrollBars()[bar].pos;
    }
    case SBM_GETRANGE: {
      const BarState& state = ScrollBars()[bar];
      if (wParam != 0) *reinterpret_cast<int32_t*>(wParam) = state.min;
      if (lParam != 0) *reinterpret_cast<int32_t*>(lParam) = state.max;
      return 0;
    }
    case SBM_SETSCROLLINFO: return SetInfo(bar, *reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO: return GetInfo(bar, reinterpret_cast<SCROLLINFO*>(lParam));
    default: break;
  }
  return DefWindowProc(bar, message, wParam, lParam);
}

namespace {

// Only bars that are windows of their own count; SB_HORZ and SB_VERT make the functions below
// return 0 or false.
bool IsBar(HWND window, int32_t bar) { return bar == SB_CTL && ScrollBars().count(window) != 0; }

}  // namespace

int32_t SetScrollInfo(HWND window, int32_t bar, const SCROLLINFO* info, bool redraw) {
  if (info == nullptr || !IsBar(window, bar)) return 0;
  return int32_t(SendMessage(window, SBM_SETSCROLLINFO, WPARAM(redraw), LPARAM(info)));
}

bool GetScrollInfo(HWND window, int32_t bar, SCROLLINFO* info) {
  if (info == nullptr || !IsBar(window, bar)) return false;
  return SendMessage(window, SBM_GETSCROLLINFO, 0, LPARAM(info)) != 0;
}

int32_t SetScrollPos(HWND window, int32_t bar, int32_t position, bool redraw) {
  if (!IsBar(window, bar)) return 0;
  return int32_t(SendMessage(window, SBM_SETPOS, WPARAM(position), LPARAM(redraw)));
}

int32_t GetScrollPos(HWND window, int32_t bar) {
  return IsBar(window, bar) ? int32_t(SendMessage(window, SBM_GETPOS, 0, 0)) : 0;
}

// Uses SBM_SETSCROLLINFO because SBM_SETRANGE has no room for the redraw flag.
bool SetScrollRange(HWND window, int32_t bar, int32_t minimum, int32_t maximum, bool redraw) {
  if (!IsBar(window, bar)) return false;
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  SendMessage(window, SBM_SETSCROLLINFO, WPARAM(redraw), LPARAM(&info));
  return true;
}
