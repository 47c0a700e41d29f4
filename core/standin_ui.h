// STAND-IN(ui): what tests use of the user interface's defaults.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

// The text the menu item of a menu number was last given through
// gUserInterface.SetMenuItemPString; an item never set reads as the empty
// text.
void GetStandInMenuItemPString(uint32_t menu, int16_t item, StringPtr out);
