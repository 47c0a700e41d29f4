// Sample-format codes and format classes: how a sample is stored in an
// audio file. Codes are four-character codes compared as big-endian
// integers; every big-endian code has a byte-reversed twin that marks the
// same samples in little-endian order. Safe on any thread.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr OSType kSampleTwos = FourCC("twos");  // signed 8/16-bit, big-endian
constexpr OSType kSampleSowt = FourCC("sowt");  // signed 16-bit, little-endian
constexpr OSType kSampleIn24 = FourCC("in24");  // signed 24-bit, big-endian
constexpr OSType kSample42ni = FourCC("42ni");  // signed 24-bit, little-endian
constexpr OSType kSample24in = FourCC("24in");  // big-endian 24-bit data to be byte-swapped
constexpr OSType kSampleIn32 = FourCC("in32");  // signed 32-bit, big-endian
constexpr OSType kSample23ni = FourCC("23ni");  // signed 32-bit, little-endian
constexpr OSType kSampleFl32 = FourCC("fl32");  // IEEE float (32 or 64 bits), big-endian
constexpr OSType kSampleFL32 = FourCC("FL32");  // the upper-case spelling some AIFC files use
constexpr OSType kSample23lf = FourCC("23lf");  // IEEE float, little-endian
constexpr OSType kSampleFl64 = FourCC("fl64");
constexpr OSType kSampleRaw = FourCC("raw ");   // unsigned 8-bit, 128 = silence
constexpr OSType kSampleNone = FourCC("NONE");  // plain big-endian integers (AIFF)
constexpr OSType kSampleLpcm = FourCC("lpcm");
constexpr OSType kSampleFlac = FourCC("FLAC");  // samples a FLAC decoder delivered (little-endian)

// The sample rates of audio files the program reads: below or above these
// no device, render or rate converter of the program plays a file.
constexpr double kLowestFileRate = 1000.0;
constexpr double kHighestFileRate = 1000000.0;

// The 16.16 fixed-point copy of a rate that sample descriptions keep. It
// holds rates below 65536 Hz; a higher one keeps the largest value (the
// float rate beside it is the one that counts), and a rate that is no
// positive number gives 0.
uint32_t FixedPointRate(double rate);

// Format classes: how the sample layer reads a sample.
enum SampleFormatClass : int16_t {
  kClassUnreadable = 0,       // compressed or unknown
  kClassUnsigned = 1,         // unsigned integer, zero level at half scale
  kClassBigEndianInt = 2,
  kClassBigEndianFloat = 3,
  kClassLittleEndianInt = 4,
  kClassLittleEndianFloat = 5,
};

// True for the float classes 3 and 5.
bool IsFloatFormatClass(int16_t formatClass);
// True for the codes of little-endian data: '23lf', 'sowt', '23ni', '42ni'
// and 'FLAC'.
bool IsLittleEndianSampleFormat(OSType code);

// True for the IEEE float codes: 'fl32', '23lf' and 'fl64'.
bool IsFloatSampleFormat(OSType code);

// The class of samples of `bits` bits stored under `code`. Sizes above 16
// bits are classed by their code ('in24', 'in32', 'NONE' big-endian
// integers; '42ni', '23ni', 'sowt' little-endian; 'fl32' and '23lf' float),
// so 24-bit, 32-bit and float files are readable; compressed and unknown
// codes are 0.
int16_t GetSampleFormatClass(OSType code, int16_t bits);
// The class a stream's samples are read by: without a stream that of the
// code and size; 0 for a stream whose decoder delivers them (nothing of it
// is read as stored); for a stream without one, that of the code at 16
// bits.
struct DecodedStream;
int16_t GetStreamSampleFormatClass(OSType code, int16_t bits, const DecodedStream* stream);
