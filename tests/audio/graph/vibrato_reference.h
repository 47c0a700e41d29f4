// The vibrato's shape as the tests expect it, worked out apart from the
// engine's oscillator.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The triangle vibrato at a phase: up from the centre to the full depth at
// a quarter of the period, down to minus the depth at three quarters, back
// at the period.
inline int32_t TriangleAt(double phase, double period, int32_t depth) {
  const double q = period / 4.0;
  const double v = phase < q ? phase / q : phase < 3.0 * q ? 2.0 - phase / q : phase / q - 4.0;
  return int32_t(std::lround(v * depth));
}

struct ExpectedBend {
  int32_t step;
  int32_t value;
};

// The bends of `steps` oscillator steps from phase 0 that differ from the
// one sent before: the centre of step k is centreAt(k), the period grows
// by the drift at each wrap.
template <typename CentreAt>
std::vector<ExpectedBend> ExpectedVibratoBends(int32_t steps, double period, int32_t drift, int32_t depth,
                                               CentreAt centreAt, int32_t lastSent) {
  std::vector<ExpectedBend> bends;
  double phase = 0.0;
  for (int32_t k = 0; k < steps; ++k) {
    const int32_t value = std::clamp(centreAt(k) + TriangleAt(phase, period, depth), 0, 0x3FFF);
    if (value != lastSent) bends.push_back({k, lastSent = value});
    phase += 1.0;
    if (phase >= period) {
      phase -= period;
      period += drift;
    }
  }
  return bends;
}
