// Sync output at the start of play: the song position pointer and Start or
// Continue, and the countdown to the first MIDI clock.
#pragma once
#include <cstdint>

// "Send Song Position to Synced Devices" (record and play setup).
extern uint8_t gSendSongPosition;
// The song position pointer value of this start (sixteenths, 0 at the top).
extern int32_t gSppValue;

// From the start position in sixteenths and ticks past the sixteenth: the
// start countdown (the first clock on the grid of the position sent, or of
// the next whole note without song positions), the SPP value and, when it
// is sent and not 0, the song position message. The MIDI clock countdown
// stays high until play begins.
void SetSongPositionForStart(int32_t sixteenths, int32_t ticksPast);
// Start (0xFA) at the top, else Continue (0xFB); the clock countdown starts.
void SendStartOrContinue();
