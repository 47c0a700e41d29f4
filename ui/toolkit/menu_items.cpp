// Menu items by their 1-based position: the classic code counts items from
// 1 and uses 0 for "no item", the window layer counts positions from 0.
// Menu ids and item data are words of the menus' own, so a negative classic
// id keeps its sign through them.
#include <algorithm>
#include <cstring>
#include <string>

#include "ui/toolkit/menu_helpers.h"

// Turns item calls that count from 1 into window-layer calls that count from 0, and turns the
// layer's answers into classic status codes. An item number first passes through Position, so item
// 0 or below fails before the menu is touched. Item changes made through a MENUITEMINFO share
// SetItemInfo, while a menu's classic id lives in its menu data. Appending builds on the text
// setter, so new and changed items follow the same separator rule. The command counter and the two
// kept submenus are state shared with the code that builds menus.
uint8_t gMenuSeparatorMarker = '-';
UINT gNextMenuCommandId = 1;
HMENU gMarkedSubmenus[2] = {0, 0};

namespace {

// The window layer's position of an item, false for item 0 and below.
bool Position(int16_t item, UINT* position) {
  if (item < 1) return false;
  *position = UINT(item - 1);
  return true;
}

OSErr Status(bool done) { return done ? noErr : kErrParam; }

// Fills in cbSize itself, so callers set only the mask and the fields it names.
bool SetItemInfo(HMENU menu, int16_t item, MENUITEMINFO* info) {
  UINT position = 0;
  info->cbSize = sizeof(MENUITEMINFO);
  return Position(item, &position) && SetMenuItemInfo(menu, position, true, info);
}

bool SetMenuData(HMENU menu, int32_t value) {
  MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, uintptr_t(intptr_t(value))};
  return SetMenuInfo(menu, &info);
}

// An empty slot holds 0 and would match a null menu, so ask only about a submenu that exists.
bool IsKeptSubmenu(HMENU menu) { return menu == gMarkedSubmenus[0] || menu == gMarkedSubmenus[1]; }

}  // namespace

bool IsMenuItemEnabled(HMENU menu, int16_t item) {
  UINT position = 0;
  if (!Position(item, &position)) return false;
  // A missing item gives UINT(-1), which has every bit set, so it is tested apart from the real
  // state bits.
  const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
  return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

int32_t GetMenuId(HMENU menu) {
  MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, 0};
  return GetMenuInfo(menu, &info) ? int32_t(intptr_t(info.dwMenuData)) : 0;
}

OSErr SetMenuItemSubmenu(HMENU menu, int16_t item, int32_t submenuId, HMENU submenu) {
  MENUITEMINFO info{};
  info.fMask = MIIM_SUBMENU | MIIM_DATA;
  info.hSubMenu = submenu;
  info.dwItemData = uintptr_t(intptr_t(submenuId));
  // The submenu takes its new menu id only after the item has accepted it; a refused item leaves
  // the submenu's id as it was.
  if (submenu == 0 || !SetItemInfo(menu, item, &info)) return kErrParam;
  return Status(SetMenuData(submenu, submenuId));
}

OSErr CheckMenuItemAt(HMENU menu, int16_t item, bool checked) {
  UINT position = 0;
  return Status(Position(item, &position) &&
                CheckMenuItem(menu, position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED)) != UINT(-1));
}

OSErr EnableMenuItemAt(HMENU menu, int16_t item) {
  UINT position = 0;
  return Status(Position(item, &position) && EnableMenuItem(menu, position, MF_BYPOSITION | MF_ENABLED) != UINT(-1));
}

OSErr DisableMenuItemAt(HMENU menu, int16_t item) {
  UINT position = 0;
  return Status(Position(item, &position) && EnableMenuItem(menu, position, MF_BYPOSITION | MF_GRAYED) != UINT(-1));
}

void EnableMenuItemIf(bool enable, int16_t item, HMENU menu) {
  if (enable) {
    EnableMenuItemAt(menu, item);
  } else {
    DisableMenuItemAt(menu, item);
  }
}

