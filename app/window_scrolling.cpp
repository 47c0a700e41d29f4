// Scroll bars and the wheel. A wheel turn scrolls the window under the
// pointer, not the one with the focus: a floating window when the pointer
// is over one, otherwise the frame's child there.
#include "app/window_scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/window_procedures.h"
#include "editors/editor_scrolling.h"
#include "editors/hover_state.h"
#include "midi/playback/play_views_hooks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/windows_hooks.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/preference_settings.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "windows/mixer_window_layout.h"

uint8_t gAutoScrollTimers = 0;

namespace {

constexpr int32_t kWheelStep = 120;
// Thirty steps a second while a scrolling button is held.
constexpr uint8_t kAutoScrollRate = 30;

constexpr int16_t kLastScrollingButton = 2;

bool IsScrollingButton(int16_t button) {
  return gHorizontalScrollButton >= 0 && button <= kLastScrollingButton &&
         (button == gHorizontalScrollButton || button == gHorizontalScrollButton + 1);
}
constexpr OSErr kViewStayed = 129;

// The time-scrolling windows' bar values, read and set through their owners.
bool TimeScrollOf(int16_t kind, int32_t (**get)(), void (**set)(int32_t)) {
  switch (kind) {
    case kKindGraphicEditor:
      *get = gEditors.GetEditorScrollValue;
      *set = gEditors.SetEditorScrollValue;
      return true;
    case kKindTracks:
      *get = gWindows.GetTracksScrollValue;
      *set = gWindows.SetTracksScrollValue;
      return true;
    default: return false;
  }
}

OSErr ScrollTimeBy(int16_t kind, int32_t delta) {
  // The editor's view moves with its bar.
  if (kind == kKindGraphicEditor) {
    ScrollEditorInTime(delta);
    return noErr;
  }
  int32_t (*get)() = nullptr;
  void (*set)(int32_t) = nullptr;
  if (!TimeScrollOf(kind, &get, &set)) return kErrNotHandled;
  set(get() + delta);
  return noErr;
}

// The program window at a screen point: a floating window under it, else
// the frame's child there.
HWND ProgramWindowAt(POINT screen) {
  for (HWND window = WindowFromPoint(screen); window != 0; window = GetParent(window)) {
    TbPort* port = TbPortFromHwnd(window);
    if (port != nullptr && ProgramWindowRecord(port) != nullptr && IsFloatingWindow(port)) return window;
  }
  const HWND frame = gFrameWindow;
  if (frame == 0) return 0;
  POINT client = screen;
  ScreenToClient(frame, &client);
  const HWND child = ChildWindowFromPoint(frame, client);
  return child != frame ? child : 0;
}

// The windows whose vertical bar scrolls a list of rows: the Sections
// list, the Graphic Editor's lanes, the Tracks window's rows, the event
// lists, the Remote Control's list and the Markers list.
bool ScrollsRowsVertically(int16_t kind) {
  switch (kind) {
    case kKindSections:
    case kKindGraphicEditor:
    case kKindTracks:
    case kKindEventEditor:
    case kKindSectionEventEditor:
    case kKindRemoteControl:
    case kKindMarkers: return true;
    default: return false;
  }
}

// A bar's request as its part code; 0 for one that moves nothing.
int16_t ScrollPartOf(uint16_t request) {
  switch (request) {
    case SB_LINEUP: return kPartLineUp;
    case SB_LINEDOWN: return kPartLineDown;
    case SB_PAGEUP: return kPartPageUp;
    case SB_PAGEDOWN: return kPartPageDown;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return kPartThumb;
    default: return 0;
  }
}

// A list's bar takes the new first row and the window, whose code draws
// its rows from the bar, is redrawn.
void ScrollRows(HWND window, HWND control, uint16_t request, const SCROLLINFO& info) {
  const int32_t page = info.nPage > 0 ? int32_t(info.nPage) : 1;
  int32_t value = info.nPos;
  switch (request) {
    case SB_LINEUP: value -= 1; break;
    case SB_LINEDOWN: value += 1; break;
    case SB_PAGEUP: value -= page; break;
    case SB_PAGEDOWN: value += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: value = info.nTrackPos; break;
    default: return;
  }
  const int32_t last = std::max(info.nMin, info.nMax - page + 1);
  value = std::clamp(value, int32_t(info.nMin), last);
  if (value != info.nPos) {
    SetScrollBarValue(ProgramWindowRecord(TbPortFromHwnd(window)), control, kAxisVertical, value);
    InvalidateRect(window, nullptr, false);
  }
}

// A vertical bar's request. While the song plays the views that follow it
// are brought up to date around it.
void ScrollListBar(HWND window, int16_t kind, HWND control, uint16_t request, const SCROLLINFO& info) {
  if (!ScrollsRowsVertically(kind)) return;
  if (gPlaying) gPlayViews.RefreshEditingViews(1);
  if (kind == kKindGraphicEditor) {
    // The editor's panes scroll by their own rules.
    EditorVerticalScroll(control, ScrollPartOf(request), info.nTrackPos);
  } else {
    ScrollRows(window, control, request, info);
  }
  if (gPlaying) gPlayViews.RunIdleTasks(1);
}

}  // namespace

