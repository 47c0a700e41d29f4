// STAND-IN(windows): what tests use of the windows' defaults.
#pragma once
#include <cstdint>

// The title the tracks window was last given (length-prefixed).
extern uint8_t gTracksWindowTitle[256];
