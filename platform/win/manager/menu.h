// Menus: menu bars and pop-up menus as 32-bit handles, their items (texts,
// command ids, sub-menus, separators, grey and check states, a
// pointer-sized data word each), the menu bar of a top-level window (a band
// below its caption, part of the non-client area) and the modal menu loop
// that tracks a pop-up menu with the mouse and keys. Items are addressed by
// command id (MF_BYCOMMAND, searched through sub-menus too) or by 0-based
// position (MF_BYPOSITION). Flags and messages keep their published values.
#pragma once
#include "platform/win/manager/win_types.h"

using HMENU = uint32_t;  // 0 is none

// Item flags of AppendMenu, InsertMenu, ModifyMenu and GetMenuState.
constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BYCOMMAND = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
               MF_MENUBARBREAK = 0x0020, MF_HILITE = 0x0080, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800;
// MENUITEMINFO masks, types and states.
constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_TYPE = 0x0010,
               MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_FTYPE = 0x0100;
constexpr UINT MFT_STRING = 0x0000, MFT_SEPARATOR = 0x0800, MFT_RADIOCHECK = 0x0200;
constexpr UINT MFS_ENABLED = 0x0000, MFS_UNCHECKED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003,
               MFS_CHECKED = 0x0008, MFS_HILITE = 0x0080;
// MENUINFO masks.
constexpr UINT MIM_MENUDATA = 0x0008;
// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_LEFTALIGN = 0x0000, TPM_TOPALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002,
               TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;
// Menu messages and the menu bar's hit-test code.
constexpr UINT WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F,
               WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212;
constexpr LRESULT HTMENU = 5;

struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  uintptr_t dwItemData;  // often an address
  char* dwTypeData;      // the text; GetMenuItemInfo copies into it up to cch - 1 characters
  UINT cch;
};

struct MENUINFO {
  UINT cbSize;
  UINT fMask;
  uintptr_t dwMenuData;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
bool IsMenu(HMENU menu);
// Destroys the menu and its sub-menus.
bool DestroyMenu(HMENU menu);

// newItem is the command id, or the sub-menu's handle with MF_POPUP.
bool AppendMenu(HMENU menu, UINT flags, uintptr_t newItem, const char* text);
// Inserts before the item at position (MF_BYPOSITION; -1 or past the end
// appends) or before the item with that command id.
bool InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t newItem, const char* text);
bool ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t newItem, const char* text);
// RemoveMenu keeps a removed sub-menu alive; DeleteMenu destroys it.
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
bool DeleteMenu(HMENU menu, UINT position, UINT flags);

int32_t GetMenuItemCount(HMENU menu);  // -1 for no menu
UINT GetMenuItemID(HMENU menu, int32_t position);  // 0xFFFFFFFF for a sub-menu or no item
HMENU GetSubMenu(HMENU menu, int32_t position);
// Copies the text up to capacity - 1 characters; returns its length. A
// capacity of 0 gives the length alone.
int32_t GetMenuString(HMENU menu, UINT item, char* text, int32_t capacity, UINT flags);
// Both return the previous state (MF_GRAYED | MF_DISABLED, MF_CHECKED) or
// 0xFFFFFFFF when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT CheckMenuItem(HMENU menu, UINT item, UINT check);
// The item's flags; for a sub-menu the high byte holds its item count.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFO* info);
bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info);
bool GetMenuInfo(HMENU menu, MENUINFO* info);
bool SetMenuInfo(HMENU menu, const MENUINFO* info);

// The menu bar of a top-level window: setting it changes the height of the
// non-client area (the client shrinks) and redraws the frame.
bool SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Shows changes made to the items of the window's menu bar.
bool DrawMenuBar(HWND window);

// Shows the menu as an owned pop-up window with its top left at x, y
// (screen) and tracks it: the item under the mouse is highlighted, the
// arrow keys move the highlight; a click on an enabled item or Enter
// chooses it; a click outside or Escape ends with nothing. The owner gets
// WM_INITMENUPOPUP before the menu shows. With TPM_RETURNCMD it returns the
// chosen id (0 for none); otherwise it returns whether an item was chosen
// and posts WM_COMMAND with the id to the owner (not with TPM_NONOTIFY).
intptr_t TrackPopupMenu(HMENU menu, UINT flags, int32_t x, int32_t y, int32_t reserved, HWND owner,
                        const RECT* unused);

// For tests and scripts: the next pop-up menu to be tracked is answered
// with this command id (0: nothing) at once, without showing it or running
// the loop. Once only.
void WinMenuAnswerNextPopup(UINT commandId);
