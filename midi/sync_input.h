// The filter that MIDI clock sync puts in front of the sync input.
#pragma once
#include <cstdint>

// True when the message goes on to the destinations (channel and system
// common messages); false when sync consumed it.
bool SyncInputFilter(uint8_t status);
