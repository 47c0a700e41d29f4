// The active window, the focus and the capture, and what happens to them
// when a window that holds one goes away.
#include "platform/win/manager/activation.h"

#include "platform/win/manager/message.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

bool Within(HWND id, HWND ancestor) { return id != 0 && (id == ancestor || IsChild(ancestor, id)); }

// The window that takes over when the active one goes: its owner when that
// can be active, else the frontmost visible enabled top-level window.
HWND NextToActivate(HWND leaving) {
  const HWND owner = GetWindow(leaving, GW_OWNER);
  if (owner != 0 && IsWindowVisible(owner) && IsWindowEnabled(owner)) return owner;
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (HWND id : state.topLevels) {
    const WinWindow* window = WinFind(id);
    if (id != leaving && !window->destroying && WinIsVisible(*window) && !(window->style & WS_DISABLED) &&
        !(window->exStyle & WS_EX_NOACTIVATE))
      return id;
  }
  return 0;
}

}  // namespace

// Activates a top-level window; how is WA_ACTIVE or WA_CLICKACTIVE.
HWND WinActivate(HWND id, WPARAM how) {
  WinState& state = WinGlobals();
  const HWND top = GetAncestor(id, GA_ROOT);
  const HWND old = state.active;
  if (top == old) return old;
  if (old != 0 && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(top));
  }
  state.active = top;
  if (top == 0) {
    if (state.focus != 0) SetFocus(0);
    return old;
  }
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessage(top, WM_NCACTIVATE, 1, 0);
  SendMessage(top, WM_ACTIVATE, how, LPARAM(old));
  return old;
}

HWND SetActiveWindow(HWND id) {
  if (id != 0 && !IsWindow(id)) return 0;
  return WinActivate(id, WA_ACTIVE);
}

HWND GetActiveWindow() { return WinGlobals().active; }

bool SetForegroundWindow(HWND id) {
  if (!IsWindow(id)) return false;
  WinActivate(id, WA_ACTIVE);
  return true;
}

HWND GetForegroundWindow() { return WinGlobals().active; }

HWND SetFocus(HWND id) {
  WinState& state = WinGlobals();
  const HWND old = state.focus;
  if (id != 0 && !IsWindow(id)) return 0;
  if (id == old) return old;
  if (id != 0 && GetAncestor(id, GA_ROOT) != state.active) {
    WinActivate(id, WA_ACTIVE);
    // Activation may have given the focus elsewhere; the caller's choice wins.
    if (state.focus == id) return old;
  }
  const HWND previous = state.focus;
  if (previous != 0 && IsWindow(previous)) SendMessage(previous, WM_KILLFOCUS, WPARAM(id), 0);
  state.focus = id;
  if (id != 0) SendMessage(id, WM_SETFOCUS, WPARAM(previous), 0);
  return old;
}

HWND GetFocus() { return WinGlobals().focus; }

HWND SetCapture(HWND id) {
  WinState& state = WinGlobals();
  const HWND old = state.capture;
  state.capture = id;
  if (old != 0 && old != id && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(id));
  return old;
}

bool ReleaseCapture() {
  WinState& state = WinGlobals();
  const HWND old = state.capture;
  state.capture = 0;
  if (old != 0 && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return WinGlobals().capture; }

void WinForgetFocus(HWND id) {
  WinState& state = WinGlobals();
  if (Within(state.capture, id)) ReleaseCapture();
  if (Within(state.focus, id)) {
    const HWND focus = state.focus;
    state.focus = 0;
    if (IsWindow(focus)) SendMessage(focus, WM_KILLFOCUS, 0, 0);
  }
  if (state.active == id) WinActivate(NextToActivate(id), WA_ACTIVE);
}
