// The user-interface thread's sign of life that the engine watches.
#pragma once
#include <atomic>
#include <cstdint>

// The platform tick at which the user-interface thread last sampled the
// mouse or ran a play procedure. The clock's fixed-tempo brake watches it
// from the clock thread, so it is atomic.
inline std::atomic<uint32_t> gMouseTime{0};
