// No multimedia timer is armed in this build: the clock always reads as
// stopped, and stopping or re-arming it has nothing to act on.
#include "midi/midi_clock.h"

uint8_t gClockSource = kClockSourceMultimediaTimer;
uint16_t gTempoWord = 1200;

bool IsMidiClockStopped() { return true; }
void StopMidiClock() {}
int32_t StartMidiTimer(int32_t, int32_t) { return 0; }
