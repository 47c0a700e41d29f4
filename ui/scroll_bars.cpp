// Ranges are computed in 64 bits: a maximum near 0x7FFFFFFF plus a page
// would otherwise wrap to a negative nMax and empty the bar.
#include "ui/scroll_bars.h"

#include <algorithm>

#include "core/win32_helpers.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/custom_controls.h"
#include "ui/window_creation.h"

uint8_t gScrollBarPageGuard = 0;

namespace {

constexpr int64_t kLargestMax = 0x7FFFFFFF;

// Reads the bar into a structure cleared first, so fields outside the mask are 0. False for window
// 0 or when the system can't read the bar; the getters then answer 0 and the setters do nothing.
bool ReadBar(HWND window, int32_t kind, UINT mask, SCROLLINFO* info) {
  *info = SCROLLINFO{sizeof(SCROLLINFO), mask, 0, 0, 0, 0, 0};
  return window != 0 && GetScrollInfo(window, kind, info);
}

// nMax for a page, kept at the limit (which forces a page of 1).
void LimitMax(int64_t wanted, SCROLLINFO* info) {
  // With a page of 1 the largest position, nMax - nPage + 1, is 0x7FFFFFFF itself, so every
  // non-negative 32-bit position stays within reach.
  if (wanted > kLargestMax) {
    info->nMax = int32_t(kLargestMax);
    info->nPage = 1;
  } else {
    info->nMax = int32_t(wanted);
  }
}

// The parent's client area the custom bar covers.
void InvalidateCustomBar(HWND control) {
  Rect first, second, thumb, track, whole;
  ComputeScrollBarParts(control, false, &first, &second, &thumb, &track, &whole);
  RECT area;
  WinRectFromRect(&whole, &area);
  // Bars are created hidden while custom drawing is on, so it is the parent's area that has to be
  // invalidated, not the control's.
  InvalidateRect(GetParent(control), &area, false);
}

// True only for a scroll-bar control, with custom drawing on, that carries a valid state. A
// window's own bars are always left to the system.
bool IsCustomBar(HWND window, int32_t kind) {
  return kind == SB_CTL && IsCustomControlDrawing() && IsValidControlState(GetScrollBarState(window));
}

}  // namespace

HWND ResolveScrollBar(const WindowRecord* record, HWND control, int16_t axis, int32_t* barKind) {
  *barKind = SB_CTL;
  if (control != 0) return control;
  // A null record is allowed when a control is given. Without either, the result is 0, which
  // ReadBar and EnableScrollBarControl both check for.
  if (record == nullptr) return 0;
  const HWND own = axis == kAxisVertical ? record->control1 : record->control2;
  if (own != 0) return own;
  *barKind = axis == kAxisVertical ? SB_VERT : SB_HORZ;
  return record->window;
}

int32_t GetScrollBarValue(const WindowRecord* record, HWND control, int16_t axis) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  return ReadBar(window, kind, SIF_POS, &info) ? info.nPos : 0;
}

void SetScrollBarValue(const WindowRecord* record, HWND control, int16_t axis, int32_t value) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  if (!ReadBar(window, kind, SIF_RANGE | SIF_PAGE | SIF_POS, &info)) return;
  // The second test is the content fitting the page: a range of 0 to 99 with a page of 100 has
  // nowhere to scroll, since 99 is less than 100.
  if (info.nPos == value || int64_t(info.nMax) - info.nMin < int64_t(info.nPage)) return;
  SetScrollPos(window, kind, value, true);
  // The system limits the position to the range, so it is read back: a request beyond the end
  // while already at the end moves nothing and needs no custom drawing.
  if (IsCustomBar(window, kind) && GetScrollPos(window, kind) != info.nPos)
    DrawCustomScrollBar(window, (GetWindowLongPtr(window, GWL_STYLE) & SBS_VERT) == 0);
}

int32_t GetScrollBarPage(const WindowRecord* record, HWND control, int16_t axis) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  return ReadBar(window, kind, SIF_PAGE, &info) ? int32_t(info.nPage) : 0;
}

int32_t GetScrollBarMax(const WindowRecord* record, HWND control, int16_t axis) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  if (!ReadBar(window, kind, SIF_RANGE | SIF_PAGE, &info)) return 0;
  // The inverse of SetScrollBarMax for a bar with a page: nMax 99 and page 10 give 90.
  return int32_t(int64_t(info.nMax) - int64_t(info.nPage) + 1);
}

void SetScrollBarMax(const WindowRecord* record, HWND control, int16_t axis, int32_t max) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  if (!ReadBar(window, kind, SIF_RANGE | SIF_PAGE, &info)) return;
  const int32_t oldMax = info.nMax;
  const UINT oldPage = info.nPage;
  // nMax counts the last visible unit, not the last position: max 90 with page 10 gives nMax 99. A
  // page of 0 takes nothing off, so max is used directly.
  LimitMax(int64_t(max) + (info.nPage == 0 ? 0 : int64_t(info.nPage) - 1), &info);
  if (info.nMax == oldMax) return;
  // The page is written only if LimitMax had to change it. The minimum read above goes back
  // unchanged with the range.
  info.fMask = SIF_RANGE | (info.nPage != oldPage ? SIF_PAGE : 0u);
  // The last argument asks for an immediate redraw of a window's own bar only, not of a scroll-bar
  // control.
  SetScrollInfo(window, kind, &info, kind != SB_CTL);
}

