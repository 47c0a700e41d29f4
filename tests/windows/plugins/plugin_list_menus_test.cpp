// The menu items built from the plug-in list: each item carries its
// plug-in's list index, its name and a check mark when the rack holds it;
// hidden plug-ins are left out but keep their place among the most
// instantiated; the recently discovered come latest first.
#include "windows/plugins/plugin_list_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"

namespace {

// Fills the global plug-in list with hand-made entries, has the menu builders append items to an
// empty popup menu, and reads the items back to compare them with the expected list indexes.
// Entries must be added before a menu is built, and their order matters, because the expected
// values are positions in that list. The fixture empties the list after each test.
PluginListEntry Entry(const std::string& name) {
  PluginListEntry entry = {};
  entry.windowSlot = -1;
  // A Pascal string: the length byte comes first and the characters follow without a terminator,
  // so the name must fit both that byte and the field.
  entry.name[0] = uint8_t(name.size());
  std::memcpy(entry.name + 1, name.data(), name.size());
  return entry;
}

class PluginListMenus : public ::testing::Test {
 protected:
  // The recent records are global and TearDown leaves them alone, so they are cleared here.
  void SetUp() override { std::memset(gRecentPlugins, 0, sizeof gRecentPlugins); }
  void TearDown() override { DisposePluginList(gPluginCount); }
  // Returns the new entry's index, the count before it is raised: 0 for the first. List and count
  // must grow together, as TearDown disposes by the count.
  static int32_t Add(PluginListEntry entry) {
    if (gPluginList == 0) gPluginList = TbHandleNewZeroed(0);
    EXPECT_EQ(TbHandleAppendBytes(&entry, gPluginList, sizeof entry), noErr);
    return gPluginCount++;
  }
  static std::vector<intptr_t> MenuIndexes(HMENU menu) {
    std::vector<intptr_t> indexes;
    for (int32_t i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA;
      GetMenuItemInfo(menu, UINT(i), true, &info);
      indexes.push_back(intptr_t(info.dwItemData));
    }
    return indexes;
  }
};

TEST_F(PluginListMenus, MostInstantiatedListsOneOfEachCountAndHiddenPluginsUseTheirPlace) {
  const struct {
    uint32_t count;
    uint32_t options;
  } kEntries[] = {{0, 0}, {5, 0}, {5, 0}, {4, kPluginOptionHidden}, {3, 0}, {7, 0}};
  for (const auto& row : kEntries) {
    PluginListEntry entry = Entry("E");
    entry.instantiationCount = row.count;
    entry.optionFlags = row.options;
    Add(entry);
  }
  const HMENU menu = CreatePopupMenu();
  AppendMostInstantiatedItems(menu, nullptr, false);
  // Count 7 is entry 5, count 5 is entry 1 (entry 2 ties and is dropped), count 4 is hidden, count
  // 3 is entry 4; entry 0, never instantiated, is absent.
  EXPECT_EQ(MenuIndexes(menu), (std::vector<intptr_t>{5, 1, 4}));
  DestroyMenu(menu);
}

TEST_F(PluginListMenus, RecentlyDiscoveredListsLatestFirstWithEqualTimesInListOrder) {
  for (double time : {10.0, 30.0, 30.0, 0.0, 20.0, 30.0}) {
    PluginListEntry entry = Entry("D");
    entry.discoveredTime = time;
    Add(entry);
  }
  PluginEntryAt(5)->optionFlags = kPluginOptionHidden;
  const HMENU menu = CreatePopupMenu();
  AppendRecentlyDiscoveredItems(menu, nullptr, false);
  // Entries 1 and 2 share time 30, then come 20 and 10; entry 3 with time 0 and hidden entry 5 are
  // missing.
  EXPECT_EQ(MenuIndexes(menu), (std::vector<intptr_t>{1, 2, 4, 0}));
  DestroyMenu(menu);
}

TEST_F(PluginListMenus, PluginItemsCarryNameIndexAndTheChainsCheckMarks) {
  Add(Entry("Acme-Reverb"));
  PluginListEntry hidden = Entry("Hidden");
  hidden.optionFlags = kPluginOptionHidden;
  Add(hidden);
  Add(Entry("Delay"));
  PluginInstance first;
  PluginInstance second;
  first.listIndex = 1;
  first.next = &second;
  second.listIndex = 2;
  gRecentPlugins[0] = {1, 0, 0, {0, 0}, 2};
  gRecentPlugins[1] = {2, 0, 0xFF, {0, 0}, 0};
  gRecentPlugins[2] = {3, 0, 0, {0, 0}, 0};
  const HMENU menu = CreatePopupMenu();
  AppendPluginMenuItem(menu, &first, 2, 0);
  AppendPluginMenuItem(menu, &first, 2, 1);
  // With 1 as the third argument only the chain's head counts, so entry 2, held by the second
  // instance, stays unchecked; with 2 it is checked.
  AppendPluginMenuItem(menu, &first, 1, 2);
  AppendPluginMenuItem(menu, &first, 2, 2);
  AppendRecentlyInstantiatedItems(menu, &first, true);
  EXPECT_EQ(MenuIndexes(menu), (std::vector<intptr_t>{0, 2, 2, 2, 0}));
  char text[64];
  GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Acme-Reverb");
  const std::vector<UINT> checks = {MF_UNCHECKED, MF_UNCHECKED, MF_CHECKED, MF_CHECKED, MF_UNCHECKED};
  for (size_t i = 0; i < checks.size(); ++i)
    EXPECT_EQ(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED, checks[i]) << i;
  // The second instance is destroyed before the first, so the link is cut while both exist.
  first.next = nullptr;
  DestroyMenu(menu);
}

TEST_F(PluginListMenus, TheManagerListsEveryEntry) {
  Add(Entry("One"));
  Add(Entry("Two"));
  EXPECT_EQ(GetPluginListCount(), 2);
}

}  // namespace
