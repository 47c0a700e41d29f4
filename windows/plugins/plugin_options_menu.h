// The Plug-Ins window's popup of one plug-in: insert it on an unused aux
// bus or the current track, give it another category, and the option
// switches the program keeps for it in the plug-in cache. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"

// Items by their number (from 1) in the popup.
constexpr int16_t kPluginOptionsToAuxBus = 1, kPluginOptionsToTrack = 2, kPluginOptionsCategory = 4,
                  kPluginOptionsHide = 30, kPluginOptionsExposeShell = 31, kPluginOptionsItemCount = 31;
// The category submenu's commands: the base plus the category index.
constexpr UINT kPluginOptionsCategoryBase = 0x200;

// The option bit item switches; 0 for an item that switches none.
uint32_t PluginOptionOfItem(int16_t item);
// The popup for the plug-in of the list index, its items' commands their
// numbers, check marks showing the plug-in's options and its category; 0
// when the index names no plug-in.
HMENU BuildPluginOptionsMenu(int32_t listIndex);
// Carries out a command of that popup for the plug-in: an insertion, a new
// category or an option switched, each kept in the plug-in cache at once.
// 0, or the status of what failed.
OSErr ChoosePluginOption(int32_t listIndex, UINT command);
