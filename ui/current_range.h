// The transport's current range, the cue that play and the locator buttons
// work with.
#pragma once
#include "model/position_record.h"

// With start before end, the two positions become the cue start and end.
void SetCurrentRange(const PositionRecord* start, const PositionRecord* end);
