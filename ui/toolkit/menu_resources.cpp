// Popup menus made from resources: a classic 'MENU' resource read through
// its bounded parser, so that a damaged one gives a status and no menu, and
// the names of a resource type's resources as a sorted list of items.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/menu_helpers.h"
#include "core/small_utilities.h"
#include "core/sorting.h"
#include "platform/resource_records.h"
#include "platform/resources.h"

namespace {

// Builds popup menus from stored data in two ways, both drawing command ids from the shared
// counter. A 'MENU' resource is parsed completely before a menu is created, then its items are
// appended in order and greyed or given submenus by position. Resource names are gathered into a
// vector, sorted through the index-based compare and swap callbacks, and only then appended.
constexpr ResType kMenuType = FourCC("MENU");

HMENU KeptSubmenu(uint8_t mark) {
  if (mark == kFirstSubmenuMark) return gMarkedSubmenus[0];
  if (mark == kSecondSubmenuMark) return gMarkedSubmenus[1];
  return 0;
}

using Name = std::array<uint8_t, 256>;

// The sort knows only indices; `array` is the vector's address as handed to QuickSortRange.
int32_t CompareNames(void* array, int32_t i, int32_t j, uintptr_t) {
  const auto& names = *static_cast<std::vector<Name>*>(array);
  return ComparePStrings(names[size_t(i)].data(), names[size_t(j)].data());
}

void SwapNames(void* array, int32_t i, int32_t j, uintptr_t) {
  auto& names = *static_cast<std::vector<Name>*>(array);
  std::swap(names[size_t(i)], names[size_t(j)]);
}

}  // namespace

HMENU BuildMenuFromResource(int16_t menuId, UINT firstCommand, OSErr* status) {
  MenuTemplate resource;
  const OSErr read = ReadResourceRecord(kMenuType, menuId, ParseMenuTemplate, &resource);
  if (status != nullptr) *status = read;
  if (read != noErr) return 0;
  // Set after the read has succeeded, so a failed resource leaves the counter alone.
  if (firstCommand != 0) gNextMenuCommandId = firstCommand;
  const HMENU menu = CreatePopupMenuWithId(menuId);
  for (size_t i = 0; i < resource.items.size(); ++i) {
    const MenuItemTemplate& item = resource.items[i];
    // The menu starts empty, so the item at index 0 becomes item 1.
    const auto position = int16_t(i + 1);
    AppendMenuPString(menu, item.text, 0);
    if (!MenuItemEnabled(resource, position)) DisableMenuItemAt(menu, position);
    const HMENU submenu = item.key == kMenuKeyHierarchical ? KeptSubmenu(item.mark) : 0;
    // The mark doubles as the submenu's menu id, so a choice made there is reported under the
    // mark's character code.
    if (submenu != 0) SetMenuItemSubmenu(menu, position, item.mark, submenu);
  }
  return menu;
}

OSErr AppendSortedResourceNames(HMENU menu, ResType type) {
  if (!IsMenu(menu)) return kErrParam;
  std::vector<Name> names;
  for (int16_t index = 1, count = TbResourceCount(type); index <= count; ++index) {
    Name name{};
    // An error here returns before anything is appended, so the menu is unchanged.
    if (OSErr status = TbResourceIndexedInfoGet(type, index, nullptr, name.data())) return status;
    if (name[0] > 0) names.push_back(name);
  }
  QuickSortRange(&names, 0, int32_t(names.size()) - 1, 0, CompareNames, SwapNames);
  for (const Name& name : names) {
    const std::string text(reinterpret_cast<const char*>(name.data() + 1), name[0]);
    // Appended directly, since AppendMenuPString would turn a name that begins with the marker
    // into a separator.
    if (!AppendMenu(menu, MF_STRING, gNextMenuCommandId, text.c_str())) return kErrParam;
    ++gNextMenuCommandId;
  }
  return noErr;
}
