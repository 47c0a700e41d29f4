// The sample layer's pure parts: format classes by code and size, the
// single-sample readers in both byte orders and the edit writer, checked
// against byte patterns the tests build by the stored formats' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audiofiles/sample_access.h"
#include "audiofiles/sample_formats.h"

namespace {

// The code is read by index, four characters at a time, so each literal needs at least four; this
// is why 'raw ' keeps its trailing space.
struct ClassCase {
  const char* code;
  int16_t bits;
  int16_t formatClass;
};

// Code and size are tested as pairs because neither settles the class alone: 'raw ' is unsigned at
// 8 and 16 bits but unreadable at 24, and 'twos' is readable at 16 but not at 24.
TEST(SampleFormatClasses, EachCodeAndSizeGetsItsClass) {
  const ClassCase cases[] = {
      // 8 bits: any code but 'lpcm' (and the unsigned ones) is signed big-endian.
      {"twos", 8, kClassBigEndianInt}, {"abcd", 8, kClassBigEndianInt}, {"lpcm", 8, kClassUnreadable},
      {"raw ", 8, kClassUnsigned}, {"raw ", 16, kClassUnsigned},
      // 16 bits by code.
      {"twos", 16, kClassBigEndianInt}, {"sowt", 16, kClassLittleEndianInt}, {"NONE", 16, kClassBigEndianInt},
      {"in24", 16, kClassBigEndianInt}, {"fl32", 16, kClassBigEndianFloat}, {"23lf", 16, kClassLittleEndianFloat},
      {"42ni", 16, kClassLittleEndianInt}, {"lpcm", 16, kClassUnreadable},
      // Over 16 bits the code alone decides, so 24-bit, 32-bit and float
      // tracks are readable.
      {"in24", 24, kClassBigEndianInt}, {"NONE", 24, kClassBigEndianInt}, {"in32", 32, kClassBigEndianInt},
      {"42ni", 24, kClassLittleEndianInt}, {"23ni", 32, kClassLittleEndianInt}, {"sowt", 24, kClassLittleEndianInt},
      {"fl32", 32, kClassBigEndianFloat}, {"23lf", 32, kClassLittleEndianFloat}, {"twos", 24, kClassUnreadable},
      {"raw ", 24, kClassUnreadable}, {"FLAC", 24, kClassUnreadable}, {"lpcm", 32, kClassUnreadable},
      // Compressed codes are never readable.
      {"ACE2", 8, kClassUnreadable}, {"ACE8", 16, kClassUnreadable}, {"MAC3", 16, kClassUnreadable},
      {"MAC6", 24, kClassUnreadable},
  };
  for (const ClassCase& c : cases) {
    const OSType code = FourCC(uint8_t(c.code[0]), uint8_t(c.code[1]), uint8_t(c.code[2]), uint8_t(c.code[3]));
    EXPECT_EQ(GetSampleFormatClass(code, c.bits), c.formatClass) << c.code << " at " << c.bits << " bits";
  }
  // A code of zero goes the way of 'raw ' in the table: unsigned at 16 bits, unreadable at 24.
  EXPECT_EQ(GetSampleFormatClass(0, 16), kClassUnsigned);
  EXPECT_EQ(GetSampleFormatClass(0, 24), kClassUnreadable);
}

TEST(SampleFormatClasses, LittleEndianCodesAreTheByteReversedOnesAndFlac) {
  // Byte order is a separate answer from readability: 'FLAC' counts as little-endian here, though
  // the class table has it unreadable at 24 bits.
  for (const char* code : {"23lf", "sowt", "23ni", "42ni", "FLAC"}) {
    EXPECT_TRUE(IsLittleEndianSampleFormat(FourCC(uint8_t(code[0]), uint8_t(code[1]), uint8_t(code[2]),
                                                  uint8_t(code[3]))))
        << code;
  }
  for (const char* code : {"twos", "in24", "in32", "fl32", "NONE", "raw ", "lpcm"}) {
    EXPECT_FALSE(IsLittleEndianSampleFormat(FourCC(uint8_t(code[0]), uint8_t(code[1]), uint8_t(code[2]),
                                                   uint8_t(code[3]))))
        << code;
  }
}

TEST(SampleFullScale, PowersOfTwoAreExact) {
  // Compared for exact equality, since a float holds these powers of two without rounding; a
  // result that is merely close fails.
  EXPECT_EQ(PowerOfTwo(2), 4.0f);
  EXPECT_EQ(PowerOfTwo(8), 256.0f);
  EXPECT_EQ(PowerOfTwo(16), 65536.0f);
  EXPECT_EQ(PowerOfTwo(24), 16777216.0f);
  EXPECT_EQ(PowerOfTwo(0), 1.0f);
}

// The bytes of `value` as a sample of `bytes` bytes in the order asked.
void PutSample(uint8_t* at, int64_t value, int bytes, bool littleEndian) {
  // Byte i counts from the least significant end, so it lands at i in little-endian order and at
  // bytes - 1 - i in big-endian. The shift works on the unsigned two's complement pattern, so
  // negative values need no special case: -2 in two bytes is FE FF little-endian and FF FE
  // big-endian.
  for (int i = 0; i < bytes; ++i) at[littleEndian ? i : bytes - 1 - i] = uint8_t(uint64_t(value) >> (8 * i));
}

TEST(SampleReaders, ThreeBytesSignExtendTheirMostSignificantByte) {
  const uint8_t bytes[3] = {0x80, 0x00, 0x01};
  // Read big-endian the word is 0x800001 with its top bit set, so the value is 0x800001 -
  // 0x1000000 = -8388607.
  EXPECT_EQ(ReadSampleBigEndian(bytes, 3, 1, 0, 0), -8388607);
  // Read little-endian the top byte is 0x01, so the same bytes give the positive 0x010080 = 65536
  // + 128 = 65664.
  EXPECT_EQ(ReadSampleLittleEndian(bytes, 3, 1, 0, 0), 65664);
}

TEST(SampleReaders, EverySizeAndOrderReadsTheSampleOfItsFrameAndChannel) {
  // Stereo, three frames; every sample a distinct value near the size's
  // extremes, placed by (frame x channels + channel) x bytes.
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (bool littleEndian : {false, true}) {
      // The largest signed value of the size: 127, 32767, 8388607 or 2147483647. The 64-bit type
      // leaves room for the shift and for -top - 1 at four bytes.
      const int64_t top = (int64_t(1) << (8 * bytes - 1)) - 1;
      // The six values stay distinct even at one byte (127, -128, -1, 1, 120, -42), so reading the
      // wrong frame or channel cannot pass by chance.
      const int64_t values[6] = {top, -top - 1, -1, 1, top - 7, -(top / 3)};
      std::vector<uint8_t> data(size_t(6 * bytes));
      for (int i = 0; i < 6; ++i) PutSample(&data[size_t(i * bytes)], values[i], bytes, littleEndian);
      for (int frame = 0; frame < 3; ++frame) {
        for (int channel = 0; channel < 2; ++channel) {
          // With two-byte samples, frame 1 channel 1 is value 3 and starts at byte 6.
          const int64_t expected = values[frame * 2 + channel];
          const int32_t got = littleEndian ? ReadSampleLittleEndian(data.data(), int16_t(bytes), 2, int16_t(channel), frame)
                                           : ReadSampleBigEndian(data.data(), int16_t(bytes), 2, int16_t(channel), frame);
          EXPECT_EQ(got, expected) << bytes << " bytes " << (littleEndian ? "LE" : "BE") << " frame " << frame
                                   << " channel " << channel;
        }
      }
    }
  }
}

