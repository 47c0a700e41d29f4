// Menu item texts (1-based items), as the menu shows them. Until the menu
// bar exists a menu is only the texts of its items.
#pragma once
#include <cstdint>

#include "platform/types.h"

void SetMenuItemPString(uint32_t menu, int16_t item, ConstStringPtr text);
// An item that was never set reads as the empty text.
void GetMenuItemPString(uint32_t menu, int16_t item, StringPtr out);
