// The busy cursor that long loops animate: cursors 1256..1263 in turn, one
// step at most every 10 platform ticks. User-interface thread only.
#pragma once
#include <cstdint>

extern uint32_t gBusyCursorDue;  // platform ticks of the next step
extern int16_t gBusyCursorStep;

// Shows the next busy cursor and schedules the one after.
void AdvanceBusyCursor();
// AdvanceBusyCursor once the tick counter has passed gBusyCursorDue; long
// loops call it on every pass.
void AnimateBusyCursor();
