// Counters and flags of the MIDI clock that other parts of the engine read:
// the engine tick and the state of an external clock. Written by the clock
// thread, read by the input callbacks, hence atomic.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> gTickCount;     // the song tick while playing
extern std::atomic<uint8_t> gExternalSync;  // set while an external clock is followed
extern std::atomic<uint8_t> gClockRunning;
extern std::atomic<uint8_t> gClockPrimed;
