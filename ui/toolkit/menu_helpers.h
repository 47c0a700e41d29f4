// The program's menus in its classic shape, over the window layer's menus:
// items addressed by their 1-based position (position 0 is no item and is
// ignored), texts as length-prefixed strings, a popup menu that stands for
// a classic menu id through its menu data, popups built from classic 'MENU'
// resources or from the names of a resource type, and popups tracked with
// the choice given back as that classic menu id and item. Routines that
// change an item return kErrParam when the menu refuses it.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"

// The separator marker, a settings byte: an item text whose first character
// is the marker makes the item a separator. The preferences give it at
// start-up; until then the classic '-'.
extern uint8_t gMenuSeparatorMarker;
// The command id the next item added at run time takes: one running
// counter for the whole program. Code that gives a menu its own id range
// sets it before adding the items.
extern UINT gNextMenuCommandId;

// The two submenus the program keeps for the hierarchical items of classic
// menus: an item whose key equivalent is kMenuKeyHierarchical names one by
// its mark, which is also the submenu's menu id. Their owner sets them; 0
// while none is kept. A menu built from a resource only borrows them:
// DestroyMenuTree leaves them alive.
constexpr uint8_t kFirstSubmenuMark = 'V', kSecondSubmenuMark = '[';
extern HMENU gMarkedSubmenus[2];

// True unless the item is greyed or disabled (false for no such item).
bool IsMenuItemEnabled(HMENU menu, int16_t item);
// The classic menu id the menu stands for (its menu data); 0 when none. A
// popup button's menu keeps the button's value there instead.
int32_t GetMenuId(HMENU menu);
// Attaches the submenu to the item and records submenuId as the item's data
// and as the submenu's menu id.
OSErr SetMenuItemSubmenu(HMENU menu, int16_t item, int32_t submenuId, HMENU submenu);
OSErr CheckMenuItemAt(HMENU menu, int16_t item, bool checked);
OSErr EnableMenuItemAt(HMENU menu, int16_t item);
// Greys the item.
OSErr DisableMenuItemAt(HMENU menu, int16_t item);
// The enabling the menu updates use, by 1-based item; item 0 and items
// past the end are passed over. One item enabled when `enable`, else
// greyed:
void EnableMenuItemIf(bool enable, int16_t item, HMENU menu);
// items 1..count, each enabled when bit item - 1 of the mask is set:
void EnableMenuItemRange(int16_t count, uint32_t mask, HMENU menu);
// every item of the list enabled or greyed together.
void EnableMenuItemList(const int16_t* items, int16_t count, bool enable, HMENU menu);
// The item's data word, kErrParam when there is no such item.
intptr_t GetMenuItemData(HMENU menu, int16_t item);
OSErr SetMenuItemData(HMENU menu, int16_t item, uintptr_t value);
// The item's text (at most 255 characters); empty for no such item and for
// a separator.
void GetMenuItemPString(HMENU menu, int16_t item, StringPtr out);
// Sets the item's text; the separator marker as its first character makes
// it a separator instead.
OSErr SetMenuItemPString(HMENU menu, int16_t item, ConstStringPtr text);
// Appends an item with the text (the separator marker as above) and the
// command id; id 0 takes gNextMenuCommandId and advances it.
OSErr AppendMenuPString(HMENU menu, ConstStringPtr text, UINT id);
// Deletes every item from the 0-based position on; the count of items
// left (0 for no menu).
int16_t DeleteMenuItemsFrom(HMENU menu, int16_t position);
// Appends an item with the text (the separator marker as above) and the
// command id gNextMenuCommandId, which advances; the new item's 1-based
// number, 0 when the menu refused it.
int16_t AppendNumberedMenuItem(HMENU menu, ConstStringPtr text);
// A new popup menu that stands for the classic menu id.
HMENU CreatePopupMenuWithId(int32_t menuId);

// A popup menu from the classic 'MENU' resource menuId, standing for that
// id: each item appended with the next command id (the counter starts at
// firstCommand unless that is 0), greyed when its enable bit is clear, and
// a hierarchical item given the kept submenu its mark names (it stays a
// plain item while that submenu is not kept). A missing resource gives
// kErrResNotFound and a damaged one its parser's status, both without a
// menu (0).
HMENU BuildMenuFromResource(int16_t menuId, UINT firstCommand, OSErr* status = nullptr);
// Appends the names of the named resources of the type in the resource
// chain, sorted without regard to case, with consecutive command ids from
// gNextMenuCommandId. Names are plain texts here: none makes a separator.
OSErr AppendSortedResourceNames(HMENU menu, ResType type);
// For a menu: takes out its submenus and destroys them with theirs (the
// kept submenus excepted), then destroys it. Anything else: nothing.
void DestroyMenuTree(HMENU menu);

// Tracks the popup menu at a screen point for the current port's window
// (the frame's when the port has none), the modal state set meanwhile; no
// messages reach the window. The chosen command id, 0 for none.
UINT TrackPopupMenuAt(HMENU menu, POINT screen);
// The same, the choice given as the classic menu id of the menu or submenu
// that holds the chosen item in the high 16 bits and the item's position in
// the low 16 bits; 0 for none.
int32_t RunPopupMenuAt(HMENU menu, POINT screen);
