// A press on a custom-drawn control. Buttons follow the press with the
// program's press loop; scroll bars run their own loop that repeats the
// step with an accelerating rhythm (20, 10, 5, 2, 1, then 0 ticks between
// steps), stops paging where the thumb reaches the mouse, and lets a thumb
// drag that strays more than 25 pixels from the track spring back.
#include <algorithm>
#include <cmath>

#include "ui/toolkit/modal_loops.h"
#include "core/win32_helpers.h"
#include "platform/draw/rect.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/control_buttons.h"
#include "ui/control_drawing_hooks.h"
#include "ui/custom_control_parts.h"
#include "ui/custom_controls.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// Halved with integer division after each step.
constexpr uint32_t kFirstRepeatDelay = 20;  // ticks
// Pixels added on every side of the track while the thumb is dragged.
constexpr int16_t kDragMargin = 25;

// Reads the live cursor, not a message's position, so the tracking loop can poll it between
// messages. Point takes v before h.
Point MouseInParent(HWND parent) {
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(parent, &cursor);
  return Point{int16_t(cursor.y), int16_t(cursor.x)};
}

// The look of a button while the press loop follows the mouse: pressed
// while inside, as it was while outside. Only the look changes: the
// control's value is set once, when the press ends.
void ShowButtonPressed(intptr_t button, bool inside) {
  const HWND control = HWND(button);
  // Outside the button the look falls back to the stored value. SetCustomButtonChecked redraws
  // only on a change, so repeated calls cost no drawing.
  SetCustomButtonChecked(control, inside ? 1 : GetChoiceControlValue(control) != 0);
}

// A true answer also ends a ForEachCustomControl walk. An inactive button answers true as well: it
// takes the press and does nothing with it.
bool ClickButton(HWND button, CustomControlContext* context) {
  const HWND parent = GetParent(button);
  const Rect rect = ControlRectInParent(button);
  if (!TbPointInRect(MouseInParent(parent), &rect)) return false;
  context->handled = true;
  if ((GetScrollBarState(button) & ~kStateSecondPicture) == kStateInactive) return true;

  // The menu is tracked for the parent's window and the press followed in
  // its port.
  TbPort* saved = TbPortCurrentGet();
  TbPort* port = TbPortFromHwnd(parent);
  if (port != nullptr) TbPortCurrentSet(port);
  const HMENU menu = PopupMenuOf(button);
  bool chosen = false;
  if (menu != 0) {
    // The corner is computed in the parent's client coordinates and has to be a screen point for
    // the menu.
    POINT corner{rect.left, rect.top};
    ClientToScreen(parent, &corner);
    // The item's position is the button's value.
    const int32_t item = RunPopupMenuAt(menu, corner) & 0xFFFF;
    // Item 0 means nothing was chosen: the value stays and no action runs.
    if (item > 0) {
      SetChoiceControlValue(button, item);
      chosen = true;
    }
  } else {
    gScratchRect = rect;
    // Moves the rectangle from client to port coordinates: with portRect.left at 40, a left edge
    // of 10 becomes 50.
    if (port != nullptr) TbRectOffset(&gScratchRect, port->portRect.left, port->portRect.top);
    UpdateMousePosition();
    chosen = TrackMousePress(nullptr, ShowButtonPressed, intptr_t(button));
  }
  // The caller's port is current again before the button's action runs.
  TbPortCurrentSet(saved);
  if (chosen) {
    // The value is toggled before the action is called, so the handler already reads the new one.
    if (IsCheckStyle(button)) SetChoiceControlValue(button, GetChoiceControlValue(button) != 0 ? 0 : 1);
    int16_t index = 0;
    if (const CustomButtonAction action = gCustomButtons.FindCustomButtonHandler(button, &index))
      action(index, 0);
  }
  // Ends the pressed look, also after a release outside. A popup button's value is an item number
  // and not a check, so it goes back to unchecked.
  SetCustomButtonChecked(button, menu != 0 ? 0 : GetChoiceControlValue(button) != 0);
  return true;
}

// What a press on one part of a bar does.
struct BarPress {
  int32_t pressedState;
  uint16_t action;
};

// The message carries just the low 16 bits of the position: 70000 arrives as 4464. During a drag
// the full value is the one SetPosition stored in the control.
void PostScroll(HWND control, bool horizontal, uint16_t action, int32_t position) {
  PostMessage(GetParent(control), horizontal ? WM_HSCROLL : WM_VSCROLL,
              MAKEWPARAM(action, uint16_t(position)), LPARAM(control));
}

// SIF_POS leaves range and page alone, and the false keeps the system from redrawing a bar that is
// drawn here.
void SetPosition(HWND control, int32_t position) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(control, SB_CTL, &info, false);
}

