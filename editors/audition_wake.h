// Waking the stopped audio drivers before a note is heard outside
// playback, so that the first note played or auditioned on a soft synth
// sounds at once. User-interface thread only.
#pragma once
#include <cstdint>

// Before a note goes to an output of the device type: unless the song
// plays or a parent section drives the transport, soft-synth (and ReWire)
// outputs wake the drivers: the engine is built at the song position, its
// drivers started and the engine stopped again. Nothing while the engine
// runs, its option is off or a device re-check is pending. Returns result
// unchanged.
int32_t MaybeStartPlaybackFollow(int32_t result, int32_t deviceType);
