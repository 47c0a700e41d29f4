// The parts of a custom scroll bar: arrows of the system's scroll-bar size
// at both ends when the bar is long enough, the track between them, and a
// thumb whose length shows the page, never shorter than an arrow while the
// track has room for that.
#include "ui/custom_control_parts.h"

#include <cmath>

#include "platform/draw/rect.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "ui/custom_controls.h"
#include "ui/window_records.h"

namespace {

// A floating window is always active; a document window only in front of
// the other shown windows of the program beside it (the frame's other
// children, such as search fields, do not count).
bool IsFrontOrFloating(HWND window) {
  if ((uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_CHILD) == 0) return true;
  for (HWND w = GetWindow(window, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT))
    if (w == window || (IsWindowVisible(w) && GetWindowKindProp(w) != kKindNone)) return w == window;
  return false;
}

int32_t Rounded(double value) { return int32_t(std::lround(value)); }

}  // namespace

Rect ControlRectInParent(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  MapWindowPoints(control, GetParent(control), reinterpret_cast<POINT*>(&client), 2);
  Rect rect;
  RectFromWinRect(&client, &rect);
  return rect;
}

bool IsCheckStyle(HWND button) {
  const uint32_t type = uint32_t(GetWindowLongPtr(button, GWL_STYLE)) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

HMENU PopupMenuOf(HWND button) { return HMENU(GetWindowLongPtr(button, GWLP_USERDATA)); }

int32_t BarGeometry::Report(Rect* firstArrow, Rect* secondArrow, Rect* thumbOut, Rect* trackOut,
                            Rect* wholeOut) const {
  *firstArrow = first;
  *secondArrow = second;
  *thumbOut = thumb;
  *trackOut = track;
  if (wholeOut != nullptr) *wholeOut = whole;
  return state;
}

BarGeometry ComputeBarGeometry(HWND control, bool horizontal) {
  BarGeometry bar{};
  bar.horizontal = horizontal;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(control, SB_CTL, &info);
  bar.min = info.nMin;
  bar.max = info.nMax;
  bar.page = info.nPage;
  bar.pos = info.nPos;
  bar.whole = ControlRectInParent(control);

  bar.state = GetScrollBarState(control) & ~kStateSecondPicture;
  if (!IsCustomStateDrawable(bar.state)) {
    bar.whole = Rect{};
    return bar;
  }
  const int64_t range = int64_t(bar.max) - bar.min;
  const bool active = IsFrontOrFloating(GetParent(control)) && range >= int64_t(bar.page);
  if (bar.state != kStateInactive && !active) bar.state = kStateInactive;

  const int16_t arrowWidth = int16_t(GetSystemMetrics(SM_CXVSCROLL));
  const int16_t arrowHeight = int16_t(GetSystemMetrics(SM_CYHSCROLL));
  const Rect& w = bar.whole;
  bar.track = w;
  if (horizontal && w.right - w.left > 2 * arrowWidth) {
    bar.first = Rect{w.top, w.left, w.bottom, int16_t(w.left + arrowWidth)};
    bar.second = Rect{w.top, int16_t(w.right - arrowWidth), w.bottom, w.right};
    bar.track.left = bar.first.right;
    bar.track.right = bar.second.left;
  } else if (!horizontal && w.bottom - w.top > 2 * arrowHeight) {
    bar.first = Rect{w.top, w.left, int16_t(w.top + arrowHeight), w.right};
    bar.second = Rect{int16_t(w.bottom - arrowHeight), w.left, w.bottom, w.right};
    bar.track.top = bar.first.bottom;
    bar.track.bottom = bar.second.top;
  }
  if (bar.state == kStateInactive) return bar;

  const int32_t length = bar.TrackLength();
  const int32_t minimum = horizontal ? arrowWidth : arrowHeight;
  int32_t thumbLength = 0, offset = 0;
  if (range != 0) {
    thumbLength = Rounded(double(length) * (double(bar.page) - 1) / double(range)) + 2;
    offset = Rounded(double(length) * (double(bar.pos) - bar.min) / double(range)) - 1;
  }
  if (thumbLength < minimum && length > minimum) {
    thumbLength = minimum;
    if (offset + minimum > length + 1) offset = length - minimum + 1;
  }
  const int16_t start = int16_t(bar.Start(bar.track) + offset);
  bar.thumb = bar.track;
  if (horizontal) {
    bar.thumb.left = start;
    bar.thumb.right = int16_t(start + thumbLength);
  } else {
    bar.thumb.top = start;
    bar.thumb.bottom = int16_t(start + thumbLength);
  }
  return bar;
}