// Lets the parent act on the posted steps while the button is still held. The filter covers the
// two adjacent scroll messages, so others stay queued.
void DispatchWaitingScrolls() {
  MSG message;
  while (PeekMessage(&message, 0, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) DispatchMessage(&message);
}

bool ClickScrollBar(HWND control, bool horizontal, CustomControlContext* context) {
  const HWND parent = GetParent(control);
  BarGeometry bar = ComputeBarGeometry(control, horizontal);
  Point mouse = MouseInParent(parent);
  // The thumb is tested before the track because it lies on it. What is left of the track is split
  // at the thumb's end.
  BarPress press{};
  if (TbPointInRect(mouse, &bar.first))
    press = {kStateFirstPressed, SB_LINEUP};
  else if (TbPointInRect(mouse, &bar.second))
    press = {kStateSecondPressed, SB_LINEDOWN};
  else if (TbPointInRect(mouse, &bar.thumb))
    press = {kStateThumbDragged, SB_THUMBTRACK};
  else if (TbPointInRect(mouse, &bar.track))
    press = bar.Along(mouse) >= bar.End(bar.thumb) ? BarPress{kStatePageDown, SB_PAGEDOWN}
                                                   : BarPress{kStatePageUp, SB_PAGEUP};
  else
    return false;
  context->handled = true;
  if (bar.state == kStateInactive) return true;

  const bool dragging = press.action == SB_THUMBTRACK;
  // The distance from the thumb's start to the mouse, kept through the drag so the thumb doesn't
  // jump: a press at 130 on a thumb starting at 120 gives 10.
  const int32_t grab = bar.Along(mouse) - bar.Start(bar.thumb);
  const int32_t positionBefore = bar.pos;
  const int32_t stateBefore = GetScrollBarState(control);
  uint32_t delay = kFirstRepeatDelay;
  // Due at once, so the first step goes out on the first pass and the second 20 ticks later.
  uint32_t next = TbTicks();
  bool pressedLook = true;
  SetScrollBarState(control, press.pressedState);
  DrawCustomScrollBar(control, horizontal);
  SetCapture(parent);

  while (IsMouseButtonStillDown()) {
    int32_t position = bar.pos;
    Rect live = bar.whole;
    if (dragging) {
      // At least 1, as the length is divided by below.
      const int32_t length = std::max<int32_t>(1, bar.TrackLength());
      const int32_t x = std::clamp<int32_t>(bar.Along(mouse) - grab - bar.Start(bar.track), 0, length);
      // With range 0 to 100, track start 20, length 200, grab 10 and the mouse at 130, x is 100
      // and the position 50. The doubles keep a wide range from overflowing.
      position = bar.min + int32_t(std::lround(double(x) * (double(bar.max) - bar.min) / length));
      live = bar.track;
      TbRectInset(&live, -kDragMargin, -kDragMargin);
    } else if (press.action == SB_PAGEUP || press.action == SB_PAGEDOWN) {
      // Paging is live between the mouse and the thumb. With the mouse at 50 and the thumb
      // starting at 80 the span is 50 to 80; once the thumb starts at 45 it is inverted, holds no
      // point, and the steps stop.
      int16_t& from = horizontal ? live.left : live.top;
      int16_t& to = horizontal ? live.right : live.bottom;
      if (press.action == SB_PAGEUP) {
        from = bar.Along(mouse);
        to = bar.Start(bar.thumb);
      } else {
        from = bar.End(bar.thumb);
        to = int16_t(bar.Along(mouse) + 1);
      }
    } else {
      live = press.action == SB_LINEUP ? bar.first : bar.second;
    }

    if (TbPointInRect(mouse, &live)) {
      if (!pressedLook) {
        SetScrollBarState(control, press.pressedState);
        pressedLook = true;
        if (!dragging) DrawCustomScrollBar(control, horizontal);
      }
      if (dragging) {
        // The position must be stored first, since DrawCustomScrollBar computes the thumb afresh
        // from the control.
        SetPosition(control, position);
        DrawCustomScrollBar(control, horizontal);
      }
      const uint32_t now = TbTicks();
      // The signed difference survives a wrap of the tick counter: now 5 and next 0xFFFFFFF0 give
      // 21, which is due.
      if (int32_t(now - next) >= 0) {
        PostScroll(control, horizontal, press.action, dragging ? position : 0);
        next = now + delay;
        // Once the delay is 0, each pass inside the live area posts a step, paced by the one-tick
        // wait below.
        delay /= 2;
      }
    } else if (pressedLook) {
      // Runs once per departure. A drag also tells the parent about the old position at once,
      // outside the repeat rhythm.
      pressedLook = false;
      SetScrollBarState(control, stateBefore);
      if (dragging) {
        SetPosition(control, positionBefore);
        PostScroll(control, horizontal, SB_THUMBTRACK, positionBefore);
      }
      DrawCustomScrollBar(control, horizontal);
    }

    // Comes before the geometry is read again, so that the next pass sees where the parent's
    // response put the thumb. Arrows stay in place and need no new geometry.
    DispatchWaitingScrolls();
    mouse = MouseInParent(parent);
    if (press.action != SB_LINEUP && press.action != SB_LINEDOWN) bar = ComputeBarGeometry(control, horizontal);
    TbDelayTicks(1, nullptr);
  }

  ReleaseCapture();
  SetScrollBarState(control, stateBefore);
  // Posted after the last dispatch in the loop, so it reaches the parent through the normal
  // message flow.
  PostScroll(control, horizontal, SB_ENDSCROLL, 0);
  DrawCustomScrollBar(control, horizontal);
  return true;
}

}  // namespace

// A size box is not handled here, so the walk goes on to the next control.
bool HandleCustomControlClick(HWND control, bool horizontal, CustomControlContext* context) {
  if (context->childKind == kChildButton) return ClickButton(control, context);
  if (context->childKind == kChildScrollBar) return ClickScrollBar(control, horizontal, context);
  return false;
}
