// STAND-IN(midi clock): the MIDI clock does not wait on audio drivers yet; the
// pre-roll may always end, there are no gates to open and nothing holds
// the start.
#include "midi/clock/clock_start.h"

bool AudioMayLeavePreroll() { return true; }
void UpdateClockStartGates() {}
bool gSyncHold = false;
