// Sample-format codes and classes.
#include "audiofiles/sample_formats.h"

#include "audiofiles/decoded_stream.h"

bool IsLittleEndianSampleFormat(OSType code) {
  return code == kSample23lf || code == kSampleSowt || code == kSample23ni || code == kSample42ni ||
         code == kSampleFlac;
}

bool IsFloatSampleFormat(OSType code) {
  return code == kSampleFl32 || code == kSample23lf || code == kSampleFl64;
}

bool IsFloatFormatClass(int16_t formatClass) {
  return formatClass == kClassBigEndianFloat || formatClass == kClassLittleEndianFloat;
}

// The order of the tests decides the class, since a code can match several rules; any code no rule
// names ends as 0.
int16_t GetSampleFormatClass(OSType code, int16_t bits) {
  // Tested before anything else, because at 8 bits the one-byte rule below would otherwise take
  // these codes for plain integers.
  if (code == FourCC("ACE2") || code == FourCC("ACE8") || code == FourCC("MAC3") || code == FourCC("MAC6")) {
    return kClassUnreadable;
  }
  if (bits > 16) {
    // Wide samples are told apart by their code alone: the 8- and 16-bit
    // rules below would misread a 24-bit 'NONE' or a float.
    if (code == kSampleIn24 || code == kSampleIn32 || code == kSampleNone) return kClassBigEndianInt;
    if (code == kSample42ni || code == kSample23ni || code == kSampleSowt) return kClassLittleEndianInt;
    if (code == kSampleFl32) return kClassBigEndianFloat;
    if (code == kSample23lf) return kClassLittleEndianFloat;
    return kClassUnreadable;
  }
  if (code == 0 || code == kSampleRaw) return kClassUnsigned;
  // One byte has no byte order, so 8-bit 'sowt' gets class 2 here rather than 4 below; 'lpcm' is
  // let through and ends as 0.
  if (bits == 8 && code != kSampleLpcm) return kClassBigEndianInt;
  if (code == kSampleTwos || code == kSampleIn24 || code == kSampleNone) return kClassBigEndianInt;
  if (code == kSampleFl32) return kClassBigEndianFloat;
  if (code == kSample23lf) return kClassLittleEndianFloat;
  if (code == kSampleSowt || code == kSample23ni || code == kSample42ni) return kClassLittleEndianInt;
  return kClassUnreadable;
}

int16_t GetStreamSampleFormatClass(OSType code, int16_t bits, const DecodedStream* stream) {
  // Used in place of `bits`, so 'in32', which only the wide branch knows, gives 0 for a stream.
  constexpr int16_t kStreamBits = 16;
  if (stream == nullptr) return GetSampleFormatClass(code, bits);
  if (stream->decoder != nullptr) return kClassUnreadable;
  return GetSampleFormatClass(code, kStreamBits);
}

uint32_t FixedPointRate(double rate) {
  constexpr double kFixedOne = 65536.0;
  if (!(rate > 0)) return 0;  // NaN as well
  // The cast runs only when the product fits 32 bits, since converting a larger double is
  // undefined: 44100 gives 2890137600, while 96000 gives UINT32_MAX.
  return rate >= double(UINT32_MAX) / kFixedOne ? UINT32_MAX : uint32_t(rate * kFixedOne);
}
