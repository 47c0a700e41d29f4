// The destination popup of the output dialogs, the metronome and Change
// Ports, in the form of a drop-down list: one row per destination (a device
// type and port) that the mask offers, then the extra destinations (the
// missing ones Change Ports gathered), and a row "Error" of type 12 when
// the current pair is none of them.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// The kinds the mask offers (byte 167 of the settings block,
// gDestinationPopupMask): bit 0 "Off", bits 3 and 7 the MIDI ports (bit 5
// closed ones too), bit 2 the audio devices, bit 4 none, bit 7 the soft
// synths and ReWire channels. Fills the list item of the dialog and selects
// the first row of (type, port). The row selected.
int32_t FillDestinationCombo(HWND dialog, int32_t item, uint8_t mask, uint8_t type, uint8_t port);
// The pair of the list's selected row; false when none is selected.
bool GetDestinationComboPair(HWND dialog, int32_t item, uint8_t* type, uint8_t* port);
// Selects the first row of (type, port); false when no row has it.
bool SelectDestinationComboPair(HWND dialog, int32_t item, uint8_t type, uint8_t port);
