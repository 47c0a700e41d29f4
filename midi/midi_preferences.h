// What the MIDI devices read of the preferences: the preferences resource
// file (where the MIDI setup is stored) and two settings of the settings
// block.
#pragma once
#include <cstdint>

#include "platform/resources.h"

extern ResFileRef gPrefsResFile;  // -1 while not open

// Makes the preferences resource file current when it is open.
void SelectPrefsResourceFile();

// The SysEx input buffer size setting, in bytes (settings int [44]).
extern int32_t gSysexInputBufferSize;
// The record criteria (settings int [48]); bit 8 records received SysEx.
extern int32_t gRecordCriteria;
constexpr int32_t kRecordSysex = 0x100;
