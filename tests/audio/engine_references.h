// What the engine's output must be, computed by the tests from the rules
// themselves and never from the engine's routines: tick to frame through a
// tempo map, the pan law, the master scale, the integer-to-float scale and
// the linear interpolation of the rate converters.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// One tempo of a map: from the tick on, beats per minute.
struct ReferenceTempo {
  int32_t tick;
  double bpm;
};

// The frame of a tick (below 1 read as 1) at the rate: the seconds the
// tempo map gives the tick, times the rate, rounded half up.
inline int64_t ReferenceTickFrame(int32_t tick, const std::vector<ReferenceTempo>& map, int32_t ticksPerQuarter,
                                  double rate) {
  if (tick < 1) tick = 1;
  double seconds = 0.0;
  for (size_t i = 0; i < map.size(); ++i) {
    const int32_t from = map[i].tick;
    if (tick <= from) break;
    const int32_t to = i + 1 < map.size() && map[i + 1].tick < tick ? map[i + 1].tick : tick;
    seconds += double(to - from) / ticksPerQuarter * 60.0 / map[i].bpm;
  }
  return int64_t(std::floor(seconds * rate + 0.5));
}

// The balance law: the side the pan moves towards keeps the level.
inline std::pair<int32_t, int32_t> ReferencePanGains(int32_t level, int32_t pan) {
  if (level < 0) level = 0;
  if (pan < 0) pan = 0;
  if (pan <= 64) return {level, int32_t((int64_t(pan) * level + 32) / 64)};
  const int32_t towards = 127 - (pan > 127 ? 127 : pan);
  return {int32_t(std::lround(double(level) * towards / 63.0)), level};
}

// The master volume scale, 4096 = unity.
inline int32_t ReferenceMasterScale(int32_t level, int32_t scale) {
  if (scale <= 0) return 0;
  if (scale >= 4096) return level;
  return int32_t(int64_t(level) * scale / 4096);
}

// An integer sample of `bits` on the +-1.0 scale.
inline double ReferenceFloatScale(int32_t bits) { return std::ldexp(1.0, -(bits - 1)); }

// Linear interpolation of a source stream at `step` input frames per output
// frame, as the rate converters walk it: the phase starts at 0 on the first
// input frame, the frame before the stream counts as 0, and output frame j
// lies at input position j x step (the step in single precision, summed in
// double precision). `frames` output frames of one channel.
inline std::vector<double> ReferenceInterpolation(const std::vector<double>& input, float step, int64_t frames) {
  std::vector<double> out(size_t(frames), 0.0);
  double phase = 0.0;
  auto at = [&](int64_t i) { return i < 0 || i >= int64_t(input.size()) ? 0.0 : input[size_t(i)]; };
  for (int64_t j = 0; j < frames; ++j) {
    const int64_t i = int64_t(std::ceil(phase));
    const float k = float(double(i) - phase);
    const double current = at(i);
    out[size_t(j)] = (at(i - 1) - current) * double(k) + current;
    phase += double(step);
  }
  return out;
}
