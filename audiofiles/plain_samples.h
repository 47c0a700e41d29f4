// Plain (uncompressed) samples as numbers, whatever their stored layout:
// integers of 8 to 32 bits in either byte order, unsigned 8-bit, and IEEE
// floats of 32 or 64 bits. The conversions between files and the encoders
// of compressed formats read and write through these, so that every stored
// layout is read one way. Safe on any thread.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/types.h"

constexpr int32_t kBitsPerByte = 8;

// How a file stores its samples.
struct PlainLayout {
  int16_t channels;
  int16_t bits;
  bool isFloat;
  bool littleEndian;
  bool isUnsigned;  // 8-bit 'raw ': 128 is silence

  int32_t BytesPerSample() const { return (bits + 7) / 8; }
  int32_t BytesPerFrame() const { return channels * BytesPerSample(); }
};

// The layout of samples described by `format` with its format class
// (a class of 0 has no plain layout: the caller must not use the result).
PlainLayout PlainLayoutOf(const SoundDescription& format, int16_t formatClass);

// The sample at `at` in its own scale: integers as their value (-2^(bits-1)
// to 2^(bits-1) - 1, unsigned bytes moved to that range), floats as they
// are.
double ReadPlainSample(const uint8_t* at, const PlainLayout& layout);
// Stores `value`, given in its own scale as ReadPlainSample answers it;
// integers are rounded down and kept within their range.
void WritePlainSample(uint8_t* at, double value, const PlainLayout& layout);
// A value of `from`'s scale in `to`'s scale: integers of different sizes by
// a power of two (so that a narrower integer rounds down), integers and
// floats by full scale (2^(bits-1) is 1.0).
double RescalePlainSample(double value, const PlainLayout& from, const PlainLayout& to);
