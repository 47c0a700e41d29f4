// Menu items built from the plug-in list: one plug-in as an item, and the
// lists of recently instantiated, recently discovered and most instantiated
// plug-ins that the insert menus show.
#pragma once
#include <cstdint>

#include "platform/win/manager/menu.h"

struct PluginInstance;

// The command of a plug-in item: the base plus its list index (the item's
// data holds the index as well).
constexpr UINT kPluginItemCommandBase = 0x8000;

// Appends an item of the plug-in with the text: its item command, its list
// index as data, checked when asked; false when the menu took no item.
bool AppendPluginItem(HMENU menu, int32_t listIndex, const char* text, bool checked);
// Adds the plug-in (unless it is left out of the menus) with its name as
// text, checked when one of the chain's first `chainCount` instances is it.
void AppendPluginMenuItem(HMENU menu, const PluginInstance* chain, int32_t chainCount, int32_t listIndex);
void AppendRecentlyInstantiatedItems(HMENU menu, const PluginInstance* chain, bool withChecks);
// Up to 30 plug-ins, latest discovered first.
void AppendRecentlyDiscoveredItems(HMENU menu, const PluginInstance* chain, bool withChecks);
// Up to 30 plug-ins by falling instantiation count; of several with one
// count only the first in list order.
void AppendMostInstantiatedItems(HMENU menu, const PluginInstance* chain, bool withChecks);
// The number of plug-ins the manager lists.
int32_t GetPluginListCount();
