// The user-interface thread's pace in platform ticks: the busy cursor that
// long loops animate (cursors 1256..1263 in turn, one step at most every 10
// platform ticks), and the tick at which the thread last sampled the mouse.
#pragma once
#include <cstdint>

#include "core/ui_activity.h"

extern uint32_t gBusyCursorDue;  // platform ticks of the next step
extern int16_t gBusyCursorStep;

// Shows the next busy cursor and schedules the one after.
void AdvanceBusyCursor();
// AdvanceBusyCursor once the tick counter has passed gBusyCursorDue; long
// loops call it on every pass.
void AnimateBusyCursor();
