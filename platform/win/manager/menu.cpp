// The menu records: menus as handles with their items, the queries and
// changes by command id or position, and the menu bar of a window. As in
// Win32, a change to a menu bar's items shows when DrawMenuBar is called.
#include "platform/win/manager/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/manager/menu_internal.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/window.h"

namespace {

// Keeps the menus in one process-wide table from handle to record, where sub-menus are linked by
// handle rather than by pointer. A call that touches the records takes the table's lock, resolves
// the handle with FindMenu and the item with FindItem, then reads or changes the item in place.
// The pointers these two return lead into the table, so they hold only under the lock and until
// the items they point at are inserted, erased or destroyed. Code that runs longer, such as
// drawing and the menu loop, works on the copy from WinMenuItems. The window functions at the end
// store just a handle in the window and use the table only to check it.
struct Menu {
  bool popup = false;
  std::vector<WinMenuItem> items;
  uintptr_t data = 0;
};

struct MenuStore {
  // Recursive because public calls nest: DeleteMenu holds the lock while it calls RemoveMenu,
  // which takes it again.
  std::recursive_mutex mutex;
  std::map<HMENU, Menu> menus;
  HMENU next = 0x20000001;  // apart from window ids, so that a mix-up shows
};

MenuStore& Menus() {
  static MenuStore store;
  return store;
}

// The caller must hold the lock. Map nodes stay put, so the pointer survives the adding or erasing
// of other menus, but not of this one.
Menu* FindMenu(HMENU handle) {
  auto at = Menus().menus.find(handle);
  return at == Menus().menus.end() ? nullptr : &at->second;
}

struct ItemRef {
  Menu* menu = nullptr;
  size_t index = 0;
  // Does not check index against the size, so it is for references that FindItem returned; those
  // are in range or have no menu.
  WinMenuItem* Item() const { return menu == nullptr ? nullptr : &menu->items[index]; }
};

// By command id the search goes depth first through the sub-menus, as the
// program finds items of nested menus by id alone.
ItemRef FindItem(HMENU handle, UINT item, UINT flags) {
  Menu* menu = FindMenu(handle);
  if (menu == nullptr) return {};
  // A position counts in this menu alone and does not descend into sub-menus.
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? ItemRef{menu, item} : ItemRef{};
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const WinMenuItem& entry = menu->items[i];
    // A sub-menu entry is searched but its own id is not compared, so by command id a sub-menu
    // itself is not found. An item inside an earlier sub-menu wins over a later one of the same id
    // at this level.
    if (entry.type == MF_POPUP) {
      const ItemRef inner = FindItem(entry.sub, item, flags);
      if (inner.menu != nullptr) return inner;
    } else if (entry.id == item && entry.type != MF_SEPARATOR) {
      // The menu returned is the one that holds the item, perhaps a nested one, so that changes
      // land there and not in the menu asked for.
      return {menu, i};
    }
  }
  return {};
}

// Handles count up and are not reused after a menu is destroyed, short of the 32-bit counter
// wrapping, so an old handle finds nothing rather than another menu.
HMENU NewMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const HMENU handle = Menus().next++;
  Menus().menus[handle].popup = popup;
  return handle;
}

// Splits the flags into one type and the state bits: MF_POPUP | MF_GRAYED (0x0011) gives type
// 0x0010 and state 0x0001. MF_SEPARATOR wins over MF_POPUP, and MF_STRING, being 0, is what
// remains when neither is set. Needs the lock for the sub-menu check; on false the item is half
// filled and must be dropped.
bool MakeItem(UINT flags, uintptr_t newItem, const char* text, WinMenuItem* item) {
  item->type = (flags & MF_SEPARATOR) ? MF_SEPARATOR : (flags & MF_POPUP) ? MF_POPUP : MF_STRING;
  item->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK);
  item->id = item->type == MF_STRING ? UINT(newItem) : 0;
  item->sub = item->type == MF_POPUP ? HMENU(newItem) : 0;
  if (item->type == MF_POPUP && FindMenu(item->sub) == nullptr) return false;
  item->text = item->type == MF_SEPARATOR || text == nullptr ? "" : text;
  return true;
}

void DestroyMenuAndSubmenus(HMENU handle) {
  Menu* menu = FindMenu(handle);
  if (menu == nullptr) return;
  // The items are moved out and the record erased before the sub-menus are visited, since erasing
  // ends the life of *menu. A menu reached a second time is then already gone, and the recursion
  // stops there.
  const std::vector<WinMenuItem> items = std::move(menu->items);
  Menus().menus.erase(handle);
  for (const WinMenuItem& item : items)
    if (item.type == MF_POPUP) DestroyMenuAndSubmenus(item.sub);
}

}  // namespace

