// The input streams of the audio engine as the MIDI clock drives them: one
// step per engine tick, and a reset that primes them for a start tick.
#pragma once
#include <cstdint>

// Steps every selected input stream for gTickCount; nothing while the
// count-in runs or the streams are suspended.
void StepSourceStreams();
// Resets every selected input stream and primes it for the tick.
void ResyncSourceStreams(int32_t tick);
