// Single samples in every stored layout: the readers and the writer that the
// audio edits, the overviews, the waveform drawing and the zero-crossing
// search share, and the full scale of a sample size. Samples are interleaved
// frames of one or two channels; a sample of b bits takes (b + 7) / 8 bytes.
// No bounds checks: the caller keeps frame and channel inside its buffer.
// Safe on any thread: nothing here allocates or keeps state.
#pragma once
#include <cstdint>

// 2 to the power n (PowerOfTwo(2) is exactly 4.0): the full scale of n-bit
// samples.
float PowerOfTwo(int16_t n);

// Bits 8 or less: the byte (0..255); otherwise the 16-bit big-endian word as
// an unsigned value (0..65535).
uint32_t ReadUnsignedSample(const uint8_t* buffer, int16_t bits, int16_t channels, int16_t channel, int32_t frame);

namespace sample_access_detail {
inline int64_t SampleByteOffset(int16_t bytesPerSample, int16_t channels, int16_t channel, int32_t frame) {
  return (int64_t(frame) * channels + channel) * bytesPerSample;
}
// A signed sample of 1, 2 or 3 bytes (any other size reads 4), its most
// significant byte sign-extended.
inline int32_t LoadSignedSample(const uint8_t* at, int16_t bytesPerSample, bool littleEndian) {
  const int bytes = bytesPerSample >= 1 && bytesPerSample <= 3 ? bytesPerSample : 4;
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[littleEndian ? bytes - 1 - i : i];
  const int unused = 32 - 8 * bytes;
  return int32_t(value << unused) >> unused;
}
}  // namespace sample_access_detail

// A signed sample of 1 to 4 bytes; 3-byte samples sign-extend their most
// significant byte (the first big-endian, the last little-endian). Inline:
// the overview and the edits read every sample of a file through them.
inline int32_t ReadSampleBigEndian(const uint8_t* data, int16_t bytesPerSample, int16_t channels, int16_t channel,
                                   int32_t frame) {
  using namespace sample_access_detail;
  return LoadSignedSample(data + SampleByteOffset(bytesPerSample, channels, channel, frame), bytesPerSample, false);
}
inline int32_t ReadSampleLittleEndian(const uint8_t* data, int16_t bytesPerSample, int16_t channels, int16_t channel,
                                      int32_t frame) {
  using namespace sample_access_detail;
  return LoadSignedSample(data + SampleByteOffset(bytesPerSample, channels, channel, frame), bytesPerSample, true);
}

// An IEEE float sample as a double: 8-byte samples are doubles, any other
// size a 4-byte float; big-endian for format class 3, little-endian else.
double ReadFloatSample(const uint8_t* data, int16_t bytesPerSample, int16_t channels, int16_t channel, int32_t frame,
                       bool bigEndian);
// Stores an edited value: integers truncated toward zero (values beyond the
// 32-bit range saturate first) and cut to the sample's bytes, little-endian
// for format classes 4 and 5, big-endian otherwise; float data over 16 bits
// as the float nearest the value, its 4 bytes big-endian only for class 3.
// The value is a double so that 32-bit integers keep their low bits: a
// float holds only 24 of them.
void WriteEditSample(double value, bool floatData, int16_t formatClass, uint8_t* buffer, int16_t bits,
                     int16_t channels, int16_t channel, int32_t frame);
