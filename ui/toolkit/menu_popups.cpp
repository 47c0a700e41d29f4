// Popup menus tracked for the current port's window. The program's code
// knows a choice by its classic menu id and item, not by command id, so the
// command is looked up in the menu and its submenus, in the window layer's
// depth-first order, to find the menu that holds it.
#include "ui/toolkit/menu_helpers.h"
#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

namespace {

// Deeper than any menu of the program; it bounds a menu that holds itself.
constexpr int32_t kMaxMenuDepth = 16;

// The menu below `menu` (itself included) holding the command, with the
// item's 0-based position; false when none does.
bool FindCommand(HMENU menu, UINT command, int32_t depth, HMENU* holder, int32_t* position) {
  if (depth > kMaxMenuDepth) return false;
  for (int32_t i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
    const HMENU submenu = GetSubMenu(menu, i);
    if (submenu != 0) {
      if (FindCommand(submenu, command, depth + 1, holder, position)) return true;
    } else if (GetMenuItemID(menu, i) == command && !(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR)) {
      *holder = menu;
      *position = i;
      return true;
    }
  }
  return false;
}

}  // namespace

UINT TrackPopupMenuAt(HMENU menu, POINT screen) {
  HWND owner = TbHwndFromPort(TbPortCurrentGet());
  if (!IsWindow(owner)) owner = gProgram.GetFrameWindow();
  const int32_t modal = gModalActive;
  gModalActive = 1;
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr);
  gModalActive = modal;
  return UINT(chosen);
}

int32_t RunPopupMenuAt(HMENU menu, POINT screen) {
  const UINT command = TrackPopupMenuAt(menu, screen);
  HMENU holder = 0;
  int32_t position = 0;
  if (command == 0 || !FindCommand(menu, command, 0, &holder, &position)) return 0;
  return int32_t(uint32_t(uint16_t(GetMenuId(holder))) << 16 | uint16_t(position + 1));
}
