// The user-interface thread's pace in platform ticks: the busy cursor that
// long loops animate (cursors 1256..1263 in turn, one step at most every 10
// platform ticks), and the tick at which the thread last sampled the mouse.
#pragma once
#include <atomic>
#include <cstdint>

extern uint32_t gBusyCursorDue;  // platform ticks of the next step
extern int16_t gBusyCursorStep;

// Shows the next busy cursor and schedules the one after.
void AdvanceBusyCursor();
// AdvanceBusyCursor once the tick counter has passed gBusyCursorDue; long
// loops call it on every pass.
void AnimateBusyCursor();

// The platform tick at which the user-interface thread last sampled the
// mouse or ran a play procedure. The clock's fixed-tempo brake watches it
// from the clock thread, so it is atomic.
extern std::atomic<uint32_t> gMouseTime;
