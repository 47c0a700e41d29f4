// Starting play when an external clock leads (MIDI clock with song position,
// time code, machine control, a digital-audio device's sample position),
// and following the position that the external source reports.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct MidiInputQueue;

// The external-start timeout (platform ticks, 0 none).
extern uint32_t gExternalStartTimeout;
// The last external song position applied (tick) and the external start
// position received (sixteenths).
extern int32_t gLastExternalSppTick;
extern int32_t gExternalStartPosition;

// What the sync input hands over: the song position pointer received
// (sixteenths) and the time-code position (subframes, negative: none). The
// flag that a position arrived and waits to be applied is bit 0 of the
// second engine flags byte.
extern std::atomic<int32_t> gReceivedSongPosition;
extern std::atomic<int32_t> gReceivedTimecode;
// The head of the input list that recording replaced, null when none.
extern MidiInputQueue* gSavedInputListHead;

// The tick of a song position pointer value (sixteenths from the start),
// plus the MIDI clocks into the sixteenth where the sync input stopped.
int32_t SppToTicks(int32_t sixteenths);

void PrepareExternalStart(int32_t position);
void WaitForExternalStartProcedure();
OSErr StartAudioForExternalStart();
void FollowExternalSpp();
void LocateToSamplePosition(int64_t samples);
void RestoreInputList();
