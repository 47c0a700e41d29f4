// A track's loop record while it plays: the event positions of each loop
// segment, and the step from one pass (or segment) to the next.
#pragma once
#include <cstdint>

#include "model/loops.h"
#include "model/section.h"
#include "model/track_event.h"

// For every segment of the track's loop record: the offsets of the first
// events at or after its start and end ticks.
void RecomputeLoopPositions(Track* track);
// Counts a pass of the current segment; after its repeat count the next
// segment becomes current. Returns the new play tick (the segment's start,
// or 0 to keep the position) and the event to continue from.
int32_t NextLoopSegment(Handle loopRecord, Track* track, int32_t playTick, TrackEvent** next);
