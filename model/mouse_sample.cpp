/*
 * Holds one atomic mouse time, zero at start, for sharing between threads.
 */
#include "model/mouse_sample.h"

std::atomic<uint32_t> gMouseTime{0};
