// The display-options byte of the preferences.
#pragma once
#include <cstdint>

extern uint8_t gDisplayOptions;
constexpr uint8_t kDisplaySlowAllNotesOff = 0x02;  // "Use slow method for "All Notes Off""
