// Reading and writing single samples. Every layout places sample (frame,
// channel) at (frame x channels + channel) x bytes per sample, which is the
// byte, 16-bit and wider rule of the stored formats in one formula.
#include "audiofiles/sample_access.h"

#include <cmath>
#include <cstring>

#include "audiofiles/sample_formats.h"

namespace {

using sample_access_detail::SampleByteOffset;

// Truncation toward zero without the undefined conversion of a value the
// integer cannot hold: such values saturate, NaN becomes 0.
int64_t TruncateSample(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int64_t(value);
}

void StoreBytes(uint8_t* at, uint32_t value, int16_t count, bool littleEndian) {
  for (int16_t i = 0; i < count; ++i) {
    const int shift = 8 * (littleEndian ? i : count - 1 - i);
    at[i] = uint8_t(value >> shift);
  }
}

}  // namespace

float PowerOfTwo(int16_t n) { return std::ldexp(1.0f, n); }

uint32_t ReadUnsignedSample(const uint8_t* buffer, int16_t bits, int16_t channels, int16_t channel, int32_t frame) {
  if (bits <= 8) return buffer[SampleByteOffset(1, channels, channel, frame)];
  const uint8_t* at = buffer + SampleByteOffset(2, channels, channel, frame);
  return uint32_t(at[0]) << 8 | at[1];
}

double ReadFloatSample(const uint8_t* data, int16_t bytesPerSample, int16_t channels, int16_t channel, int32_t frame,
                       bool bigEndian) {
  const uint8_t* at = data + SampleByteOffset(bytesPerSample, channels, channel, frame);
  const int16_t width = bytesPerSample == 8 ? 8 : 4;
  uint8_t ordered[8];
  for (int16_t k = 0; k < width; ++k) ordered[k] = bigEndian ? at[width - 1 - k] : at[k];
  if (width == 8) {
    double value;
    std::memcpy(&value, ordered, 8);
    return value;
  }
  float value;
  std::memcpy(&value, ordered, 4);
  return value;
}

void WriteEditSample(double value, bool floatData, int16_t formatClass, uint8_t* buffer, int16_t bits,
                     int16_t channels, int16_t channel, int32_t frame) {
  const bool littleEndian = formatClass == kClassLittleEndianInt || formatClass == kClassLittleEndianFloat;
  if (bits <= 8) {
    buffer[SampleByteOffset(1, channels, channel, frame)] = uint8_t(TruncateSample(value));
    return;
  }
  if (bits <= 16) {
    uint8_t* at = buffer + SampleByteOffset(2, channels, channel, frame);
    StoreBytes(at, uint32_t(TruncateSample(value)), 2, littleEndian);
    return;
  }
  const int16_t bytes = int16_t((bits + 7) / 8);
  uint8_t* at = buffer + SampleByteOffset(bytes, channels, channel, frame);
  if (floatData) {
    const auto single = float(value);
    uint32_t word = 0;
    std::memcpy(&word, &single, 4);
    StoreBytes(at, word, 4, formatClass != kClassBigEndianFloat);
    return;
  }
  StoreBytes(at, uint32_t(TruncateSample(value)), bytes > 4 ? 4 : bytes, littleEndian);
}