void SetScrollBarPage(const WindowRecord* record, HWND control, int16_t axis, int32_t page) {
  // Setting a bar can send messages synchronously, for instance a resize when a window's own bar
  // appears or goes, and their handlers may call back here. The guard is one for all bars, so a
  // nested call for a different bar is dropped too. Every path below must reach the line that
  // clears it.
  if (gScrollBarPageGuard != 0) return;
  gScrollBarPageGuard = 1;
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  SCROLLINFO info;
  if (ReadBar(window, kind, SIF_RANGE | SIF_PAGE, &info)) {
    const UINT oldPage = info.nPage;
    // Taking the old page off and adding the new one keeps the largest position: nMax 99 with page
    // 10 going to page 20 gives 109, and 109 - 20 + 1 is still 90.
    const int64_t wanted = int64_t(info.nMax) - int64_t(info.nPage) + page;
    info.nPage = UINT(std::max(page, 0));
    LimitMax(wanted, &info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    SetScrollInfo(window, kind, &info, false);
    // The call above doesn't redraw, so a custom bar whose thumb size changed is invalidated here
    // and painted later with its parent.
    if (info.nPage != oldPage && IsCustomBar(window, kind) && IsCustomStateDrawable(GetScrollBarState(window)))
      InvalidateCustomBar(window);
  }
  gScrollBarPageGuard = 0;
}

void ResetScrollBarMinimum(int16_t axis, HWND control) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(gTrackWindow, control, axis, &kind);
  SCROLLINFO info;
  // Only the minimum is moved to 0; the maximum just read is written back.
  if (ReadBar(window, kind, SIF_RANGE, &info)) SetScrollRange(window, kind, 0, info.nMax, true);
}

void EnableScrollBarControl(const WindowRecord* record, HWND control, int16_t axis, int16_t flags) {
  int32_t kind = 0;
  const HWND window = ResolveScrollBar(record, control, axis, &kind);
  if (window == 0) return;
  const bool enable = (flags & kScrollBarEnable) != 0;
  // A custom bar shows being enabled through its drawing state alone. The show flags are ignored
  // for it, and the window is neither shown nor enabled here.
  if (IsCustomBar(window, kind)) {
    const int32_t state = GetScrollBarState(window);
    const int32_t wanted = enable ? kStateNormal : kStateInactive;
    // A thumb being dragged keeps its state, so that enabling or disabling doesn't interrupt the
    // drag's drawing; an unchanged state saves a redraw.
    if (IsCustomStateDrawable(state) && state != wanted && state != kStateThumbDragged) {
      SetScrollBarState(window, wanted);
      DrawCustomScrollBar(window, (GetWindowLongPtr(window, GWL_STYLE) & SBS_VERT) == 0);
    }
    return;
  }
  // A window's own bars have no enabled state of their own here: only
  // scroll-bar controls are shown, hidden, enabled and disabled.
  if (kind != SB_CTL) return;
  // Visibility changes only when the apply bit is set: flags 0x1 just enable, 0x7 show and enable,
  // 0x4 hide and disable. SW_SHOWNA shows the bar without activating it.
  if ((flags & kScrollBarApplyShow) != 0) ShowWindow(window, (flags & kScrollBarShow) != 0 ? SW_SHOWNA : SW_HIDE);
  EnableWindow(window, enable);
}

HWND CreateScrollBarControl(TbPort* port, int16_t horizontal) {
  const HWND parent = TbHwndFromPort(port);
  if (parent == 0) return 0;
  const bool custom = IsCustomControlDrawing();
  const uint32_t style = WS_CHILD | WS_CLIPSIBLINGS | (horizontal != 0 ? SBS_HORZ : SBS_VERT) |
                         (custom ? 0u : uint32_t(WS_VISIBLE));
  // A child given no width by its creator has none until it is laid out.
  const HWND bar = CreateWindowEx(0, "ScrollBar", nullptr, style, gScratchRect.left, gScratchRect.top, 0,
                                  gScratchRect.bottom - gScratchRect.top, parent, 0, gAppInstance, nullptr);
  // IsCustomBar and EnableScrollBarControl decide by this state, so a new bar gets one before it
  // is handed out.
  if (bar != 0) SetScrollBarState(bar, kStateNormal);
  return bar;
}

int32_t GetMixerScrollValue() {
  // If the record has no horizontal control, the 0 passed on makes ResolveScrollBar fall back to
  // the window's own horizontal bar. The setter below works the same way.
  return gMixerWindow == nullptr ? 0 : GetScrollBarValue(gMixerWindow, gMixerWindow->control2, kAxisHorizontal);
}

void SetMixerScrollValue(int32_t value) {
  if (gMixerWindow != nullptr) SetScrollBarValue(gMixerWindow, gMixerWindow->control2, kAxisHorizontal, value);
}
