// Taking a locator record's sample position to another sample rate.
#pragma once
#include <cstdint>

#include "model/position_record.h"

// A record without a rate gets its position from the tick at the new rate;
// one with another rate has its position scaled; the rate becomes the new one.
void RescalePositionForRate(PositionRecord* record, int32_t tick, float rate);
