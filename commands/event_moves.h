// Moving the selected events of the selected tracks to other tracks and
// another time, as the drag of a selection does it.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/status.h"

// The selected events of the selected tracks go to the tracks first..last
// (0..31) at the target range, inside one undo step; with the sample
// positions of the range when inSamples. Option copies instead of moving.
// On success the range is the span the events landed on.
OSErr MoveSelectedEvents(int16_t firstTrack, int16_t lastTrack, const PositionRecord* targetStart,
                         const PositionRecord* targetEnd, bool inSamples);
