// A press a window takes as the user makes it: the button goes down at a
// client point, the mouse moves through the points on the virtual clock
// and the button comes up at the last; the messages before the press are
// dispatched and the press is left in gEventRecord for the window's click
// routine, which then reads the rest of the drag as it happens.
#pragma once
#include <cstdint>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

inline void ScriptPressAndDrag(HWND window, POINT from, const std::vector<POINT>& through, uint16_t modifiers,
                               uint32_t stepMs) {
  const auto screen = [window](POINT p) {
    ClientToScreen(window, &p);
    return p;
  };
  uint32_t at = TimeMilliseconds() + 10;
  const POINT start = screen(from);
  WinScriptMouseMove(at, start.x, start.y);
  WinScriptButton(at, WinButton::kLeft, true);
  for (const POINT& p : through) {
    at += stepMs;
    const POINT s = screen(p);
    WinScriptMouseMove(at, s.x, s.y);
  }
  WinScriptButton(at + stepMs, WinButton::kLeft, false);
  MSG message{};
  while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
  gEventRecord = EventRecord{};
  gEventRecord.where = {int16_t(start.y), int16_t(start.x)};
  gEventRecord.modifiers = modifiers;
  gEventRecord.when = TimeMilliseconds();
}
