// Menu items built from the plug-in list. Each item carries its plug-in's
// list index as its data, so a chosen item names the plug-in whatever menu
// it came from.
#include "windows/plugins/plugin_list_menus.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/memory.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"

namespace {

// Each pass over the list adds at most one item, so the number of passes is also the longest
// either ranked menu can get.
constexpr int32_t kMostPasses = 30;

int32_t ChainLength(const PluginInstance* chain) {
  int32_t count = 0;
  for (; chain != nullptr; chain = chain->next) ++count;
  return count;
}

// A count of zero ends the chain walk in AppendPluginMenuItem before its first step, which leaves
// every item unchecked.
int32_t CheckCount(const PluginInstance* chain, bool withChecks) { return withChecks ? ChainLength(chain) : 0; }

bool MenuHoldsIndex(HMENU menu, int32_t listIndex) {
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    MENUITEMINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (GetMenuItemInfo(menu, UINT(i), true, &info) && info.dwItemData == uintptr_t(listIndex)) return true;
  }
  return false;
}

bool LeftOutOfMenus(const PluginListEntry* entry) { return (entry->optionFlags & kPluginOptionHidden) != 0; }

}  // namespace

void AppendPluginMenuItem(HMENU menu, const PluginInstance* chain, int32_t chainCount, int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr || LeftOutOfMenus(entry)) return;
  bool checked = false;
  for (int32_t i = 0; chain != nullptr && i < chainCount; chain = chain->next, ++i)
    checked = checked || chain->listIndex == listIndex;
  // The name starts with its length byte; the length is capped at what the field can hold, so the
  // copy stays inside the entry.
  const std::string name(reinterpret_cast<const char*>(entry->name + 1),
                         std::min<size_t>(entry->name[0], sizeof(entry->name) - 1));
  AppendPluginItem(menu, listIndex, name.c_str(), checked);
}

bool AppendPluginItem(HMENU menu, int32_t listIndex, const char* text, bool checked) {
  const UINT command = kPluginItemCommandBase + UINT(listIndex);
  if (!AppendMenu(menu, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), command, text)) return false;
  MENUITEMINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  info.dwItemData = uintptr_t(listIndex);
  // The item just appended is the last one, so it is addressed by position, the item count less
  // one.
  return SetMenuItemInfo(menu, UINT(GetMenuItemCount(menu) - 1), true, &info);
}

void AppendRecentlyInstantiatedItems(HMENU menu, const PluginInstance* chain, bool withChecks) {
  const int32_t checks = CheckCount(chain, withChecks);
  for (const RecentPluginEntry& recent : gRecentPlugins) {
    if (recent.stale == 0 && recent.uniqueId != 0) AppendPluginMenuItem(menu, chain, checks, recent.listIndex);
  }
}

// Each pass picks the latest time not above the one picked before, so no sorted copy is needed.
// With times 50, 40 and 40 the passes take 50, the first 40, then the second 40, since the first
// is by then found in the menu.
void AppendRecentlyDiscoveredItems(HMENU menu, const PluginInstance* chain, bool withChecks) {
  const int32_t checks = CheckCount(chain, withChecks);
  double previous = std::numeric_limits<double>::infinity();
  for (int32_t pass = 0; pass < kMostPasses; ++pass) {
    int32_t chosen = -1;
    double best = 0;
    for (int32_t i = 0; i < gPluginCount; ++i) {
      const PluginListEntry* entry = PluginEntryAt(i);
      // Hidden entries have to be skipped before the choice: they never reach the menu, so
      // MenuHoldsIndex would not find them and every later pass would choose the same one again.
      if (entry == nullptr || LeftOutOfMenus(entry)) continue;
      const double time = entry->discoveredTime;
      // Written as a negated test so that a NaN time is refused along with zero and negative ones.
      if (!(time > 0) || time > previous || (chosen >= 0 && time <= best)) continue;
      if (time == previous && MenuHoldsIndex(menu, i)) continue;
      chosen = i;
      best = time;
    }
    if (chosen < 0) return;
    AppendPluginMenuItem(menu, chain, checks, chosen);
    previous = best;
  }
}

void AppendMostInstantiatedItems(HMENU menu, const PluginInstance* chain, bool withChecks) {
  const int32_t checks = CheckCount(chain, withChecks);
  // One more than the largest 32-bit count, so that even an entry at that maximum passes the
  // strict comparison in the first pass.
  uint64_t previous = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;
  for (int32_t pass = 0; pass < kMostPasses; ++pass) {
    int32_t chosen = -1;
    uint32_t best = 0;
    for (int32_t i = 0; i < gPluginCount; ++i) {
      const PluginListEntry* entry = PluginEntryAt(i);
      if (entry == nullptr) continue;
      const uint32_t count = entry->instantiationCount;
      // Both comparisons are strict. Counts 9, 7, 7 and 0 give 9, then the first 7; the second 7
      // is not below the previous count and 0 never exceeds best, so the third pass finds nothing
      // and ends the list.
      if (count > best && count < previous) {
        chosen = i;
        best = count;
      }
    }
    if (chosen < 0) return;
    // A plug-in left out of the menus still takes its count's place.
    AppendPluginMenuItem(menu, chain, checks, chosen);
    previous = best;
  }
}
