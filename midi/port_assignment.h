// Giving a track an output of a device type and port.
#pragma once
#include <cstdint>

#include "model/section.h"

// Gives the track (slot 7 with forSlot7) an output of the pair.
void AssignOutputToTrack(Track* track, int32_t type, int32_t port, bool forSlot7);
