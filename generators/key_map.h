// The keyboard window's key map as the MIDI clock polls it while that
// window has the key focus.
#pragma once
#include <cstdint>

// Reads the computer keyboard and runs the key-mapped actions; -9874 when
// nothing was done.
int32_t PollKeyboardMap();
