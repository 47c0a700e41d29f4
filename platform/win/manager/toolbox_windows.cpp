// The key state is the one of the last message taken, so that an event
// record tells the modifiers that went with its message, not those of a
// key pressed since.
#include "platform/win/manager/toolbox_windows.h"

#include "platform/win/manager/input.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

namespace {

uint16_t ModifiersOfKeyState() {
  uint16_t modifiers = 0;
  if (!KeyStateDown(VK_LBUTTON)) modifiers |= kModifierButtonUp;
  if (KeyStateDown(VK_CONTROL)) modifiers |= kModifierCommand;
  if (KeyStateDown(VK_SHIFT)) modifiers |= kModifierShift;
  if ((GetKeyState(VK_CAPITAL) & 1) != 0) modifiers |= kModifierCapsLock;
  if (KeyStateDown(VK_MENU)) modifiers |= kModifierOption;
  if (KeyStateDown(VK_RBUTTON)) modifiers |= kModifierControl;
  return modifiers;
}

}  // namespace

void TbEventRecordFill(const MSG* message, EventRecord* out) {
  if (message == nullptr || out == nullptr) return;
  out->what = uint16_t(message->message);
  out->message = uint32_t(message->wParam);
  out->when = message->time;
  out->where = Point{int16_t(message->pt.y), int16_t(message->pt.x)};
  out->modifiers = ModifiersOfKeyState();
}

bool TbMouseButtonDown() {
  // One poll for the three buttons, as one GetAsyncKeyState would make: a
  // poll with nothing due runs the clock on to the next scripted input.
  WinInputPump(true);
  return WinKeyDownNow(VK_LBUTTON) || WinKeyDownNow(VK_RBUTTON) || WinKeyDownNow(VK_MBUTTON);
}

void TbWindowProcSet(TbPort* port, WNDPROC proc) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window != 0 && proc != nullptr) SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void TbWindowShow(TbPort* port) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window != 0) ShowWindow(window, SW_SHOWNA);
}

void TbWindowHide(TbPort* port) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window != 0) ShowWindow(window, SW_HIDE);
}
