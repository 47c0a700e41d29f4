// The audio the test ReWire engine's devices render: channel c's sample at
// the k-th frame a device has rendered since it was opened. The tests
// compute the same values to check what reaches the mix.
#pragma once
#include <cstdint>

inline float KestelReWireTestPattern(int32_t channel, int64_t frame) {
  const int32_t period = channel == 0 ? 50 : 30;
  return float(int32_t(frame % period) - period / 2) / float(channel == 0 ? 64 : 32);
}
