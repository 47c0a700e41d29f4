// The program-wide controller names and favourite controllers, which the
// controller lanes and event lists use when the destination's program-name
// list carries none of its own: 128 names ('BMID' 500 "CNAM", a string
// list) and 16 bytes of marks, bit n AND 7 of byte n >> 3 for controller n
// ('BMID' 200 "FAVC"), both in the preferences resource file.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kControllerNameCount = 128;
constexpr int32_t kFavoriteBytes = 16;
constexpr int16_t kFavoriteControllersId = 200;
constexpr int16_t kControllerNamesId = 500;
// The longest controller name.
constexpr int32_t kControllerNameLength = 40;

// The program-wide names (0 until loaded) and marks.
extern Handle gDefaultControllerNames;
extern uint8_t gDefaultFavoriteControllers[kFavoriteBytes];

// Loads both records from the preferences when the names are not loaded
// yet. A record that is missing, too short or damaged leaves 128 empty
// names and no marks. The memory status.
OSErr LoadDefaultControllerNames();
// Saves the marks, and the names too when they changed; the first failing
// status.
OSErr SaveDefaultControllerNames(bool namesChanged);

// The marks in force for the current track: its destination's
// program-name entry's, else the program-wide ones.
const uint8_t* CurrentFavoriteControllers();
bool IsFavoriteController(const uint8_t* marks, int32_t controller);
void SetFavoriteController(uint8_t* marks, int32_t controller, bool on);
// A string list of exactly 128 names from `source` (0: empty names), each
// cut to kControllerNameLength; damaged items past the block are empty.
OSErr CopyControllerNames(Handle source, Handle* out);
