// The string-list and string-table popups. A popup built here is a window
// layer menu like any other, so it is tracked by the routines every other
// popup goes through; only its items and marks are made here.
#include "ui/menu_popups.h"

#include <string>

#include "core/stored_records.h"
#include "core/win32_helpers.h"
#include "platform/resources.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/window.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_creation.h"

namespace {

// Bit `item` of the mask, for the 1-based items a 32-bit mask can name.
bool MaskEnables(uint32_t mask, int32_t item) { return item >= 0 && item < 32 && (mask & (uint32_t(1) << item)); }

// The top-left corner of the rectangle (local to the current port) on the
// screen.
POINT ScreenTopLeft(const Rect* rect) {
  // The conversion works in place on the shared gScratchRect, so whatever it held before the call
  // is lost.
  gScratchRect = *rect;
  ConvertScratchRectToScreen();
  return POINT{gScratchRect.left, gScratchRect.top};
}

int16_t RunSystemStringListPopup(HMENU menu, int16_t listId, uint32_t enabledMask, const Rect* itemRect) {
  // A menu passed in stays the caller's and is not destroyed here. The mask is used only while
  // building, so it has no effect on such a menu.
  const bool built = menu == 0;
  if (built) menu = BuildMenuFromStringList(listId, enabledMask, 0);
  const int32_t choice = RunPopupMenuAt(menu, ScreenTopLeft(itemRect));
  if (built) DestroyPopupMenu(menu);
  // The choice carries the menu id in its high word and the item in its low word: item 3 of menu
  // 31924 is 0x7CB40003 and gives 3. A result of 0 fails the id test and gives 0.
  if (int16_t(uint32_t(choice) >> 16) != int16_t(kStringPopupMenuId)) return 0;
  return int16_t(choice & 0xFFFF);
}

int16_t RunCustomStringListPopup(int16_t listId, uint32_t enabledMask, const Rect* itemRect) {
  // Entry 1 is the list's title.
  AddStringListToPopup(listId, 1, 0);
  if (enabledMask != 0) {
    // Mask bits count items from 1 while DisablePopupItem counts from 0. Mask 0x6 keeps items 1
    // and 2 and disables indexes 2 and up. A mask of 0 skips the loop, so nothing is greyed.
    for (int16_t item = 1; item <= gPopupItemCount; ++item)
      if (!MaskEnables(enabledMask, item)) DisablePopupItem(int16_t(item - 1));
  }
  const POINT at = ScreenTopLeft(itemRect);
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return 0;
  // gPopupSelection counts from 0; adding 1 gives the same item numbers as the system popup and
  // keeps 0 free for no choice.
  return int16_t(gPopupSelection + 1);
}

// The text of string id, or of the id itself as a number.
std::string ItemText(int32_t id, bool numbers) {
  if (numbers) return std::to_string(id);
  char text[256] = "";
  LoadString(gAppInstance, UINT(id), text, sizeof text);
  return text;
}

}  // namespace

HMENU BuildMenuFromStringList(int16_t listId, uint32_t enabledMask, int32_t menuId) {
  const HMENU menu = CreatePopupMenuWithId(menuId != 0 ? menuId : kStringPopupMenuId);
  const int16_t count = TbStringListCount(listId);
  Str255 text;
  // Dropping the title shifts entries by one: entry 2 becomes item 1 with command id 1. A count of
  // 0 or 1 leaves the menu empty.
  for (int16_t entry = 2; entry <= count; ++entry) {
    const int16_t item = int16_t(entry - 1);
    TbStringListGet(text, listId, entry);
    // A failed append ends the list early, and the menu is still returned with the items added so
    // far.
    if (AppendMenuPString(menu, text, UINT(item)) != noErr) break;
    if (enabledMask != 0 && !MaskEnables(enabledMask, item)) DisableMenuItemAt(menu, item);
  }
  return menu;
}

void DestroyPopupMenu(HMENU menu) {
  SelectPrefsResourceFile();
  DestroyMenuTree(menu);
}

