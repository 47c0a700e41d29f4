/*
 * Turns the stored bytes of one sample into a double and back, as a PlainLayout directs.
 * PlainLayoutOf derives that layout from a sound description and its format class, ReadPlainSample
 * and WritePlainSample take byte order, width and sign from it, and RescalePlainSample moves a
 * value from one layout's scale to another's. A conversion therefore runs read, rescale, write;
 * integers are rounded and clamped only in the write.
 */
#include "audiofiles/plain_samples.h"

#include <cmath>
#include <cstring>

#include "audiofiles/sample_formats.h"

namespace {

constexpr int32_t kUnsignedZeroLevel = 0x80;

double FullScale(int16_t bits) { return std::ldexp(1.0, bits - 1); }

}  // namespace

PlainLayout PlainLayoutOf(const SoundDescription& format, int16_t formatClass) {
  PlainLayout layout = {};
  layout.channels = format.channels;
  layout.bits = format.bits;
  layout.isFloat = formatClass == kClassBigEndianFloat || formatClass == kClassLittleEndianFloat;
  layout.littleEndian = formatClass == kClassLittleEndianInt || formatClass == kClassLittleEndianFloat;
  layout.isUnsigned = formatClass == kClassUnsigned;
  return layout;
}

double ReadPlainSample(const uint8_t* at, const PlainLayout& layout) {
  const int32_t bytes = layout.BytesPerSample();
  uint64_t word = 0;
  for (int32_t b = 0; b < bytes; ++b) {
    const int32_t shift = kBitsPerByte * (layout.littleEndian ? b : bytes - 1 - b);
    word |= uint64_t(at[b]) << shift;
  }
  if (layout.isFloat) {
    if (bytes == sizeof(double)) {
      double value = 0;
      std::memcpy(&value, &word, sizeof value);
      return value;
    }
    const uint32_t narrow = uint32_t(word);
    float value = 0;
    std::memcpy(&value, &narrow, sizeof value);
    return value;
  }
  if (layout.isUnsigned) return double(int32_t(word) - kUnsignedZeroLevel);
  // Sign-extend from the stored width, then drop the padding bits below a
  // size that is no whole number of bytes.
  const int32_t storedBits = bytes * kBitsPerByte;
  // For 12 bits kept in two bytes, the word 0x8010 becomes -32752 here, and the shift by 4 below
  // gives -2047.
  const int64_t value = int64_t(word << (64 - storedBits)) >> (64 - storedBits);
  return double(value >> (storedBits - layout.bits));
}

void WritePlainSample(uint8_t* at, double value, const PlainLayout& layout) {
  const int32_t bytes = layout.BytesPerSample();
  uint64_t word = 0;
  if (layout.isFloat) {
    if (bytes == sizeof(double)) {
      std::memcpy(&word, &value, sizeof value);
    } else {
      const float narrow = float(value);
      uint32_t bits32 = 0;
      std::memcpy(&bits32, &narrow, sizeof bits32);
      word = bits32;
    }
  } else {
    const double top = FullScale(layout.bits);
    double whole = std::floor(value);
    if (!(whole >= -top)) whole = -top;  // also NaN
    if (whole > top - 1) whole = top - 1;
    // Multiplied rather than shifted, as the value may be negative. Padding goes below the sample:
    // a 12-bit -2047 is stored as -2047 * 16 = -32752.
    int64_t stored = int64_t(whole) * (int64_t(1) << (bytes * kBitsPerByte - layout.bits));
    if (layout.isUnsigned) stored += kUnsignedZeroLevel;
    word = uint64_t(stored);
  }
  for (int32_t b = 0; b < bytes; ++b) {
    const int32_t shift = kBitsPerByte * (layout.littleEndian ? b : bytes - 1 - b);
    at[b] = uint8_t(word >> shift);
  }
}

double RescalePlainSample(double value, const PlainLayout& from, const PlainLayout& to) {
  if (from.isFloat && to.isFloat) return value;
  if (from.isFloat) return value * FullScale(to.bits);
  if (to.isFloat) return value / FullScale(from.bits);
  // From 16 to 8 bits, 1000 becomes 1000 / 256 = 3.90625, which WritePlainSample floors to 3.
  return std::ldexp(value, to.bits - from.bits);
}
