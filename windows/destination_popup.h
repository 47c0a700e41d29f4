// The destination popup of the output dialogs, the metronome, Change Ports
// and the track's own port: one entry per destination (a device type and
// port) that the mask offers, then the extra destinations (the missing ones
// Change Ports gathered), and an entry "Error" of type 12 when the current
// pair is none of them. The dialogs show the same entries in drop-down
// lists; the track's port is chosen from the popup at the clicked item.
#pragma once
#include <cstdint>
#include <vector>

#include "midi/ports/missing_destinations.h"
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

// One entry of the popup: the pair it gives and its name (length-prefixed,
// at most 63 characters).
struct DestinationEntry {
  DestinationPair pair;
  uint8_t name[64];
};
// The destinations the mask offers, in the popup's order: "Off", the MIDI
// ports, "none", the extra destinations. Sets gDestinationPopupMask.
std::vector<DestinationEntry> OfferedDestinations(uint8_t mask);
// The same, then a last entry standing for (type, port) when none of them
// is that pair: the factory click's plug-in by its name, any other as
// "Error" of type 12.
std::vector<DestinationEntry> CollectDestinations(uint8_t mask, uint8_t type, uint8_t port);

// The pair the destination popup starts on and, after a choice, the pair
// chosen; shared by the popup and its callers.
extern DestinationPair gSelectedDestination;
// The entry (from 0) of (type, port) in the popup of the current mask
// (gDestinationPopupMask): the last entry when no other is that pair.
int32_t FindPopupEntry(uint8_t type, uint8_t port);
// Shows the popup of the current mask at the dialog's item, starting on
// gSelectedDestination; a picked entry becomes gSelectedDestination and
// the answer is true. With nothing to offer it beeps (not while playing)
// and answers false; "Error" is no choice.
bool RunDestinationPopup(HWND dialog, int32_t item);
