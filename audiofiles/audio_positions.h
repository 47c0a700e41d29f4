// Audio time and positions: ticks to and from 64-bit frame positions through
// the tempo map, the region of a table that holds a frame position, and the
// edit selection as frame positions at a track's rate.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"
#include "platform/types.h"

// The frame position of a tick (tick 1 for ticks below 1) at the rate,
// rounded to the nearest frame; at a rate of 1000.0 it gives milliseconds.
int64_t ClocksToMs(int32_t tick, const Section* section, float rate);
// The tick of the current section at a frame position, rounded to the
// nearest tick; the conductor walk state is the caller's and may move.
int32_t SamplesToClocks(ConductorState* walk, int64_t position, float rate);

// The record of the region table (a block of 256-byte AudioRegion records
// laid end to end from frame 0) with start <= position < end, with its start
// and end. Past the end: -1 with the last record's start and end; a
// negative position, an empty or an absent table: -1 with zeros. Running ends saturate at
// INT64_MAX, so such a record holds every later position. Any thread.
int32_t FindSegmentAtPosition(int64_t* start, int64_t* end, int64_t position, Handle table);

// The edit selection as frame positions at `rate` (0 or less: the rate of
// the current track's audio data). Positions taken at another rate are
// scaled in double precision, + 0.5, truncated, so they stay exact at any
// song length.
void GetSelectionSamplePositions(int64_t* start, int64_t* end, float rate);
