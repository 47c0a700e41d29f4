// The set-up dialogs that the Setup and Special menus open and the checks
// that follow them, where no other module owns them yet (the MIDI Setup,
// Record Play Setup, Record Criteria and Modify Outputs routines have their
// own headers).
#pragma once
#include <cstdint>

#include "midi/input/input_queues.h"  // ClearMidiInputFlags, which the menus call beside these
#include "platform/status.h"

// Names every track after the program its first events select.
void SetTrackNamesFromPrograms();
