// The engine's warning word: engine threads set bits, the user interface
// reads them (the bits: model/engine_warning_bits.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "model/engine_warning_bits.h"

extern std::atomic<uint32_t> gEngineWarnings;
