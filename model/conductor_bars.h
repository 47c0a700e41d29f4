// Ticks to and from bars, beats and clocks by the time signatures of a
// section (bars and beats 0-based, ticks from 1; integer arithmetic
// truncates). The forms without a section and state use the current section
// and gConductorState and leave the meter found in gConductorState. A meter of
// 0 clocks per bar (or beat) ends a walk where it stands.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"

// The first tick of bar n; a negative result when it lies beyond the tick
// range.
int32_t BarToTicksInSection(ConductorState* state, Section* section, int32_t n);
int32_t BarToTicks(int32_t n);
// The tick of beat n.
int32_t BeatToTicks(int32_t n);

// Whole bars before the tick and the ticks left.
void TicksToBarsAndRemainderInSection(ConductorState* state, Section* section, int32_t tick,
                                      int32_t* bars, int32_t* remainder);
void TicksToBarsAndRemainder(int32_t tick, int32_t* bars, int32_t* remainder);
// 0-based bar, beat and clock; all 0 when the meter has no clocks per beat.
void TicksToBarBeatClockInSection(Section* section, ConductorState* state, int32_t tick, int32_t* bar,
                                  int32_t* beat, int32_t* clock);
void TicksToBarBeatClock(int32_t tick, int32_t* bar, int32_t* beat, int32_t* clock);
int32_t TicksToBarFloor(int32_t tick);
// The bars needed to reach the tick: one more when a remainder is left.
int32_t TicksToBarCeil(int32_t tick);
int32_t BarBeatClockToTicks(int32_t bar, int32_t beat, int32_t clock);

// Beats from tick 1, the last segment's part as a fraction.
double TicksToBeats(int32_t tick);
float TicksToBeatsFloat(int32_t tick);
