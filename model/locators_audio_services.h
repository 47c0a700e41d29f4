// What the edit range and the locators ask of the audio engine: taking a
// locator record to another sample rate.
#pragma once
#include <cstdint>

#include "midi/position_record.h"

// A record without a rate gets its position from the tick at the new rate;
// one with another rate has its position scaled; the rate becomes the new one.
void RescalePositionForRate(PositionRecord* record, int32_t tick, float rate);
