// The set-up dialogs that the Setup and Special menus open and the checks
// that follow them, where no other module owns them yet (the MIDI Setup,
// Record Play Setup, Record Criteria and Modify Outputs routines have their
// own headers).
#pragma once
#include <cstdint>

#include "midi/input/input_queues.h"  // ClearMidiInputFlags, which the menus call beside these
#include "platform/status.h"

void EditChaseOptions();
void RunChangePortsDialog(int16_t flags);
void RunModifyOutputsDialog(int16_t flags);
// The "Group Outputs" dialog (138).
void RunGroupOutputsDialog();
// The count of tracks and outputs that name a destination that is gone;
// *deviceTypes receives the device-type bits of the first.
int32_t HasMissingDestinations(uint32_t* deviceTypes);
// Names every track after the program its first events select.
void SetTrackNamesFromPrograms();
