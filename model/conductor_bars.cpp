// Bar and beat arithmetic over the time signatures of a section. Sums are
// formed in 64 bits so that a bar far beyond the tick range is reported as a
// negative tick instead of overflowing.
#include "model/conductor_bars.h"

#include <cstdint>

#include "model/conductor_state.h"
#include "model/current_state.h"

namespace {

enum class Unit { kBar, kBeat };

int32_t StepLength(const ConductorState* state, Unit unit) {
  return unit == Unit::kBar ? state->clocksPerBar : state->clocksPerBeat;
}

int32_t ClampTick(int64_t tick) { return tick > INT32_MAX || tick < INT32_MIN ? -1 : int32_t(tick); }

// Tick 1 plus n steps, each step the length of the meter in force where it
// starts.
int32_t StepsToTicks(ConductorState* state, Section* section, int32_t n, Unit unit) {
  ConductorEvent* e = FirstTimeSignatureEvent(section, state);
  int64_t tick = 1;
  int64_t left = n;
  for (;;) {
    while (e->type != kConductorEnd && tick >= e->time) {
      ApplyConductorEvent(e, state);
      e = NextTimeSignatureEvent(e);
    }
    if (left <= 0) break;
    int64_t step = StepLength(state, unit);
    if (step <= 0) break;
    if (e->type == kConductorEnd) {
      tick += left * step;
      break;
    }
    // Whole steps until the running tick reaches the next time signature.
    int64_t steps = (int64_t(e->time) - tick + step - 1) / step;
    if (steps > left) steps = left;
    tick += steps * step;
    left -= steps;
  }
  return ClampTick(tick);
}

// Whole steps from tick 1 to the tick, counted per meter segment; the ticks
// left in the last segment, and the steps with that part as a fraction.
struct SegmentCount {
  int64_t whole = 0;
  int32_t rest = 0;
  double steps = 0.0;
};

SegmentCount CountSteps(ConductorState* state, Section* section, int32_t tick, Unit unit) {
  SegmentCount count;
  ConductorEvent* e = FirstTimeSignatureEvent(section, state);
  int32_t from = 1;
  for (; e->type != kConductorEnd && e->time <= tick; e = NextTimeSignatureEvent(e)) {
    int32_t step = StepLength(state, unit);
    if (step <= 0) break;
    count.whole += (int64_t(e->time) - from) / step;
    ApplyConductorEvent(e, state);
    from = e->time;
  }
  int32_t step = StepLength(state, unit);
  if (step <= 0) {
    count.steps = double(count.whole);
    return count;
  }
  int64_t span = int64_t(tick) - from;
  count.steps = double(count.whole) + double(span) / step;
  count.whole += span / step;
  count.rest = int32_t(span % step);
  return count;
}

}  // namespace

int32_t BarToTicksInSection(ConductorState* state, Section* section, int32_t n) {
  return StepsToTicks(state, section, n, Unit::kBar);
}

int32_t BarToTicks(int32_t n) { return BarToTicksInSection(&gConductorState, gCurrentSection, n); }

int32_t BeatToTicks(int32_t n) { return StepsToTicks(&gConductorState, gCurrentSection, n, Unit::kBeat); }

void TicksToBarsAndRemainderInSection(ConductorState* state, Section* section, int32_t tick,
                                      int32_t* bars, int32_t* remainder) {
  SegmentCount count = CountSteps(state, section, tick, Unit::kBar);
  *bars = int32_t(count.whole);
  *remainder = count.rest;
}

void TicksToBarsAndRemainder(int32_t tick, int32_t* bars, int32_t* remainder) {
  TicksToBarsAndRemainderInSection(&gConductorState, gCurrentSection, tick, bars, remainder);
}

void TicksToBarBeatClockInSection(Section* section, ConductorState* state, int32_t tick, int32_t* bar,
                                  int32_t* beat, int32_t* clock) {
  int32_t remainder = 0;
  TicksToBarsAndRemainderInSection(state, section, tick, bar, &remainder);
  if (state->clocksPerBeat == 0) {
    *bar = *beat = *clock = 0;
    return;
  }
  *beat = remainder / state->clocksPerBeat;
  *clock = remainder % state->clocksPerBeat;
}

void TicksToBarBeatClock(int32_t tick, int32_t* bar, int32_t* beat, int32_t* clock) {
  TicksToBarBeatClockInSection(gCurrentSection, &gConductorState, tick, bar, beat, clock);
}

int32_t TicksToBarFloor(int32_t tick) {
  int32_t bars = 0;
  int32_t remainder = 0;
  TicksToBarsAndRemainder(tick, &bars, &remainder);
  return bars;
}

int32_t TicksToBarCeil(int32_t tick) {
  int32_t bars = 0;
  int32_t remainder = 0;
  TicksToBarsAndRemainder(tick, &bars, &remainder);
  return remainder != 0 ? bars + 1 : bars;
}

int32_t BarBeatClockToTicks(int32_t bar, int32_t beat, int32_t clock) {
  int32_t start = BarToTicks(bar);
  if (start < 0) return start;
  return ClampTick(int64_t(start) + int64_t(beat) * gConductorState.clocksPerBeat + clock);
}

double TicksToBeats(int32_t tick) {
  ConductorState state = gConductorState;
  return CountSteps(&state, gCurrentSection, tick, Unit::kBeat).steps;
}

float TicksToBeatsFloat(int32_t tick) {
  return float(CountSteps(&gConductorState, gCurrentSection, tick, Unit::kBeat).steps);
}
