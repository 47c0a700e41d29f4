// The menu bar's Plug-ins menu: below its own items, one submenu per
// category of the plug-ins that can process a track's audio, each plug-in
// an item carrying its list index. It is built again only when the plug-in
// menus were marked (a scan, a category, a sort, new channel counts).
#include "windows/plugins/plugins_menu.h"

#include "plugins/plugin_list.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/plugins/plugin_insert_menu.h"
#include "windows/plugins/plugin_list_menus.h"

namespace {

// The menu's own items (Repeat Last and its separator), counted when the
// menu is first filled.
int32_t gPluginsMenuFixedItems = -1;
HMENU gPluginsMenuFilled = 0;

// Kinds that process no audio of a track: a driver, instruments and
// generators of other systems.
bool IsKindWithoutAudioPath(uint8_t kind) {
  return kind == kPluginKindAsio || kind == kPluginKindMusicDevice || kind == kPluginKindMusicDeviceV2 ||
         kind == kPluginKindAuGenerator;
}

void RemoveListedItems(HMENU menu) {
  for (int32_t position = GetMenuItemCount(menu) - 1; position >= gPluginsMenuFixedItems; --position) {
    const HMENU submenu = GetSubMenu(menu, position);
    RemoveMenu(menu, UINT(position), MF_BYPOSITION);
    if (submenu != 0) DestroyMenuTree(submenu);
  }
}

}  // namespace

bool PluginsMenuFilter(const PluginListEntry& entry, int32_t, void*, bool* marked) {
  *marked = false;
  if ((entry.optionFlags & kPluginOptionHidden) != 0 || IsKindWithoutAudioPath(entry.kind)) return false;
  const bool instrument = (entry.stateFlags & kPluginStateInstrument) != 0;
  return !instrument || entry.inputCount > 0;
}

void RebuildPluginsMenuIfNeeded() {
  if (!gPluginMenusNeedRebuild || gPluginsMenuFilled == 0 || !IsMenu(gPluginsMenuFilled)) return;
  RemoveListedItems(gPluginsMenuFilled);
  BuildPluginSubmenus(kPluginGroupingCategory, gPluginsMenuFilled, PluginsMenuFilter, nullptr);
  gPluginMenusNeedRebuild = false;
}

void UpdatePluginMenuItems(HMENU plugins) {
  if (plugins == 0 || !IsMenu(plugins)) return;
  if (plugins != gPluginsMenuFilled) {
    gPluginsMenuFixedItems = GetMenuItemCount(plugins);
    gPluginsMenuFilled = plugins;
    gPluginMenusNeedRebuild = true;
  }
  RebuildPluginsMenuIfNeeded();
}

int32_t PluginOfMenuCommand(UINT id) {
  if (id < kPluginItemCommandBase) return -1;
  const auto listIndex = int32_t(id - kPluginItemCommandBase);
  return listIndex < gPluginCount ? listIndex : -1;
}
