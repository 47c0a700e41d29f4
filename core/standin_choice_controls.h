// STAND-IN(win32_helpers): the choice controls' values and the tracking of
// a control's popup menu, until the Win32 helper layer provides them.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/menu.h"
#include "platform/win/win_types.h"

// A popup button (its menu kept in GWLP_USERDATA): the menu's current value
// (its dwMenuData); any other button: its check state (0, 1 or 2).
int32_t GetChoiceControlValue(HWND control);
// A popup button: the value becomes the menu's dwMenuData and item value's
// text (items count from 1) the button's text; any other button: its check
// state and its pressed look.
void SetChoiceControlValue(HWND control, int32_t value);
// Tracks the menu at the screen point for the current port's window as a
// modal operation: the chosen item's menu id in the high half and its
// position (from 1) in the low half; 0 when nothing was chosen.
int32_t TrackPopupMenuAt(HMENU menu, Point point);
