// Ticks to and from audio sample positions through a section's tempo map.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"

// The sample position of a tick (below 1 read as 1) at the rate: looped
// subframes / subframes per second x rate, + 0.5, truncated.
int64_t TicksToSamples(int32_t tick, const Section* section, double sampleRate);
// The tick of the current section reached after that many samples at the
// rate (tick 1 for a rate of 0 or less).
int32_t SamplesToTicks(ConductorState* state, int64_t samples, float sampleRate);