std::vector<WinMenuItem> WinMenuItems(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const Menu* menu = FindMenu(handle);
  return menu == nullptr ? std::vector<WinMenuItem>{} : menu->items;
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

bool IsMenu(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  return FindMenu(handle) != nullptr;
}

bool DestroyMenu(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  if (FindMenu(handle) == nullptr) return false;
  DestroyMenuAndSubmenus(handle);
  return true;
}

bool AppendMenu(HMENU handle, UINT flags, uintptr_t newItem, const char* text) {
  // MF_BYPOSITION is forced so that -1 is taken as a position, which InsertMenu clamps to the end,
  // and not searched as a command id.
  return InsertMenu(handle, UINT(-1), flags | MF_BYPOSITION, newItem, text);
}

bool InsertMenu(HMENU handle, UINT position, UINT flags, uintptr_t newItem, const char* text) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  WinMenuItem item;
  if (!MakeItem(flags, newItem, text, &item)) return false;
  ItemRef at{FindMenu(handle), 0};
  if (at.menu == nullptr) return false;
  if (flags & MF_BYPOSITION) {
    // With 3 items, position 0xFFFFFFFF becomes index 3, the end; an empty menu gives 0.
    at.index = std::min<size_t>(position, at.menu->items.size());
  } else {
    // The new item goes into whichever menu holds the item found, which may be a sub-menu of
    // handle.
    at = FindItem(handle, position, flags);
    if (at.menu == nullptr) return false;
  }
  at.menu->items.insert(at.menu->items.begin() + ptrdiff_t(at.index), item);
  return true;
}

bool ModifyMenu(HMENU handle, UINT position, UINT flags, uintptr_t newItem, const char* text) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  WinMenuItem* item = FindItem(handle, position, flags).Item();
  WinMenuItem changed;
  if (item == nullptr || !MakeItem(flags, newItem, text, &changed)) return false;
  // Only the data word carries over. Type, state, id, sub-menu and text come from the arguments,
  // so flags without MF_CHECKED clear the check, and radioCheck falls back to false.
  changed.data = item->data;
  *item = changed;
  return true;
}

bool RemoveMenu(HMENU handle, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const ItemRef at = FindItem(handle, position, flags);
  if (at.menu == nullptr) return false;
  at.menu->items.erase(at.menu->items.begin() + ptrdiff_t(at.index));
  return true;
}

bool DeleteMenu(HMENU handle, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = FindItem(handle, position, flags).Item();
  if (item == nullptr) return false;
  // Copied out first because RemoveMenu erases the item that the pointer refers to. As a command
  // id does not find sub-menu entries, a sub-menu is destroyed here only when addressed by
  // position.
  const HMENU sub = item->type == MF_POPUP ? item->sub : 0;
  RemoveMenu(handle, position, flags);
  if (sub != 0) DestroyMenuAndSubmenus(sub);
  return true;
}

int32_t GetMenuItemCount(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const Menu* menu = FindMenu(handle);
  return menu == nullptr ? -1 : int32_t(menu->items.size());
}

UINT GetMenuItemID(HMENU handle, int32_t position) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = position < 0 ? nullptr : FindItem(handle, UINT(position), MF_BYPOSITION).Item();
  // A separator made by MakeItem gives 0, not -1.
  return item == nullptr || item->type == MF_POPUP ? UINT(-1) : item->id;
}

HMENU GetSubMenu(HMENU handle, int32_t position) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = position < 0 ? nullptr : FindItem(handle, UINT(position), MF_BYPOSITION).Item();
  return item == nullptr ? 0 : item->sub;
}

int32_t GetMenuString(HMENU handle, UINT position, char* text, int32_t capacity, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = FindItem(handle, position, flags).Item();
  if (item == nullptr) {
    if (text != nullptr && capacity > 0) text[0] = 0;
    return 0;
  }
  if (text == nullptr || capacity <= 0) return int32_t(item->text.size());
  // One byte is kept for the terminator: "Options" with capacity 5 gives "Opti" and returns 4,
  // while a null buffer or a capacity of 0 returns 7.
  const size_t count = std::min(item->text.size(), size_t(capacity - 1));
  std::memcpy(text, item->text.data(), count);
  text[count] = 0;
  return int32_t(count);
}