TEST(SampleReaders, UnsignedSamplesReadTheByteOrTheBigEndianWord) {
  const uint8_t bytes[4] = {0xFF, 0x01, 0x80, 0x01};
  // This reader takes its size in bits, where the signed readers take bytes. Frame 1, channel 1 of
  // a stereo 8-bit track is the byte at index 3.
  EXPECT_EQ(ReadUnsignedSample(bytes, 8, 2, 1, 1), 0x01u);
  // 0xFF must come back as 255, not as the -1 a sign extension would give.
  EXPECT_EQ(ReadUnsignedSample(bytes, 8, 1, 0, 0), 255u);
  EXPECT_EQ(ReadUnsignedSample(bytes, 16, 2, 0, 0), 0xFF01u);
  // Channel 1 of the first 16-bit frame is bytes 2 and 3, 0x8001, which stays positive as 32769.
  EXPECT_EQ(ReadUnsignedSample(bytes, 16, 2, 1, 0), 32769u);
}

struct WriteCase {
  float value;
  // Decides whether the value is stored as a float or cut to an integer. The class alone does not:
  // the little-endian float class with this false stores 1000.9 as the integer 1000.
  bool floatData;
  int16_t formatClass;
  int16_t bits;
  // Its length also sets the sample width the test uses, so the 20-bit row lists three bytes.
  std::vector<uint8_t> bytes;  // the sample as stored
};

uint32_t FloatWord(float value) {
  uint32_t word;
  // Copies the bit pattern unchanged, where a cast would convert the number: 0.5 gives 0x3F000000.
  std::memcpy(&word, &value, 4);
  return word;
}

