// The marker search by kind that the editors' Tab key steps with.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/markers.h"

// The time of the first marker after the tick whose kind's bit
// (1 << kind) is in the mask, the marker into *marker and its index into
// gFoundMarkerIndex; without one, the section's length, null and the
// marker count.
int32_t FindNextMarkerOfTypes(int32_t tick, Marker** marker, uint32_t typeMask);
extern int32_t gFoundMarkerIndex;