OSErr ScrollWindowByPart(int16_t kind, int16_t part, int32_t page) {
  if (kind == kKindMixer) {
    HandleMixerScroll(part);
    return noErr;
  }
  if (kind == kKindGraphicEditor) {
    EditorHorizontalScroll(part, 0);
    return noErr;
  }
  const int32_t amount = (part == kPartPageUp || part == kPartPageDown) ? std::max(page, 1) : 1;
  return ScrollTimeBy(kind, (part == kPartLineUp || part == kPartPageUp) ? -amount : amount);
}

OSErr ScrollWindowToThumb(int32_t position, int16_t kind) {
  if (kind == kKindMixer) {
    if (position == GetMixerScrollValue()) return kViewStayed;
    ScrollMixerBy(position - GetMixerScrollValue());
    return noErr;
  }
  int32_t (*get)() = nullptr;
  void (*set)(int32_t) = nullptr;
  if (!TimeScrollOf(kind, &get, &set)) return kErrNotHandled;
  if (get() == position) return kViewStayed;
  if (kind == kKindGraphicEditor) return EditorHorizontalScroll(kPartThumb, position) ? noErr : kViewStayed;
  set(position);
  return noErr;
}

OSErr ScrollWindowUnderMouse(HWND window, int16_t steps, bool horizontal, int32_t, int32_t) {
  if (window == 0) return kErrNotHandled;
  const WindowRecord* record = ProgramWindowRecord(TbPortFromHwnd(window));
  RestartHoverTick();
  if (record == nullptr || !horizontal) return kErrNotHandled;
  return ScrollTimeBy(record->kind, steps);
}

int16_t WheelSteps(int32_t delta) {
  if (std::abs(delta) < kWheelStep) return delta < 0 ? -1 : delta > 0 ? 1 : 0;
  return int16_t(delta / kWheelStep);
}

void OnScrollBar(HWND window, int16_t kind, UINT message, WPARAM wParam, LPARAM lParam) {
  const uint16_t request = LOWORD(wParam);
  // The end of a scroll only counts the hover time again from now.
  if (request == SB_ENDSCROLL) {
    RestartHoverTick();
    return;
  }
  SetHoverState(1, 0);
  const bool vertical = message == WM_VSCROLL;
  const HWND control = HWND(lParam);
  const HWND bar = control != 0 ? control : window;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(bar, control != 0 ? SB_CTL : (vertical ? SB_VERT : SB_HORZ), &info);
  const bool thumb = request == SB_THUMBPOSITION || request == SB_THUMBTRACK;
  if (thumb) RestartHoverTick();
  if (vertical) {
    ScrollListBar(window, kind, control, request, info);
    return;
  }
  const int16_t part = ScrollPartOf(request);
  if (part == kPartThumb) {
    ScrollWindowToThumb(info.nTrackPos, kind);
  } else if (part != 0) {
    ScrollWindowByPart(kind, part, int32_t(info.nPage));
  }
}

bool OnWheel(UINT message, WPARAM wParam, LPARAM lParam) {
  SetHoverState(1, 0);
  bool horizontal = message == WM_MOUSEHWHEEL;
  int32_t delta = int16_t(HIWORD(wParam));
  if (horizontal) {
    // Turns already waiting are taken together.
    MSG waiting;
    while (PeekMessage(&waiting, 0, WM_MOUSEHWHEEL, WM_MOUSEHWHEEL, PM_REMOVE))
      delta += int16_t(HIWORD(waiting.wParam));
  }
  if (gOverviewState != 0) return false;
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (lParam == 0) GetCursorPos(&point);
  const int32_t amount = horizontal ? delta : -delta;
  if (GetKeyState(VK_SHIFT) & 0x8000) horizontal = !horizontal;
  const HWND window = ProgramWindowAt(point);
  if (amount == 0) return false;
  return ScrollWindowUnderMouse(window, WheelSteps(amount), horizontal, point.x, point.y) == noErr;
}

bool StartAutoScroll(HWND window, int16_t button) {
  if (!IsScrollingButton(button)) return false;
  SetCapture(window);
  gAutoScrollTimers |= uint8_t(1u << button);
  SetFrameTimer(0, kAutoScrollTimerBase + uintptr_t(button), kAutoScrollRate);
  AutoScrollStep(window, button);
  return true;
}

void AutoScrollStep(HWND window, int16_t button) {
  const int16_t delta = button == gHorizontalScrollButton ? -kWheelStep : kWheelStep;
  // lParam 0: the window under the pointer scrolls. The step goes the way
  // the frame passes its messages on, so the frame's repeats take it too.
  gWindowProcedures.ChildWindowMessage(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, uint16_t(delta)), 0, false);
}

void StopAutoScroll(int16_t button) {
  if (button < 0 || button > kLastScrollingButton || !(gAutoScrollTimers & (1u << button))) return;
  if (SetFrameTimer(1, kAutoScrollTimerBase + uintptr_t(button), 0) == 0)
    gAutoScrollTimers &= uint8_t(~(1u << button));
  ReleaseCapture();
}
