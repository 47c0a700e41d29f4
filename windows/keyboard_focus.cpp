// The Keyboard window's claim on the keyboard, kept in gKeyboardWindowFocused.
#include "windows/keyboard_focus.h"

#include "core/ui_hooks.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"

namespace {
// Windows Vista's version word: the foreground window decides there.
constexpr int16_t kWindowsVista = 0x60;
}  // namespace

// Any one of three tests is enough: a visible floating window counts even without the focus, then
// the focus on the window or on a control directly inside it, then being the front window.
bool IsKeyboardWindowActive(TbPort* port) {
  if (port == nullptr) return false;
  const HWND window = TbHwndFromPort(port);
  if (window != 0 && IsFloatingWindow(port) && IsWindowVisible(window)) return true;
  const HWND focus = GetFocus();
  if (window != 0 && focus != 0 && (focus == window || GetParent(focus) == window)) return true;
  return GetFrontWindowPort(false) == port;
}

// The null test must stay ahead of the port access. The answer is worked out first and stored
// once, so gKeyboardWindowFocused never holds an intermediate value.
void UpdateKeyboardFocusFlag(int16_t active) {
  if (gOsVersion == kWindowsVista && GetForegroundWindow() == 0) active = 0;
  const bool focused =
      active != 0 && gKeyboardWindow != nullptr && IsKeyboardWindowActive(gKeyboardWindow->port);
  gKeyboardWindowFocused.store(focused ? 1 : 0);
}
