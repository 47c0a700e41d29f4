// The engine's warning word.
#include "audio/engine_warnings.h"

std::atomic<uint32_t> gEngineWarnings{0};
