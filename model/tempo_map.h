// Ticks to and from time-code subframes (80 per frame) through a section's
// tempo events; tick 1 is subframe 0. The conversions from tick 1 use a
// per-thread cache of each section's tempo segments with their running
// subframe sums, rebuilt when the list, the section's default tempo, the
// tempo scale or the tempo table change, so a conversion is a binary search
// and one multiplication instead of a walk of the list. Results equal those
// of the walk (TicksToSubframesInRange from tick 1) exactly.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"

// Subframes between two ticks, following the tempo events from *position
// (every event before `to` is applied to the state, then the tempo and
// master-volume events at `to`); *position is left after the events at `to`.
// The sum of the segments, + 0.5, truncated.
int32_t TicksToSubframesInRange(ConductorState* state, ConductorEvent** position, int32_t from,
                                int32_t to);
// From tick 1 of the current section at its default tempo.
int32_t TicksToSubframes(int32_t tick);
// The same, with the list position after the events at the tick.
int32_t TicksToSubframesWithPosition(int32_t tick, ConductorEvent** position);
// The tick reached that many subframes after tick 1 in the current section
// (1 without a section; never below 1).
int32_t SubframesToTicks(int32_t subframes);
// Subframes from tick 1 to the tick at the exact rate of each tempo, with the
// conductor list repeating every section length - 1 ticks when the section's
// play flag asks for it (a section of length 1 does not repeat).
double TicksToSubframesLooped(const Section* section, int32_t tick);
// The tick reached after that many subframes (exact rates, no repetition);
// the state receives the tempo of the segment reached. 1 without a section.
int32_t SubframesToTicksExact(ConductorState* state, const Section* section, double subframes);
