// Inside the custom-drawn controls: where the parts of a scroll bar lie and
// what the bar holds, as the drawing and the mouse tracking both need them.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

struct BarGeometry {
  int32_t state;  // the state shown: 1 when inactive
  bool horizontal;
  int32_t min, max, pos;
  uint32_t page;
  // In the parent's client coordinates; empty parts are all zero.
  Rect first, second, thumb, track, whole;

  // Where along the bar a point lies, and where a part starts and ends.
  int16_t Along(Point point) const { return horizontal ? point.h : point.v; }
  int16_t Start(const Rect& rect) const { return horizontal ? rect.left : rect.top; }
  int16_t End(const Rect& rect) const { return horizontal ? rect.right : rect.bottom; }
  int16_t TrackLength() const { return int16_t(End(track) - Start(track)); }
  int32_t Report(Rect* firstArrow, Rect* secondArrow, Rect* thumbOut, Rect* trackOut, Rect* wholeOut) const;
};

BarGeometry ComputeBarGeometry(HWND control, bool horizontal);
// The control's client area in its parent's client coordinates.
Rect ControlRectInParent(HWND control);
// A check box, automatic or not (drawn as a push button or not).
bool IsCheckStyle(HWND button);
// A popup button keeps its menu in the window's user data.
HMENU PopupMenuOf(HWND button);
