// Hover and leave tracking for TrackMouseEvent. One request is live at a
// time, as the pointer is over one window at a time; the hover wait is a
// thread timer of the window layer, so it runs on the platform clock and
// tests drive it with the virtual clock.
#include <cstdlib>

#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// How far the pointer may wander and still rest, as the system default.
constexpr int32_t kHoverSlop = 2;
constexpr uint32_t kDefaultHoverMs = 400;

struct Tracking {
  HWND window = 0;
  uint32_t flags = 0;  // TME_HOVER and TME_LEAVE still owed
  uint32_t hoverMs = kDefaultHoverMs;
  POINT restAt{};      // where the pointer came to rest, screen
  uintptr_t timer = 0;
};

Tracking& TrackingState() {
  static Tracking tracking;
  return tracking;
}

void StopHoverTimer() {
  if (TrackingState().timer != 0) KillTimer(0, TrackingState().timer);
  TrackingState().timer = 0;
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (GetAsyncKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
  return flags;
}

void HoverDue(HWND, UINT, uintptr_t, uint32_t) {
  StopHoverTimer();
  Tracking& tracking = TrackingState();
  if (!(tracking.flags & TME_HOVER) || !IsWindow(tracking.window)) return;
  tracking.flags &= ~TME_HOVER;
  POINT at = tracking.restAt;
  ScreenToClient(tracking.window, &at);
  PostMessage(tracking.window, WM_MOUSEHOVER, MouseKeyFlags(), MAKELPARAM(at.x, at.y));
}

void StartHoverWait(POINT screen) {
  StopHoverTimer();
  TrackingState().restAt = screen;
  TrackingState().timer = SetTimer(0, 0, TrackingState().hoverMs, HoverDue);
}

}  // namespace

bool TrackMouseEvent(TRACKMOUSEEVENT* request) {
  if (request == nullptr || request->cbSize < sizeof(TRACKMOUSEEVENT)) return false;
  Tracking& tracking = TrackingState();
  if (request->dwFlags & TME_QUERY) {
    request->hwndTrack = tracking.window;
    request->dwFlags = tracking.flags;
    request->dwHoverTime = tracking.hoverMs;
    return true;
  }
  if (!IsWindow(request->hwndTrack)) return false;
  if (request->dwFlags & TME_CANCEL) {
    if (tracking.window == request->hwndTrack) {
      tracking.flags &= ~request->dwFlags;
      if (!(tracking.flags & TME_HOVER)) StopHoverTimer();
    }
    return true;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  const bool over = WindowFromPoint(cursor) == request->hwndTrack;
  if (tracking.window != request->hwndTrack) {
    StopHoverTimer();
    tracking.flags = 0;
  }
  tracking.window = request->hwndTrack;
  tracking.flags |= request->dwFlags & (TME_HOVER | TME_LEAVE);
  tracking.hoverMs = request->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : request->dwHoverTime;
  if (!over) {
    // The pointer is elsewhere already: the leave is owed now, no hover.
    if (tracking.flags & TME_LEAVE) PostMessage(tracking.window, WM_MOUSELEAVE, 0, 0);
    tracking.flags = 0;
    StopHoverTimer();
    return true;
  }
  if ((tracking.flags & TME_HOVER) && tracking.timer == 0) StartHoverWait(cursor);
  return true;
}

void WinTrackMouseMoved(HWND under, POINT screen) {
  Tracking& tracking = TrackingState();
  if (tracking.flags == 0 || tracking.window == 0) return;
  if (under != tracking.window) {
    const HWND window = tracking.window;
    const bool leave = (tracking.flags & TME_LEAVE) != 0;
    tracking.flags = 0;
    StopHoverTimer();
    if (leave && IsWindow(window)) PostMessage(window, WM_MOUSELEAVE, 0, 0);
    return;
  }
  if ((tracking.flags & TME_HOVER) &&
      (std::abs(screen.x - tracking.restAt.x) > kHoverSlop || std::abs(screen.y - tracking.restAt.y) > kHoverSlop))
    StartHoverWait(screen);
}
