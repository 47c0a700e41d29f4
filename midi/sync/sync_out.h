// The sync output's messages besides the clock: the song position pointer
// and Start or Continue with the countdown to the first MIDI clock at the
// start of play and at every cycle jump, and Stop.
#pragma once
#include <atomic>
#include <cstdint>

// "Send Song Position to Synced Devices" (record and play setup).
extern uint8_t gSendSongPosition;
// The song position pointer value of this start (sixteenths, 0 at the top);
// while an outside clock leads, the position it reached (the sync input
// advances it on its own thread).
extern std::atomic<int32_t> gSppValue;

// From the start position in sixteenths and ticks past the sixteenth: the
// start countdown (the first clock on the grid of the position sent, or of
// the next whole note without song positions), the SPP value and, when it
// is sent and not 0, the song position message. The MIDI clock countdown
// stays high until play begins.
void SetSongPositionForStart(int32_t sixteenths, int32_t ticksPast);
// Start (0xFA) at the top, else Continue (0xFB); the clock countdown starts.
void SendStartOrContinue();
// Whether the sync output follows the song: the engine plays on its own
// clock, or makes MIDI clock from the song while following another source.
bool SyncOutputFollowsSong();
// Stop (0xFC).
void SendSyncStop();
// A cycle jump back to the start of play: the slave is stopped, sent to the
// start's song position (when positions are sent) and started again; the
// clock countdown, restored with the loop snapshot, puts the clocks on the
// start's grid.
void SendCycleJumpToSync();
