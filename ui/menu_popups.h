// Popup menus that windows build from the program's string lists and
// string table: a 'STR#' list as a system popup or in the program's own
// popup window, and a run of string-table strings (or their numbers) in
// columns, checked by value or by bit, tracked under a button whose title
// then shows the choice. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

// The menu id a popup built here stands for when the caller names none; a
// choice counts only when it comes from a menu of this id.
constexpr int32_t kStringPopupMenuId = 31924;

// A popup menu standing for menuId (kStringPopupMenuId when 0) whose items
// are entries 2 to n of string list listId (entry 1 is the list's title),
// command ids from 1. With a non-zero mask, item i is enabled when bit i of
// the mask is set and greyed otherwise (items above 31 are greyed). A
// missing list gives an empty menu.
HMENU BuildMenuFromStringList(int16_t listId, uint32_t enabledMask, int32_t menuId);
// Destroys the menu with its submenus, the preferences resource file made
// current first.
void DestroyPopupMenu(HMENU menu);
// Runs string list listId as a popup at itemRect (local to the current
// port): with the system style, the given menu, or one built from the list
// (and destroyed again), and a choice counts only when it comes from a menu
// of kStringPopupMenuId; with customPopup, the program's own popup with
// the same greying. The chosen 1-based item, 0 for none.
int16_t RunStringListPopup(HMENU menu, int16_t listId, uint32_t enabledMask, const Rect* itemRect, bool customPopup);

// Flag bits of the string-table popups.
constexpr uint16_t kStringPopupNumbers = 0x01;      // items are the ids as numbers
constexpr uint16_t kStringPopupKeepOwnerText = 0x04;  // the owner's title is left alone
constexpr uint16_t kStringPopupCheckBits = 0x08;    // bit k of the check value checks item k (from 0)
constexpr uint16_t kStringPopupKeepMenu = 0x10;     // the menu outlives the run

// A popup menu standing for menuId whose items are the strings firstId to
// lastId of the string table, or with kStringPopupNumbers those ids as
// decimal numbers. A string that is the separator marker alone becomes a
// separator; with a column length n, every (n + 1)-th item begins a new
// column. Command ids count up from *commandId (left one past the last).
// An item is checked when, with kStringPopupCheckBits, its bit of
// checkValue is set, otherwise when checkValue equals its string id.
void BuildStringTablePopup(int32_t menuId, int32_t firstId, int32_t lastId, int32_t checkValue, uint16_t flags,
                           HMENU* out, UINT* commandId, int16_t columnLength);

// What a string-table popup shows and where.
struct StringTablePopup {
  HMENU menu;            // built on the run when 0; kept here with kStringPopupKeepMenu
  HWND window;           // the window that tracks the popup
  POINT at;              // where it opens, in the owner's client area
  int32_t lastId;
  int32_t checkValue;
  uint16_t flags;
  int16_t columnLength;
};
// Tracks the popup (built when the description holds none: menu id
// kStringPopupMenuId, command ids from 1). Unless kStringPopupKeepOwnerText
// is set, a choice becomes the owner's title when the items are numbers or
// a check value is given. The menu is destroyed unless kStringPopupKeepMenu
// is set. The chosen command, 0 for none.
int32_t RunStringTablePopup(StringTablePopup* popup, HWND owner, int32_t firstId);
// The same at the owner's bottom-left corner, tracked by the owner's
// parent.
int32_t RunStringTablePopupAt(HWND owner, int32_t firstId, int32_t lastId, int32_t checkValue, uint16_t flags,
                              HMENU menu, int16_t columnLength);
