// Where the audio engine's start meets the MIDI clock's. The clock's start
// gates are gClockRunning and gClockPrimed (midi/clock/midi_clock.h): the
// synced clock runs its tick handlers only while both are set. A start with
// an audio clock closes them, and the audio driver opens them at the end of
// its pre-roll, so that the first tick and the first audible block go out
// together. The driver's callback calls these; they read and store atomics
// only.
#pragma once
#include <atomic>

// False while the transport waits for an external start: the sync hold is
// set, the external start has not come (gClockPrimed clear) and the first
// gate is closed.
bool AudioMayLeavePreroll();
// True while a held MTC start still waits for its clock: sync mode 2, the
// hold set, an external clock followed and the clock more than two ticks
// ahead of it.
bool AudioMustWaitForClock();
// Opens both start gates.
void UpdateClockStartGates();
// Closes both start gates (the user-interface thread, at a start).
void CloseClockStartGates();
// Holds the song start for the external clock (sync mode 2). Nothing sets
// it yet: no setting of the program's offers the hold.
extern std::atomic<bool> gSyncHold;
