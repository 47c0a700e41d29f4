// Where the audio engine's start meets the MIDI clock's: whether the
// engine may end its pre-roll, and opening the clock's start gates once
// the first audible block is under way.
#pragma once

bool AudioMayLeavePreroll();
void UpdateClockStartGates();
// Set while an external sync source holds the start (sync mode 2).
extern bool gSyncHold;
