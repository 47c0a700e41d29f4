// The frame timer's tick and the service pass it runs, 30 times a second by
// default. User-interface thread only.
#pragma once
#include <cstdint>

// Device arrivals and changes since the last tick.
extern uint8_t gDeviceChangePending;
// While fewer than 61 ticks have passed since it was set, the timer skips
// the service pass (0: none).
extern uint32_t gIdleHoldOffTick;

// Each tick that runs the service pass also watches, every 1800 ticks, the
// drawing objects the process holds and its memory; each warning is given
// once per run and may quit the program.
void FrameTimerTick();
extern uint32_t gLastResourceCheck;
extern uint8_t gGdiWarningShown, gLowMemoryWarned;
// Asks once per run whether to quit when the process holds more memory than
// it safely can; the answer, or IDNO when nothing was asked.
int32_t CheckLowMemory();
// The service pass: pending window redraws, play procedures, transport
// requests, the note-offs due while the clock is off, polls of playback
// and input.
void RunIdleUpdates();
// Work that rides on every frame tick after the service pass (a script,
// the headless player); at most a few.
void AddFrameTickTask(void (*task)());
