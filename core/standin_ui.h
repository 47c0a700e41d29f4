// STAND-IN(ui): what tests use of the user interface's defaults.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

// Answers a dialog after its initialisation (the pressed item). Without an
// answer routine every dialog is answered with OK.
using ModalDialogAnswer = int32_t (*)(int16_t templateId, DialogContext* context);
void SetModalDialogAnswer(ModalDialogAnswer answer);

// The text a menu item was last given; an item never set reads as the empty
// text.
void GetMenuItemPString(uint32_t menu, int16_t item, StringPtr out);
