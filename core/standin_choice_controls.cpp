// STAND-IN(win32_helpers): popup buttons keep their menu in the window's
// user data and their value in the menu's data word; other buttons keep
// their check state. Until the program's menu ids exist, a chosen item is
// told by its position alone (menu id 0).
#include "core/standin_choice_controls.h"

#include "core/scratch_drawing.h"
#include "core/ui_hooks.h"
#include "platform/win/controls.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

constexpr int32_t kItemTextCapacity = 256;

HMENU PopupMenuOf(HWND control) { return HMENU(GetWindowLongPtr(control, GWLP_USERDATA)); }

}  // namespace

int32_t GetChoiceControlValue(HWND control) {
  if (const HMENU menu = PopupMenuOf(control); menu != 0 && IsMenu(menu)) {
    MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, 0};
    return GetMenuInfo(menu, &info) ? int32_t(info.dwMenuData) : 0;
  }
  return int32_t(SendMessage(control, BM_GETCHECK, 0, 0));
}

void SetChoiceControlValue(HWND control, int32_t value) {
  if (const HMENU menu = PopupMenuOf(control); menu != 0 && IsMenu(menu)) {
    const MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, uintptr_t(value)};
    SetMenuInfo(menu, &info);
    char text[kItemTextCapacity];
    if (GetMenuString(menu, UINT(value - 1), text, kItemTextCapacity, MF_BYPOSITION) > 0) SetWindowText(control, text);
    return;
  }
  SendMessage(control, BM_SETCHECK, WPARAM(value), 0);
  SendMessage(control, BM_SETSTATE, WPARAM(value != 0), 0);
}

int32_t TrackPopupMenuAt(HMENU menu, Point point) {
  const int32_t savedModal = gModalActive;
  gModalActive = 1;
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.h, point.v, 0,
                                           CurrentPortWindow(), nullptr));
  gModalActive = savedModal;
  if (command == 0) return 0;
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i)
    if (GetMenuItemID(menu, i) == command) return i + 1;
  return 0;
}
