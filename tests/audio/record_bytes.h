// The bytes a record of the given depth holds for a float sample, from the
// record formats' rules: integers times 2^(bits - 1), truncated and held
// inside their range, NaN as 0; floats as they are; big-endian.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

inline std::string ExpectedRecordBytes(float v, int16_t bits) {
  if (std::isnan(v)) v = 0.0f;
  std::string out;
  if (bits == 32) {
    uint32_t word = 0;
    std::memcpy(&word, &v, sizeof word);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(uint8_t(word >> shift)));
    return out;
  }
  const double full = std::ldexp(1.0, bits - 1);
  const int32_t sample = int32_t(std::fmax(-full, std::fmin(full - 1, std::trunc(double(v) * full))));
  for (int shift = bits - 8; shift >= 0; shift -= 8) out.push_back(char(uint8_t(uint32_t(sample) >> shift)));
  return out;
}