TEST(SampleWriter, StoresEachSizeInItsClassByteOrder) {
  const uint32_t half = FloatWord(0.5f);
  const uint32_t negative = FloatWord(-0.25f);
  // Both lambdas take bytes out by shifting, so the expected order does not depend on the machine
  // running the test.
  auto bigEndian = [](uint32_t w) {
    return std::vector<uint8_t>{uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
  };
  auto littleEndian = [](uint32_t w) {
    return std::vector<uint8_t>{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
  };
  const WriteCase cases[] = {
      // Truncation toward zero: -1.7 is -1.
      {-1.7f, false, kClassBigEndianInt, 16, {0xFF, 0xFF}},
      {-1.7f, false, kClassLittleEndianInt, 16, {0xFF, 0xFF}},
      {-1.7f, false, kClassBigEndianInt, 8, {0xFF}},
      {1000.9f, false, kClassBigEndianInt, 16, {0x03, 0xE8}},
      {1000.9f, false, kClassLittleEndianInt, 16, {0xE8, 0x03}},
      {1000.9f, false, kClassLittleEndianFloat, 16, {0xE8, 0x03}},
      {127.0f, false, kClassUnsigned, 8, {0x7F}},
      // 24-bit integers.
      {-8388607.0f, false, kClassBigEndianInt, 24, {0x80, 0x00, 0x01}},
      {-8388607.0f, false, kClassLittleEndianInt, 24, {0x01, 0x00, 0x80}},
      {65664.0f, false, kClassLittleEndianInt, 24, {0x80, 0x00, 0x01}},
      {-2.5f, false, kClassBigEndianInt, 20, {0xFF, 0xFF, 0xFE}},
      // 32-bit integers; values beyond the range saturate.
      {16777216.0f, false, kClassBigEndianInt, 32, {0x01, 0x00, 0x00, 0x00}},
      {16777216.0f, false, kClassLittleEndianInt, 32, {0x00, 0x00, 0x00, 0x01}},
      {1e10f, false, kClassBigEndianInt, 32, {0x7F, 0xFF, 0xFF, 0xFF}},
      {-1e10f, false, kClassLittleEndianInt, 32, {0x00, 0x00, 0x00, 0x80}},
      // Floats: swapped to big-endian only for class 3.
      {0.5f, true, kClassBigEndianFloat, 32, bigEndian(half)},
      {0.5f, true, kClassLittleEndianFloat, 32, littleEndian(half)},
      {-0.25f, true, kClassBigEndianFloat, 32, bigEndian(negative)},
      {-0.25f, true, kClassLittleEndianFloat, 32, littleEndian(negative)},
  };
  for (const WriteCase& c : cases) {
    // Stereo, sample (frame 2, channel 1): the neighbours must stay as they were.
    const size_t width = c.bytes.size();
    // The sixth and last sample of the buffer; at 16 bits it starts at byte 10 of 12.
    const size_t at = (2 * 2 + 1) * width;
    // The filler byte occurs in none of the expected samples, so comparing whole buffers shows
    // both a stray write and a byte left unwritten.
    std::vector<uint8_t> buffer(6 * width, 0xA5);
    WriteEditSample(c.value, c.floatData, c.formatClass, buffer.data(), c.bits, 2, 1, 2);
    std::vector<uint8_t> expected(6 * width, 0xA5);
    std::memcpy(&expected[at], c.bytes.data(), width);
    EXPECT_EQ(buffer, expected) << c.value << " class " << c.formatClass << " bits " << c.bits;
  }
}

// A round trip alone would miss a writer and reader sharing the same wrong order; the fixed byte
// patterns in the tests above pin that down.
TEST(SampleWriter, WrittenSamplesReadBackThroughTheReaders) {
  for (int16_t bits : {16, 24, 32}) {
    // Rounds up to whole bytes: 16, 24 and 32 bits give 2, 3 and 4.
    const int16_t bytes = int16_t((bits + 7) / 8);
    for (int16_t formatClass : {kClassBigEndianInt, kClassLittleEndianInt}) {
      std::vector<uint8_t> buffer(size_t(bytes) * 4);
      // Whole numbers that fit 16 bits and are exact as floats, so truncation changes nothing and
      // one set serves each size. The negative ones also check sign extension.
      const float values[4] = {-12345.0f, 4321.0f, -1.0f, 0.0f};
      for (int32_t i = 0; i < 4; ++i) WriteEditSample(values[i], false, formatClass, buffer.data(), bits, 1, 0, i);
      for (int32_t i = 0; i < 4; ++i) {
        // The reader has to match the class written, since the readers take a byte width and no
        // class.
        const int32_t got = formatClass == kClassLittleEndianInt ? ReadSampleLittleEndian(buffer.data(), bytes, 1, 0, i)
                                                                 : ReadSampleBigEndian(buffer.data(), bytes, 1, 0, i);
        EXPECT_EQ(got, int32_t(values[i])) << bits << " bits class " << formatClass;
      }
    }
  }
}

}  // namespace
