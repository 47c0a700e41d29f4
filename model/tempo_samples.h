// Ticks to and from audio sample positions through a section's tempo map.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/position_record.h"
#include "model/section.h"

// The sample position of a tick (below 1 read as 1) at the rate: looped
// subframes / subframes per second x rate, + 0.5, truncated; at a rate of
// 1000.0 it gives milliseconds.
int64_t ClocksToMs(int32_t tick, const Section* section, double sampleRate);
// The tick of the current section reached after that many samples at the
// rate (tick 1 for a rate of 0 or less); the conductor walk state is the
// caller's and may move.
int32_t SamplesToClocks(ConductorState* state, int64_t samples, float sampleRate);
// The same through the given section's tempo map.
int32_t SamplesToClocks(ConductorState* state, const Section* section, int64_t samples, float sampleRate);
// Takes a locator record to another sample rate: a record without a rate
// gets its position from the tick through the current section's tempo map,
// one with another rate has its position scaled; the rate becomes the new one.
void RescalePositionForRate(PositionRecord* record, int32_t tick, float rate);
