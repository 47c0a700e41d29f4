// The clock counters; the clock itself advances them.
#include "midi/engine_counters.h"

std::atomic<int32_t> gTickCount{0};
std::atomic<uint8_t> gExternalSync{0};
std::atomic<uint8_t> gClockRunning{0};
std::atomic<uint8_t> gClockPrimed{0};
