// The menus that offer the plug-in list for insertion: the plug-ins grouped
// in one submenu per category or per manufacturer, the filter that keeps
// what suits a rack (soft synths, effects or all) and checks what the rack
// holds (the insert popup itself is RunInsertPluginMenu). User-interface
// thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/manager/menu.h"
#include "windows/plugins/plugin_list_menus.h"

struct PluginInstance;
struct PluginListEntry;

// The insert popup's own commands, all below the plug-in items (whose
// commands are kPluginItemCommandBase + list index): "Edit" and "Clear" of
// a rack of one plug-in, a view, "Edit" and "Clear" of a rack position.
constexpr UINT kInsertMenuEditSingle = 1, kInsertMenuClearSingle = 2;
constexpr UINT kInsertMenuViewBase = 0x100;   // + view
constexpr UINT kInsertMenuEditBase = 0x1000;  // + rack position
constexpr UINT kInsertMenuClearBase = 0x4000;  // + rack position

// How the grouped menus gather the plug-ins: none (every plug-in an item of
// the parent), by the category the plug-in reports, by its manufacturer.
constexpr int32_t kPluginGroupingNone = 0, kPluginGroupingCategory = 1, kPluginGroupingManufacturer = 2;

// The insert menu's view, kept in the manager's settings: the "All" views
// list every plug-in whatever the rack.
constexpr uint8_t kPluginMenuViewByCategory = 1, kPluginMenuViewByManufacturer = 2,
                  kPluginMenuViewAllByCategory = 3, kPluginMenuViewAllByManufacturer = 4;

// Which plug-ins suit the rack.
constexpr int32_t kInsertModeSynths = 0, kInsertModeEffects = 1, kInsertModeAll = 2;

static_assert(kInsertMenuClearBase < kPluginItemCommandBase, "plug-in items come above the popup's own items");

struct InsertFilterContext {
  const PluginInstance* chain = nullptr;  // the rack that checks its plug-ins
  int32_t mode = kInsertModeAll;
  // Set by the filter when it checks a plug-in of the rack: 1 for a rack
  // of one plug-in, 0 for a longer one; -1 while nothing is checked.
  int32_t singlePlugin = -1;
  uint32_t uniqueId = 0;  // checks this plug-in instead of the rack's; 0 none
  bool noCheckMarks = false;
};

// One group of a grouped menu: its name (a category or a manufacturer),
// the category index it gathers when grouped by category (-1 otherwise)
// and its submenu, which the menu holding it owns and disposes of.
struct PluginSubmenu {
  std::string name;
  int32_t key = -1;
  HMENU submenu = 0;
};

// A grouped menu's filter: whether the entry is listed, with its check
// mark in *marked.
using PluginMenuFilter = bool (*)(const PluginListEntry& entry, int32_t listIndex, void* context, bool* marked);

// The insert menus' filter (context: an InsertFilterContext). Plug-ins kept
// out of the popup menus are never listed; a plug-in never probed (no
// unique id) is listed in every mode.
bool InsertMenuFilter(const PluginListEntry& entry, int32_t listIndex, void* context, bool* marked);

// Appends to the parent one submenu per group (sorted by name) and, in
// the Plug-Ins window's row order, an item per plug-in the filter keeps ("name...", with the
// plug-in's item command and its list index as data). The number of
// plug-in items appended.
int32_t BuildPluginSubmenus(int32_t grouping, HMENU parent, PluginMenuFilter filter, void* context);

// The insert popup of a rack (haveRack: the channel exists; an "All" view
// lists every plug-in): a title, "Edit" and "Clear" of the rack's plug-ins,
// the View submenu, the recently instantiated, recently discovered and most
// instantiated plug-ins, and the plug-ins grouped as the view says. 0 when
// no menu could be made.
HMENU BuildInsertPluginMenu(PluginInstance* chain, bool haveRack, InsertFilterContext* context, uint8_t view);