void EnableMenuItemRange(int16_t count, uint32_t mask, HMENU menu) {
  constexpr int16_t kMaskBits = 32;
  // The mask has 32 bits, so items past 32 keep their state and the shift stays below the word's
  // width. With count 3 and mask 5 (binary 101), items 1 and 3 are enabled and item 2 is greyed.
  for (int16_t item = 1; item <= std::min(count, kMaskBits); ++item)
    EnableMenuItemIf(((mask >> (item - 1)) & 1u) != 0, item, menu);
}

void EnableMenuItemList(const int16_t* items, int16_t count, bool enable, HMENU menu) {
  for (int16_t i = 0; i < count; ++i) EnableMenuItemIf(enable, items[i], menu);
}

intptr_t GetMenuItemData(HMENU menu, int16_t item) {
  UINT position = 0;
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!Position(item, &position) || !GetMenuItemInfo(menu, position, true, &info)) return kErrParam;
  return intptr_t(info.dwItemData);
}

OSErr SetMenuItemData(HMENU menu, int16_t item, uintptr_t value) {
  MENUITEMINFO info{};
  info.fMask = MIIM_DATA;
  info.dwItemData = value;
  return Status(SetItemInfo(menu, item, &info));
}

void GetMenuItemPString(HMENU menu, int16_t item, StringPtr out) {
  out[0] = 0;
  UINT position = 0;
  if (!Position(item, &position)) return;
  char text[256];
  // The buffer's 256 bytes include the terminating zero, so the length is at most 255 and fits the
  // length byte.
  const int32_t length = GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, size_t(length));
}

OSErr SetMenuItemPString(HMENU menu, int16_t item, ConstStringPtr text) {
  std::string plain(reinterpret_cast<const char*>(text + 1), text[0]);
  MENUITEMINFO info{};
  info.fMask = MIIM_FTYPE | MIIM_STRING;
  // The length is tested first, because an empty text has no first character to compare; it makes
  // an ordinary item.
  info.fType = text[0] > 0 && text[1] == gMenuSeparatorMarker ? MFT_SEPARATOR : MFT_STRING;
  info.dwTypeData = &plain[0];
  return Status(SetItemInfo(menu, item, &info));
}

OSErr AppendMenuPString(HMENU menu, ConstStringPtr text, UINT id) {
  const bool counted = id == 0;
  if (counted) id = gNextMenuCommandId;
  // The item goes in empty and gets its text from SetMenuItemPString, which alone decides whether
  // it is a separator.
  if (!AppendMenu(menu, MF_STRING, id, "")) return kErrParam;
  // The counter moves only once the item exists, so a refused append uses up no id. An explicit id
  // leaves it alone.
  if (counted) ++gNextMenuCommandId;
  return SetMenuItemPString(menu, int16_t(GetMenuItemCount(menu)), text);
}

int16_t DeleteMenuItemsFrom(HMENU menu, int16_t position) {
  if (!IsMenu(menu)) return 0;
  const int32_t first = position < 0 ? 0 : position;
  // Later items move down after each deletion, so the same position is deleted until none is left
  // there. The loop also ends when a deletion is refused, and the count returned then includes the
  // items that stayed.
  while (GetMenuItemCount(menu) > first && DeleteMenu(menu, UINT(first), MF_BYPOSITION)) {
  }
  return int16_t(GetMenuItemCount(menu));
}

int16_t AppendNumberedMenuItem(HMENU menu, ConstStringPtr text) {
  if (AppendMenuPString(menu, text, 0) != noErr) return 0;
  return int16_t(GetMenuItemCount(menu));
}

HMENU CreatePopupMenuWithId(int32_t menuId) {
  const HMENU menu = CreatePopupMenu();
  SetMenuData(menu, menuId);
  return menu;
}

void DestroyMenuTree(HMENU menu) {
  if (!IsMenu(menu)) return;
  // Each submenu leaves the menu before it goes, so a menu that holds
  // itself somewhere below ends too.
  for (int32_t position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
    const HMENU submenu = GetSubMenu(menu, position);
    if (submenu == 0) continue;
    // Taking the submenu out first keeps the final DestroyMenu from reaching it, which is what
    // spares a kept submenu. Going from the last position down means a removal shifts no item
    // still to be visited.
    RemoveMenu(menu, UINT(position), MF_BYPOSITION);
    if (!IsKeptSubmenu(submenu)) DestroyMenuTree(submenu);
  }
  DestroyMenu(menu);
}