UINT EnableMenuItem(HMENU handle, UINT position, UINT enable) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  WinMenuItem* item = FindItem(handle, position, enable).Item();
  if (item == nullptr) return UINT(-1);
  const UINT old = item->state & (MF_GRAYED | MF_DISABLED);
  // The enable argument carries both the addressing flag and the new state, so it is masked.
  // MF_ENABLED is 0: clearing both bits is what enables. A checked grey item (0x0009) set to
  // MF_DISABLED becomes 0x000A and 0x0001 is returned.
  item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT CheckMenuItem(HMENU handle, UINT position, UINT check) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  WinMenuItem* item = FindItem(handle, position, check).Item();
  if (item == nullptr) return UINT(-1);
  const UINT old = item->state & MF_CHECKED;
  item->state = (item->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

UINT GetMenuState(HMENU handle, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = FindItem(handle, position, flags).Item();
  if (item == nullptr) return UINT(-1);
  // Test for -1 before any flag, since it has every bit set.
  if (item->type != MF_POPUP) return item->type | item->state;
  const Menu* sub = FindMenu(item->sub);
  const UINT count = sub == nullptr ? 0 : UINT(sub->items.size());
  // A grey sub-menu of 3 items gives 0x0311. Test MF_POPUP before MF_SEPARATOR: a count of 8
  // shifts to 0x0800, the separator's own bit.
  return (count << 8) | MF_POPUP | item->state;
}

bool GetMenuItemInfo(HMENU handle, UINT position, bool byPosition, MENUITEMINFO* info) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const WinMenuItem* item = FindItem(handle, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND).Item();
  if (item == nullptr || info == nullptr) return false;
  // Only the fields named in fMask are written. A sub-menu entry reports MFT_STRING and is told
  // apart by hSubMenu.
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
    info->fType = (item->type == MF_SEPARATOR ? MFT_SEPARATOR : MFT_STRING) | (item->radioCheck ? MFT_RADIOCHECK : 0);
  if (info->fMask & MIIM_STATE)
    info->fState = (item->state & MF_CHECKED) | ((item->state & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0);
  if (info->fMask & MIIM_ID) info->wID = item->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = item->data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (info->dwTypeData != nullptr && info->cch > 0) {
      const size_t count = std::min(item->text.size(), size_t(info->cch - 1));
      std::memcpy(info->dwTypeData, item->text.data(), count);
      info->dwTypeData[count] = 0;
    }
    // Set to the full length even when the copy was cut or no buffer was given, so a caller can
    // ask first and then come back with cch + 1 bytes.
    info->cch = UINT(item->text.size());
  }
  return true;
}

bool SetMenuItemInfo(HMENU handle, UINT position, bool byPosition, const MENUITEMINFO* info) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  WinMenuItem* item = FindItem(handle, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND).Item();
  if (item == nullptr || info == nullptr) return false;
  // Checked before anything is written, so a failing call leaves the item as it was. A handle of 0
  // is accepted and detaches the sub-menu.
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != 0 && FindMenu(info->hSubMenu) == nullptr) return false;
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
    if (info->fType & MFT_SEPARATOR) {
      // A separator shows no text and is found by no command.
      item->type = MF_SEPARATOR;
      item->text.clear();
    } else if (item->type == MF_SEPARATOR) {
      // Only a separator turns into a string here; a sub-menu entry keeps its type.
      item->type = MF_STRING;
    }
    item->radioCheck = (info->fType & MFT_RADIOCHECK) != 0;
  }
  if (info->fMask & MIIM_STATE)
    item->state = (info->fState & MFS_CHECKED) | ((info->fState & MFS_GRAYED) ? MF_GRAYED : 0);
  if (info->fMask & MIIM_ID) item->id = info->wID;
  if (info->fMask & MIIM_SUBMENU) {
    item->sub = info->hSubMenu;
    // The type follows the handle. This runs after the type step, so a separator asked for in the
    // same call stays one.
    if (item->type != MF_SEPARATOR) item->type = item->sub != 0 ? MF_POPUP : MF_STRING;
  }
  if (info->fMask & MIIM_DATA) item->data = info->dwItemData;
  // Comes after the type is settled, so one call can turn a separator into a string and give its
  // text. The text must be zero-terminated, as cch is not read; a null pointer keeps the old text.
  if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData != nullptr && item->type != MF_SEPARATOR)
    item->text = info->dwTypeData;
  return true;
}

bool GetMenuInfo(HMENU handle, MENUINFO* info) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  const Menu* menu = FindMenu(handle);
  if (menu == nullptr || info == nullptr) return false;
  // This word belongs to the menu as a whole, apart from each item's data. Other mask bits are
  // ignored and the call still succeeds.
  if (info->fMask & MIM_MENUDATA) info->dwMenuData = menu->data;
  return true;
}

bool SetMenuInfo(HMENU handle, const MENUINFO* info) {
  std::lock_guard<std::recursive_mutex> lock(Menus().mutex);
  Menu* menu = FindMenu(handle);
  if (menu == nullptr || info == nullptr) return false;
  if (info->fMask & MIM_MENUDATA) menu->data = info->dwMenuData;
  return true;
}

bool SetMenu(HWND id, HMENU handle) {
  WinWindow* window = WinFind(id);
  // A handle of 0 passes and takes the bar away; child windows are refused, as they have no bar.
  if (window == nullptr || (window->style & WS_CHILD) || (handle != 0 && !IsMenu(handle))) return false;
  window->menu = handle;
  // The window keeps its outer rectangle; the client gives up the band.
  RECT outer;
  GetWindowRect(id, &outer);
  // The size passed is the present one, so it is SWP_FRAMECHANGED that asks for the frame to be
  // worked out anew, with the menu already stored above.
  SetWindowPos(id, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

HMENU GetMenu(HWND id) {
  const WinWindow* window = WinFind(id);
  return window == nullptr ? 0 : window->menu;
}

bool DrawMenuBar(HWND id) {
  const WinWindow* window = WinFind(id);
  if (window == nullptr || window->menu == 0) return false;
  // Draws nothing itself: the band is reported as dirty, and WinDrawMenuBar reads the items afresh
  // when it paints. The menu loop also comes through here to show a moved title highlight.
  WinDesktopDirty(WinMenuBarRect(*window));
  return true;
}