// With the custom popup the menu argument is ignored, and the items come from the list on every
// run.
int16_t RunStringListPopup(HMENU menu, int16_t listId, uint32_t enabledMask, const Rect* itemRect, bool customPopup) {
  if (itemRect == nullptr) return 0;
  return customPopup ? RunCustomStringListPopup(listId, enabledMask, itemRect)
                     : RunSystemStringListPopup(menu, listId, enabledMask, itemRect);
}

void BuildStringTablePopup(int32_t menuId, int32_t firstId, int32_t lastId, int32_t checkValue, uint16_t flags,
                           HMENU* out, UINT* commandId, int16_t columnLength) {
  const HMENU menu = CreatePopupMenuWithId(menuId);
  *out = menu;
  const bool numbers = (flags & kStringPopupNumbers) != 0, checkBits = (flags & kStringPopupCheckBits) != 0;
  int32_t k = 0;
  // When the menu could not be created the loop never starts: *out is 0 and *commandId keeps its
  // value.
  for (int32_t id = firstId; id <= lastId && menu != 0; ++id, ++k) {
    const std::string text = ItemText(id, numbers);
    UINT itemFlags = MF_STRING;
    if (text.size() == 1 && uint8_t(text[0]) == gMenuSeparatorMarker) itemFlags = MF_SEPARATOR;
    // With columnLength 10 the breaks fall at k = 10 and k = 21, so the first column holds 10
    // items and later full ones 11. Separators count as items here.
    if (columnLength > 0 && (k + 1) % (columnLength + 1) == 0) itemFlags |= MF_MENUBARBREAK;
    const bool checked = checkBits ? k < 32 && (uint32_t(checkValue) & (uint32_t(1) << k)) : checkValue == id;
    if (checked) itemFlags |= MF_CHECKED;
    // Separators use up a command id too, so ids stay in step with the strings: counting from 1,
    // command c is string firstId + c - 1.
    AppendMenu(menu, itemFlags, (*commandId)++, text.c_str());
  }
}

int32_t RunStringTablePopup(StringTablePopup* popup, HWND owner, int32_t firstId) {
  HMENU menu = popup->menu;
  // A menu already held is shown as it stands; firstId, lastId and the check value matter only
  // when one is built.
  if (menu == 0) {
    UINT commandId = 1;
    BuildStringTablePopup(kStringPopupMenuId, firstId, popup->lastId, popup->checkValue, popup->flags, &menu,
                          &commandId, popup->columnLength);
  }
  POINT at = popup->at;
  ClientToScreen(owner, &at);
  // TPM_RETURNCMD hands the chosen id back as the result and TPM_NONOTIFY keeps the menu from
  // sending notifications, so callers must act on the return value.
  const int32_t chosen =
      int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, popup->window != 0 ? popup->window : owner, nullptr));
  const bool showChoice = (popup->flags & kStringPopupNumbers) != 0 || popup->checkValue != 0;
  if (chosen > 0 && !(popup->flags & kStringPopupKeepOwnerText) && showChoice) {
    char text[256] = "";
    // The text has to be read before the menu is destroyed below.
    GetMenuString(menu, UINT(chosen), text, sizeof text, MF_BYCOMMAND);
    SetWindowText(owner, text);
  }
  if (popup->flags & kStringPopupKeepMenu) {
    popup->menu = menu;
  } else {
    DestroyPopupMenu(menu);
    // Clearing the handle makes the next run build a new menu instead of tracking a destroyed one.
    popup->menu = 0;
  }
  return chosen;
}

int32_t RunStringTablePopupAt(HWND owner, int32_t firstId, int32_t lastId, int32_t checkValue, uint16_t flags,
                              HMENU menu, int16_t columnLength) {
  RECT client{};
  GetClientRect(owner, &client);
  // The description holds only a copy of the handle. Without kStringPopupKeepMenu the run destroys
  // a menu passed in, and the caller must not use it again.
  StringTablePopup popup{menu, GetParent(owner), POINT{client.left, client.bottom}, lastId, checkValue, flags,
                         columnLength};
  const int32_t chosen = RunStringTablePopup(&popup, owner, firstId);
  // A menu built for this run has nobody to keep it.
  if (menu == 0 && popup.menu != 0) DestroyPopupMenu(popup.menu);
  return chosen;
}
