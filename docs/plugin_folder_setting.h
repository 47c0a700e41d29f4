// The user's plug-in folder as the preferences keep it: the length-prefixed
// text the Preferences dialog edits (stored as a 'BMID' record of the
// preferences) and the registry value other hosts read. The scan walks it;
// both the scan and the Preferences dialog sit above this folder.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The 'BMID' record of the preferences that keeps the folder.
constexpr int16_t kVstPluginPathRecordId = 146;
// The folder, length-prefixed; empty until the preferences are loaded.
extern uint8_t gVstPluginPath[256];

// Reads or writes the registry value "VSTPluginsPath" of
// HKEY_LOCAL_MACHINE\Software\VST: writing stores the length-prefixed text
// of the buffer, reading fills it (at most size - 1 characters after the
// length byte). The registry status.
OSErr AccessVstPluginsPathKey(bool write, uint8_t* text, int32_t size);
