// The menu bar's Plug-ins menu, filled from the plug-in list. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/menu.h"

struct PluginListEntry;

// The plug-ins the menu lists: those that can process a track's audio
// (no instrument without audio inputs), none kept out of the popup menus.
bool PluginsMenuFilter(const PluginListEntry& entry, int32_t listIndex, void* context, bool* marked);
// Fills the menu below the items it holds at its first filling with one
// submenu per category; again only when the plug-in menus were marked.
void UpdatePluginMenuItems(HMENU plugins);
// Builds the menu that UpdatePluginMenuItems filled again when the plug-in
// menus were marked since; nothing before its first filling.
void RebuildPluginsMenuIfNeeded();
// The list index of the plug-in a command of the menu names; -1 for any
// other command.
int32_t PluginOfMenuCommand(UINT id);
