/*
 * Defines the shared mouse time, atomic and zero until first stored.
 */
#include "core/mouse_sample.h"

std::atomic<uint32_t> gMouseTime{0};
