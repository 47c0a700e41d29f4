// The preferences file: the settings stream (the settings fields, the window
// layout, the head of the settings block, the outputs table and the
// program-name lists) written by the preferences dialog and read once at
// start-up, then the MIDI port table in the resource part and the outputs
// file. Only the instance that owns the preferences writes them.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr uint16_t kPreferencesVersion = 933;
constexpr uint16_t kOldestPreferences = 585;
constexpr int16_t kPortTableRecordId = 133;

// Writes the stream whole through a fresh file that replaces the old one
// only when every byte was written and flushed; a failure is reported and
// leaves the previous file (and the port table record and outputs file)
// as they were. `clockSource` is field 55. An instance that does not own
// the preferences writes nothing (kErrPermission).
OSErr WritePreferences(uint8_t clockSource);
// The colour scheme the last ReadPreferences found remembered (applying it
// is the colour schemes' work).
extern uint16_t gPreferredColourScheme;

// Reads the stream of the preferences file and applies it; *version gets
// the stream's version (0 when there was no readable file). A missing,
// older or damaged file leaves the defaults; a damaged one is reported once.
OSErr ReadPreferences(uint16_t* version);
