// The destination popup of the output dialogs in the form of a drop-down
// list: the destinations (a device type and port each) that the mask
// offers, one row per destination.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// The kinds the mask offers (byte 167 of the settings block,
// gDestinationPopupMask): bit 0 "Off", bits 3 and 7 the MIDI ports, bit 2
// the audio devices, bit 4 none, bit 7 the soft synths and ReWire channels.
// Fills the list item of the dialog and selects the row of (type, port); a
// pair that no row has gets a row "Error" of type 12. The row selected.
int32_t FillDestinationCombo(HWND dialog, int32_t item, uint8_t mask, uint8_t type, uint8_t port);
// The pair of the list's selected row; false when none is selected.
bool GetDestinationComboPair(HWND dialog, int32_t item, uint8_t* type, uint8_t* port);
// Selects the row of (type, port); false when no row has it.
bool SelectDestinationComboPair(HWND dialog, int32_t item, uint8_t type, uint8_t port);
