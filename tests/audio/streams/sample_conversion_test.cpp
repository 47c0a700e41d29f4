// Sample-format conversion: byte-order toggles, one half buffer into the
// 16-bit and the float engine for every source code and size, and every
// rate converter against linear interpolation computed here (output j lies
// at input position j x step; between frames n - 1 and n, K = n - position,
// value = x[n] + (x[n - 1] - x[n]) x K, with x[-1] = 0), fed in halves of
// random sizes so that a frame lost or repeated across calls shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/streams/sample_conversion.h"
#include "audiofiles/sample_formats.h"

namespace {

// Takes ints so that values above 127, such as 0xFF, need no casts in the tables; each is narrowed
// to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

// Reads exactly four characters, so a shorter name must carry its padding, as "raw " does. The
// casts keep a character above 127 from sign-extending into its neighbours.
OSType Code(const char* text) {
  return FourCC(uint8_t(text[0]), uint8_t(text[1]), uint8_t(text[2]), uint8_t(text[3]));
}

// Fields other than these three stay zero from the value initialization.
StreamFormat Format(OSType code, int16_t bits, int16_t channels = 1) {
  StreamFormat f{};
  f.code = code;
  f.sampleSize = bits;
  f.channels = channels;
  return f;
}

TEST(ToggleSampleByteOrder, SwapsByCodeAndSize) {
  // Twelve divides evenly by 2, 3 and 4, so each sample size has only whole samples inside the
  // count, and the thirteenth byte shows a swap that runs too far.
  const std::vector<uint8_t> data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  struct Case {
    const char* code;
    int16_t bits;
    std::vector<uint8_t> expected;
  };
  // Size alone does not decide: at 24 bits "24in" is reversed while "in24" stays, and at 32 bits
  // "in32" is reversed while "23ni" stays. Both "twos" and "sowt" swap.
  const Case cases[] = {
      {"fl32", 32, Bytes({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13})},
      {"23lf", 32, Bytes({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13})},
      {"in32", 32, Bytes({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13})},
      {"24in", 24, Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 13})},
      {"in24", 24, data},
      {"23ni", 32, data},
      {"twos", 16, Bytes({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 13})},
      {"sowt", 16, Bytes({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 13})},
      {"NONE", 24, data},
  };
  for (const Case& c : cases) {
    // The last byte lies past the count: a partial word is left alone.
    std::vector<uint8_t> buffer = data;
    const StreamFormat format = Format(Code(c.code), c.bits);
    ToggleSampleByteOrder(&format, buffer.data(), 12);
    EXPECT_EQ(buffer, c.expected) << c.code;
    // Reversing the bytes of a sample is its own inverse, so a second pass with the same format
    // must restore the input exactly.
    ToggleSampleByteOrder(&format, buffer.data(), 12);
    EXPECT_EQ(buffer, data) << c.code << " toggled twice";
  }
}

TEST(SwapWords32, WholeWordsOnly) {
  std::vector<uint8_t> buffer = Bytes({1, 2, 3, 4, 5, 6, 7});
  // Seven bytes hold one whole word; the three left over must keep their order.
  SwapWords32(7, buffer.data());
  EXPECT_EQ(buffer, Bytes({4, 3, 2, 1, 5, 6, 7}));
}

// ---- one half buffer into the engine's format ----

StreamConversion Conversion(OSType sourceCode, int bits, int destinationBits, int channels = 1) {
  // Everything not set here stays zero, including the rate step, the float scale, the spill and
  // the frame limit. The rate tests fill in what they need afterwards.
  StreamConversion c{};
  c.sourceSampleSize = uint16_t(bits);
  c.source = Format(sourceCode, int16_t(bits), int16_t(channels));
  // The destination code follows from the size: over 16 bits gives 23lf, otherwise sowt. A test
  // that wants another code overwrites it after the call.
  c.destination = Format(destinationBits > 16 ? kSample23lf : kSampleSowt, int16_t(destinationBits), int16_t(channels));
  return c;
}

// Copies the bit pattern and takes b[0] as the least significant byte, which holds on a
// little-endian host. 1.0f is 0x3F800000, so its big-endian form is 3F 80 00 00.
std::vector<uint8_t> FloatBytes(float v, bool bigEndian) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  return bigEndian ? Bytes({b[3], b[2], b[1], b[0]}) : Bytes({b[0], b[1], b[2], b[3]});
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ConvertStreamBlock, EverySourceIntoTheSixteenBitEngine) {
  struct Case {
    const char* code;
    int bits;
    std::vector<uint8_t> source;
    std::vector<int16_t> expected;
  };
  // Integers keep their upper 16 bits by shifting, not by rounding toward zero: FF FE 01 is -511,
  // and -511 / 256 becomes -2, or 0xFFFE. Unsigned 8-bit samples lose their offset first: (255 -
  // 128) x 256 = 32512. Floats saturate, so 2.5 gives 32767 and -3.0 gives -32768.
  const Case cases[] = {
      {"fl32", 32,
       Join({FloatBytes(1.0f, true), FloatBytes(-1.0f, true), FloatBytes(0.99999f, true), FloatBytes(-0.5f, true),
             FloatBytes(2.5f, true)}),
       {32767, -32768, int16_t(0.99999f * 32768.0f), -16384, 32767}},
      {"23lf", 32, Join({FloatBytes(0.25f, false), FloatBytes(-3.0f, false)}), {8192, -32768}},
      {"raw ", 8, Bytes({128, 255, 0, 1}), {0, 32512, -32768, -127 * 256}},
      {"twos", 8, Bytes({0, 127, 0x80, 0xFF}), {0, 127 * 256, -128 * 256, -256}},
      {"in24", 24, Bytes({0x12, 0x34, 0x56, 0xFF, 0xFE, 0x01}), {0x1234, int16_t(0xFFFE)}},
      {"42ni", 24, Bytes({0x56, 0x34, 0x12, 0x01, 0xFE, 0xFF}), {0x1234, int16_t(0xFFFE)}},
      {"in32", 32, Bytes({0x80, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78}), {-32768, 0x1234}},
      {"23ni", 32, Bytes({0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xFF, 0xFF}), {0x1234, -1}},
      {"sowt", 16, Bytes({0x34, 0x12, 0xFF, 0xFF}), {0x1234, -1}},
  };
  for (const Case& c : cases) {
    const StreamConversion conversion = Conversion(Code(c.code), c.bits, 16);
    // One element more than the half, filled with a pattern that must survive the call.
    std::vector<int16_t> out(c.expected.size() + 1, 0x5555);
    // The byte count describes the output, two bytes for each sample, whatever the source size;
    // the frame count follows it as a separate argument.
    const auto bytes = int32_t(c.expected.size() * 2);
    ASSERT_EQ(ConvertStreamBlock(&conversion, c.source.data(), out.data(), 1, bytes, int32_t(c.expected.size()), 1),
              noErr)
        << c.code;
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.end() - 1), c.expected) << c.code;
    EXPECT_EQ(out.back(), 0x5555) << c.code << " wrote past the half";
  }
}

// Into the float engine, float sources keep their value in either byte
// order; integers keep their integer scale.
TEST(ConvertStreamBlock, FloatSourcesIntoTheFloatEngine) {
  struct Case {
    const char* code;
    int bits;
    std::vector<uint8_t> source;
    std::vector<float> expected;
  };
  // The integer row shows that no scaling to full scale takes place: 00 00 01 00 read big-endian
  // is 256 and comes out as 256.0. The float rows are compared for exact equality, down to 1e-7.
  const Case cases[] = {
      {"fl32", 32, Join({FloatBytes(0.25f, true), FloatBytes(-1.5f, true), FloatBytes(1e-7f, true)}),
       {0.25f, -1.5f, 1e-7f}},
      {"in32", 32, Bytes({0x00, 0x00, 0x01, 0x00}), {256.0f}},
  };
  for (const Case& c : cases) {
    const StreamConversion conversion = Conversion(Code(c.code), c.bits, 32);
    std::vector<float> out(c.expected.size() + 1, 7.0f);
    const auto count = int32_t(c.expected.size());
    ASSERT_EQ(ConvertStreamBlock(&conversion, c.source.data(), out.data(), 1, count * 4, count, 1), noErr) << c.code;
    EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), c.expected) << c.code;
    EXPECT_EQ(out.back(), 7.0f) << c.code << " wrote past the half";
  }
}

TEST(ConvertStreamBlock, RefusesWhatTheSixteenBitEngineCannotRead) {
  const std::vector<uint8_t> source(16, 0x11);
  // Only the source formats vary here, each into a 16-bit sowt destination. A refusal must come
  // before anything is written, which the check on the untouched output confirms.
  for (const auto& [code, bits] : {std::pair<const char*, int>{"twos", 16}, {"fl32", 64}, {"NONE", 12}}) {
    const StreamConversion conversion = Conversion(Code(code), bits, 16);
    std::vector<int16_t> out(4, 7);
    EXPECT_EQ(ConvertStreamBlock(&conversion, source.data(), out.data(), 1, 8, 4, 1), kErrUnimplemented) << code;
    EXPECT_EQ(out, std::vector<int16_t>(4, 7)) << code << ": the half stays as it was";
  }
  // Without data the half is silence whatever the source.
  const StreamConversion twos = Conversion(kSampleTwos, 16, 16);
  std::vector<int16_t> out(4, 7);
  // The fourth argument says whether there is data. With 0 the same twos format that was refused
  // above succeeds, and all eight bytes are cleared.
  EXPECT_EQ(ConvertStreamBlock(&twos, source.data(), out.data(), 0, 8, 4, 1), noErr);
  EXPECT_EQ(out, std::vector<int16_t>(4, 0));
}

TEST(ConvertStreamBlock, EverySourceWidensToFloatOnItsIntegerScale) {
  double d = -0.375;
  uint8_t db[8];
  // The big-endian row lists these bytes from db[7] down and the little-endian row from db[0] up,
  // so both spell -0.375 on a little-endian host.
  std::memcpy(db, &d, 8);
  struct Case {
    const char* code;
    int bits;
    std::vector<uint8_t> source;
    std::vector<float> expected;
  };
  // Samples are sign-extended from their own width and not normalized: 80 00 01 at 24 bits is
  // -8388607, and 12 34 at 16 bits is 4660.
  const Case cases[] = {
      {"raw ", 8, Bytes({128, 255, 0}), {0.0f, 127.0f, -128.0f}},
      {"twos", 8, Bytes({0x7F, 0x80}), {127.0f, -128.0f}},
      {"twos", 16, Bytes({0x12, 0x34, 0xFF, 0xFE}), {4660.0f, -2.0f}},
      {"sowt", 16, Bytes({0x34, 0x12, 0xFE, 0xFF}), {4660.0f, -2.0f}},
      {"in24", 24, Bytes({0x80, 0x00, 0x01, 0x00, 0x00, 0x05}), {-8388607.0f, 5.0f}},
      {"42ni", 24, Bytes({0x01, 0x00, 0x80, 0x05, 0x00, 0x00}), {-8388607.0f, 5.0f}},
      {"in32", 32, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x00, 0x00}), {-2.0f, 65536.0f}},
      {"23ni", 32, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}), {-2.0f, 65536.0f}},
      {"fl32", 64, Bytes({db[7], db[6], db[5], db[4], db[3], db[2], db[1], db[0]}), {-0.375f}},
      {"23lf", 64, Bytes({db[0], db[1], db[2], db[3], db[4], db[5], db[6], db[7]}), {-0.375f}},
  };
  for (const Case& c : cases) {
    const StreamConversion conversion = Conversion(Code(c.code), c.bits, 32);
    const auto frames = int32_t(c.expected.size());
    std::vector<float> out(c.expected.size(), 99.0f);
    ASSERT_EQ(ConvertStreamBlock(&conversion, c.source.data(), out.data(), 1, frames * 4, frames, 1), noErr);
    EXPECT_EQ(out, c.expected) << c.code << " " << c.bits;
    // In place: the floats overwrite their own source.
    std::vector<uint8_t> inPlace(std::max<size_t>(c.source.size(), out.size() * 4));
    // The shared buffer is sized for the larger side, since three 8-bit samples grow from 3 bytes
    // to 12 while one 64-bit sample shrinks from 8 bytes to 4.
    std::memcpy(inPlace.data(), c.source.data(), c.source.size());
    ConvertStreamBlock(&conversion, inPlace.data(), inPlace.data(), 1, frames * 4, frames, 1);
    std::vector<float> widened(c.expected.size());
    std::memcpy(widened.data(), inPlace.data(), widened.size() * 4);
    EXPECT_EQ(widened, c.expected) << c.code << " " << c.bits << " in place";
  }
}

// Long blocks of random bytes against each sample read by hand: the paths
// convert in wide groups with a tail, and in place a block at a time, so
// every count around a group or block edge, unaligned sources and the
// conversion in place are tried. The buffers are sized exactly, so a read
// or write past either end shows under AddressSanitizer.
uint64_t Word(const uint8_t* p, int size, bool littleEndian) {
  uint64_t v = 0;
  // Builds the value from its most significant byte down, so the index runs backwards for
  // little-endian: 34 12 gives 0x1234. The result is not sign-extended; callers cast it to the
  // sample's width.
  for (int i = 0; i < size; ++i) v = v << 8 | p[littleEndian ? size - 1 - i : i];
  return v;
}

// The plain, one-sample-at-a-time reading that the block paths are judged by. Integers come back
// on their own integer scale and floats as stored; a double holds each of them exactly.
double SampleByHand(OSType code, int bits, const uint8_t* p) {
  const bool le = IsLittleEndianSampleFormat(code);
  switch (bits) {
    case 8:
      // Only the raw code is unsigned with its zero at 128; any other code is read as signed, so
      // byte 0 is -128 for raw and 0 for twos.
      return code == kSampleRaw ? int(p[0]) - 128 : int8_t(p[0]);
    case 16:
      return int16_t(Word(p, 2, le));
    case 24:
      // Moving the 24 bits to the top puts their sign bit into bit 31, and the shift back then
      // extends it: 0x800001 becomes 0x80000100 and then -8388607.
      return int32_t(uint32_t(Word(p, 3, le)) << 8) >> 8;
    case 32: {
      const auto w = uint32_t(Word(p, 4, le));
      float f;
      std::memcpy(&f, &w, 4);
      return IsFloatSampleFormat(code) ? double(f) : double(int32_t(w));
    }
    default: {
      const uint64_t w = Word(p, 8, le);
      double d;
      std::memcpy(&d, &w, 8);
      return d;
    }
  }
}

// The 16-bit engine: integers keep their upper 16 bits, floats scale by
// 32768, saturate and truncate, NaN at the bottom.
int16_t SixteenBitByHand(OSType code, int bits, const uint8_t* p) {
  const double v = SampleByHand(code, bits, p);
  // An 8-bit sample becomes the upper byte: -128 gives -32768, and 127 gives 32512 rather than
  // full scale.
  if (bits == 8) return int16_t(v * 256);
  if (IsFloatSampleFormat(code)) {
    // The product is taken in single precision on purpose: the results are compared bit for bit,
    // and another precision could truncate to a neighbouring value.
    const float scaled = float(v) * 32768.0f;
    // NaN and out-of-range values must be settled before the cast below, because converting them
    // to int16_t is undefined in C++.
    if (std::isnan(scaled) || scaled <= -32768.0f) return -32768;
    return scaled >= 32767.0f ? 32767 : int16_t(scaled);
  }
  // The shift is 0, 8 or 16 for 16-, 24- and 32-bit sources and rounds downwards, so a 24-bit -511
  // gives -2.
  return int16_t(int32_t(v) >> (bits - 16));
}

// Every path of one half buffer: the source's code and size, the engine's.
struct Path {
  const char* code;
  int bits;
  int destinationBits;
};
// Twos at 16 bits into 16 is absent because the converter is expected to refuse it. Float at 32
// bits into the float engine has its own test above.
const Path kPaths[] = {
    {"sowt", 16, 16}, {"raw ", 8, 16},  {"twos", 8, 16},  {"in24", 24, 16}, {"42ni", 24, 16}, {"in32", 32, 16},
    {"23ni", 32, 16}, {"fl32", 32, 16}, {"23lf", 32, 16}, {"raw ", 8, 32},  {"twos", 8, 32},  {"twos", 16, 32},
    {"sowt", 16, 32}, {"in24", 24, 32}, {"42ni", 24, 32}, {"in32", 32, 32}, {"23ni", 32, 32}, {"fl32", 64, 32},
    {"23lf", 64, 32},
};

TEST(ConvertStreamBlock, LongBlocksMatchEverySampleReadByHand) {
  // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(27);
  for (const Path& path : kPaths) {
    const OSType code = Code(path.code);
    const int inSize = path.bits == 64 ? 8 : path.bits / 8;
    const StreamConversion conversion = Conversion(code, path.bits, path.destinationBits);
    const int outSize = path.destinationBits / 8;
    // Every output sample against the one read by hand, compared by its
    // bits, so that a NaN from a damaged float file compares too.
    auto expectSamples = [&](const uint8_t* source, const uint8_t* out, int count, const std::string& where) {
      for (int i = 0; i < count; ++i) {
        // Both start at zero because a 16-bit sample fills only two of the four bytes; the other
        // two must be equal for the comparison to mean anything.
        uint32_t expected = 0, got = 0;
        if (outSize == 2) {
          const int16_t value = SixteenBitByHand(code, path.bits, source + i * inSize);
          std::memcpy(&expected, &value, 2);
        } else {
          // A 32-bit integer is exact as a double, so it is rounded once, here, on its way to
          // float. Near 2^31 that rounding is up to 64 units, and the converter must land on the
          // same float.
          const auto value = float(SampleByHand(code, path.bits, source + i * inSize));
          std::memcpy(&expected, &value, 4);
        }
        std::memcpy(&got, out + i * outSize, size_t(outSize));
        // A fatal assertion inside a lambda leaves only the lambda, so after a mismatch the test
        // still goes on to the next count or offset.
        ASSERT_EQ(got, expected) << where << ", sample " << i;
      }
    };
    for (int count : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 1023, 1024, 1025, 2500, 4097}) {
      const std::string what = std::string(path.code) + " " + std::to_string(path.bits) + " into " +
                               std::to_string(path.destinationBits) + ", " + std::to_string(count) + " samples";
      for (int misalign : {0, 1, 3}) {
        // The store is exactly the samples plus the offset, so the last sample still ends at the
        // end of the allocation. Offsets 1 and 3 leave samples wider than a byte unaligned.
        std::vector<uint8_t> sourceStore(size_t(count * inSize + misalign));
        for (auto& b : sourceStore) b = uint8_t(random());
        const uint8_t* source = sourceStore.data() + misalign;
        std::vector<uint8_t> out(size_t(count * outSize));  // aligned as any allocation
        ASSERT_EQ(ConvertStreamBlock(&conversion, source, out.data(), 1, count * outSize, count, 1), noErr);
        expectSamples(source, out.data(), count, what + ", source offset " + std::to_string(misalign));
      }
      // In place, as a stream converts its halves: the larger of the two
      // sizes, the source at its start.
      std::vector<uint8_t> source(size_t(count * inSize));
      for (auto& b : source) b = uint8_t(random());
      std::vector<uint8_t> shared(size_t(count * std::max(inSize, outSize)));
      std::memcpy(shared.data(), source.data(), source.size());
      ASSERT_EQ(ConvertStreamBlock(&conversion, shared.data(), shared.data(), 1, count * outSize, count, 1), noErr);
      // Expected values come from the separate copy, since the conversion has overwritten the
      // source inside the shared buffer.
      expectSamples(source.data(), shared.data(), count, what + ", in place");
    }
  }
}

// A stream converts its half in place, a piece at a time in the direction
// that keeps unread samples whole; the result must be the two-buffer one bit
// for bit. Odd lengths, mono and stereo, and counts around the first
// pieces' edges, where the direction and the piece sizes change.
TEST(ConvertStreamBlock, InPlaceEqualsTwoBuffersOnEveryPath) {
  std::mt19937 random(2027);
  for (const Path& path : kPaths) {
    const int inSize = path.bits == 64 ? 8 : path.bits / 8;
    const int outSize = path.destinationBits / 8;
    for (int channels : {1, 2}) {
      const StreamConversion conversion = Conversion(Code(path.code), path.bits, path.destinationBits, channels);
      for (int frames : {1, 3, 31, 33, 63, 65, 97, 145, 1001, 4095, 4097}) {
        const int count = frames * channels;
        std::vector<uint8_t> source(size_t(count * inSize));
        for (auto& b : source) b = uint8_t(random());
        std::vector<uint8_t> apart(size_t(count * outSize));
        // The byte count covers both channels while the frame count does not: 3 stereo frames into
        // 16 bits are 6 samples and 12 bytes.
        ASSERT_EQ(ConvertStreamBlock(&conversion, source.data(), apart.data(), 1, count * outSize, frames, channels),
                  noErr);
        std::vector<uint8_t> shared(size_t(count * std::max(inSize, outSize)));
        std::memcpy(shared.data(), source.data(), source.size());
        ASSERT_EQ(ConvertStreamBlock(&conversion, shared.data(), shared.data(), 1, count * outSize, frames, channels),
                  noErr);
        // Where the samples shrink, old source bytes remain behind the output; they are cut off so
        // that only converted samples are compared.
        shared.resize(apart.size());
        ASSERT_EQ(shared, apart) << path.code << " " << path.bits << " into " << path.destinationBits << ", "
                                 << frames << " frames of " << channels;
      }
    }
  }
}

// ---- rate conversion ----

struct RateCase {
  const char* name;
  OSType sourceCode;
  int sourceBits;
  OSType destinationCode;
  int destinationBits;
  // Nonzero only in the two rows that take floats into 16 bits, where full scale 1.0 has to become
  // 32768.
  float floatScale;
  // A random source sample: its bytes, and its value as the member reads it.
  void (*make)(std::mt19937& rng, std::vector<uint8_t>& bytes, double& value);
  // An interpolated value as the member stores it.
  double (*store)(double value);
};

// Writes the low n bytes, most significant first. Negative samples arrive as two's complement in
// uint32_t, so -2 in two bytes is FF FE.
void PushBE(std::vector<uint8_t>& out, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
void PushLE(std::vector<uint8_t>& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Both bounds are included. The standard does not fix how this distribution maps generator output,
// so the same seed can give other samples with another standard library.
int32_t Random(std::mt19937& rng, int32_t lo, int32_t hi) {
  return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// Needs no clamp: a value interpolated between two 16-bit samples, with weights between 0 and 1,
// cannot leave their range.
double Trunc16(double v) { return std::trunc(v); }
// Saturates first and then truncates toward zero: 32767.6 gives 32767, 40000 also gives 32767, and
// -40000 gives -32768.
double Clamp16(double v) { return v >= 32768.0 ? 32767.0 : std::trunc(std::max(v, -32768.0)); }
double AsFloat(double v) { return double(float(v)); }
// The half is added whatever the sign and the sum is then truncated toward zero, so 100.5 gives
// 101 but -256 gives -255.
double Round8BitTo16(double v) { return Clamp16(v + 0.5); }
// No truncation follows here, so the added half stays in the result: a sample of 10 is expected as
// 10.5.
double Round8BitToFloat(double v) { return double(float(v + 0.5)); }

// Order and names both matter: the half-step test takes row 1 as 16-bit into float, and the
// short-input test searches the names for "16To16" and "8Bit" to choose the expected status.
const RateCase kRateCases[] = {
    {"16To16 big-endian", kSampleTwos, 16, kSampleSowt, 16, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, -32768, 32767);
       PushBE(b, uint32_t(v), 2);
       x = v;
     },
     Trunc16},
    {"16ToFloat", kSampleSowt, 16, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, -32768, 32767);
       PushLE(b, uint32_t(v), 2);
       x = v;
     },
     AsFloat},
    {"24To16", kSampleIn24, 24, kSampleSowt, 16, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, -8388608, 8388607);
       PushBE(b, uint32_t(v), 3);
       // The low byte is dropped before interpolation, rounding down: -511 enters as -2, not as
       // -1.996.
       x = std::floor(v / 256.0);
     },
     Trunc16},
    {"24ToFloat", kSample42ni, 24, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, -8388608, 8388607);
       PushLE(b, uint32_t(v), 3);
       x = v;
     },
     AsFloat},
    {"32To16 integer", kSampleIn32, 32, kSampleSowt, 16, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, INT32_MIN, INT32_MAX);
       PushBE(b, uint32_t(v), 4);
       // Unlike the 24-bit row, the fraction is kept and takes part in the interpolation; only the
       // result is truncated.
       x = v / 65536.0;
     },
     Clamp16},
    {"32To16 float", kSample23lf, 32, kSampleSowt, 16, 32768.0f,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       // Values reach 1.1 either way, so some interpolated results pass 32767 or -32768 and
       // exercise the clamp.
       const float v = float(Random(r, -1100000, 1100000)) / 1000000.0f;  // beyond full scale now and then
       uint32_t bits;
       std::memcpy(&bits, &v, 4);
       PushLE(b, bits, 4);
       x = double(v) * 32768.0;
     },
     Clamp16},
    {"32ToFloat float", kSampleFl32, 32, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const float v = float(Random(r, -1000000, 1000000)) / 1000000.0f;
       uint32_t bits;
       std::memcpy(&bits, &v, 4);
       PushBE(b, bits, 4);
       x = v;
     },
     AsFloat},
    {"32ToFloat integer", kSample23ni, 32, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       // Integers up to 2^24 in magnitude are exact in single precision, so reading the source
       // adds no error of its own.
       const int32_t v = Random(r, -(1 << 24), 1 << 24);
       PushLE(b, uint32_t(v), 4);
       x = v;
     },
     AsFloat},
    {"64To16", kSampleFl32, 64, kSampleSowt, 16, 32768.0f,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const double v = Random(r, -1000000, 1000000) / 1000000.0;
       uint64_t bits;
       std::memcpy(&bits, &v, 8);
       PushBE(b, bits, 8);
       // The scaled double is rounded to single precision before interpolation, not after it.
       x = float(v * 32768.0);
     },
     Clamp16},
    {"64ToFloat", kSample23lf, 64, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const double v = Random(r, -1000000, 1000000) / 1000000.0;
       uint64_t bits;
       std::memcpy(&bits, &v, 8);
       PushLE(b, bits, 8);
       x = float(v);
     },
     AsFloat},
    {"8Bit into 16", kSampleRaw, 8, kSampleSowt, 16, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, 0, 255);
       b.push_back(uint8_t(v));
       // The offset is removed and the sample raised to the 16-bit scale before interpolation: 255
       // gives 127 x 256 = 32512.
       x = (v - 128) * 256;
     },
     Round8BitTo16},
    {"8Bit into float", kSampleTwos, 8, kSample23lf, 32, 0,
     [](std::mt19937& r, std::vector<uint8_t>& b, double& x) {
       const int32_t v = Random(r, -128, 127);
       b.push_back(uint8_t(v));
       x = v;
     },
     Round8BitToFloat},
};

struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<double> values;  // per channel interleaved
};

Stream MakeStream(const RateCase& c, int channels, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  Stream s;
  s.values.resize(size_t(frames) * channels);
  // One call fills the value and appends its bytes, so both vectors run in the same order: frame
  // by frame, channel by channel.
  for (double& v : s.values) c.make(rng, s.bytes, v);
  return s;
}

// Output frame j of channel ch, by the interpolation rule, and how far
// single precision may carry the converter from it.
struct Expected {
  double value;
  double tolerance;
};
Expected Reference(const RateCase& c, const Stream& s, int channels, double step, int64_t j, int ch) {
  const double position = double(j) * step;
  // Rounding up picks the frame at or just after the position, so k lies from 0 up to but not
  // including 1. With step 0.5 and j = 3, the position is 1.5, n is 2 and k is 0.5, halfway
  // between frames 1 and 2.
  const auto n = int64_t(std::ceil(position));
  const double k = double(n) - position;
  const double current = s.values[size_t(n) * channels + ch];
  // n is 0 only for j = 0, where k is 0 as well, so the zero carries no weight; the test mainly
  // keeps the index from going below the first frame.
  const double last = n > 0 ? s.values[size_t(n - 1) * channels + ch] : 0.0;
  const double value = c.store(current + (last - current) * k);
  const bool integerOut = c.destinationBits <= 16;
  // Integer outputs may differ by one step, since a tiny rounding difference can cross a
  // truncation edge. Floats get 2^-20 of the neighbours' magnitudes: two samples near 32767 allow
  // about 0.06. The added 1e-6 keeps the bound above zero near silence.
  return {value, integerOut ? 1.0 : std::ldexp(std::fabs(current) + std::fabs(last), -20) + 1e-6};
}

int OutputSampleBytes(const RateCase& c) { return c.destinationBits > 16 ? 4 : 2; }

double ReadOutput(const RateCase& c, const uint8_t* p) {
  if (OutputSampleBytes(c) == 4) {
    float f;
    // Copied rather than read through a cast pointer, as the bytes come from a plain byte vector.
    std::memcpy(&f, p, 4);
    return f;
  }
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Feeds the whole stream through the converter in calls of random sizes and
// returns the output of the halves, in order.
std::vector<uint8_t> ConvertInHalves(const RateCase& c, const Stream& s, int channels, float step,
                                     int32_t spillCapacity, int64_t wantedFrames, uint32_t seed) {
  std::mt19937 rng(seed);
  const int inputFrameSize = (c.sourceBits == 64 ? 8 : c.sourceBits / 8) * channels;
  const int outputFrameSize = OutputSampleBytes(c) * channels;
  // One conversion object serves all the calls, because it carries the position and the waiting
  // outputs from one half to the next. Only halfBytes and halfFrames are set again in the loop.
  StreamConversion conv = Conversion(c.sourceCode, c.sourceBits, c.destinationBits, channels);
  conv.destination.code = c.destinationCode;
  conv.floatScale = c.floatScale;
  conv.rateStep = step;
  conv.outputFrameSize = int16_t(outputFrameSize);
  std::vector<uint8_t> spill(static_cast<size_t>(spillCapacity));
  conv.spill = spillCapacity > 0 ? spill.data() : nullptr;
  conv.spillCapacity = spillCapacity;
  std::vector<uint8_t> result;
  size_t position = 0;  // input frames taken so far
  const size_t totalFrames = s.bytes.size() / inputFrameSize;
  while (int64_t(result.size() / outputFrameSize) < wantedFrames) {
    const int32_t outFrames = Random(rng, 1, 300);
    // Offers what the outputs need plus 2 to 12 spare frames, so there is regularly more input
    // than one half uses: 100 outputs at step 0.5 get 52 to 62 frames. The total caps it near the
    // end of the stream.
    const auto offered = std::min<size_t>(totalFrames - position,
                                          size_t(std::ceil(outFrames * double(step))) + size_t(Random(rng, 2, 12)));
    // Exactly the offered frames: a read past them is caught by the sanitizer.
    std::vector<uint8_t> input(s.bytes.begin() + ptrdiff_t(position * inputFrameSize),
                               s.bytes.begin() + ptrdiff_t((position + offered) * inputFrameSize));
    std::vector<uint8_t> output(size_t(outFrames) * outputFrameSize);
    conv.halfBytes = int32_t(output.size());
    // Goes in as the frames offered and comes back as the frames taken.
    conv.halfFrames = int32_t(offered);
    const OSErr status = RateConvertBlock(&conv, input.data(), output.data());
    // A spill too small for the surplus is a normal outcome here: the half is complete, and the
    // frames not taken are offered again.
    EXPECT_TRUE(status == noErr || status == kErrSpillCut) << c.name << " status " << status;
    if (status != noErr && status != kErrSpillCut) break;
    EXPECT_LE(conv.halfFrames, int32_t(offered));
    EXPECT_EQ(conv.inputBytesTaken, conv.halfFrames * inputFrameSize);
    // Advances only by what the converter says it took. A wrong count would skip or repeat input,
    // and later outputs would then miss the reference.
    position += size_t(conv.halfFrames);
    result.insert(result.end(), output.begin(), output.end());
  }
  return result;
}

void ExpectMatchesReference(const RateCase& c, int channels, float step, int32_t spillFrames, uint32_t seed) {
  const int outputFrameSize = OutputSampleBytes(c) * channels;
  const int64_t wanted = 3000;
  // A last half of 300 frames may run 299 outputs past the wanted 3000; at step 12 that is 3588
  // more input frames, which the extra 4000 cover.
  const auto inputFrames = int(std::ceil(wanted * double(step))) + 4000;
  const Stream s = MakeStream(c, channels, inputFrames, seed);
  // The spill size is given in output frames and turned into bytes here, so it means the same for
  // each sample size and channel count.
  const std::vector<uint8_t> out =
      ConvertInHalves(c, s, channels, step, spillFrames * outputFrameSize, wanted, seed + 1);
  // Must be fatal, since the loop below reads that many frames from the output.
  ASSERT_GE(int64_t(out.size() / outputFrameSize), wanted) << c.name;
  for (int64_t j = 0; j < wanted; ++j) {
    for (int ch = 0; ch < channels; ++ch) {
      // The reference uses the float step widened to double, not the exact ratio. 44100 / 48000 is
      // not exact in single precision, and over 3000 frames the difference would grow into a
      // position error.
      const Expected expected = Reference(c, s, channels, double(step), j, ch);
      const double got = ReadOutput(c, out.data() + j * outputFrameSize + ch * OutputSampleBytes(c));
      ASSERT_NEAR(got, expected.value, expected.tolerance)
          << c.name << " step " << step << " channels " << channels << " spill " << spillFrames << " frame " << j;
    }
  }
}

// A step is input frames per output frame, or source rate over destination rate: 8000 / 96000
// makes twelve outputs from each input frame, and 96000 / 8000 moves on twelve frames for each
// output.
const float kSteps[] = {0.5f, 44100.0f / 48000.0f, 48000.0f / 44100.0f, 8000.0f / 96000.0f, 96000.0f / 8000.0f};

TEST(RateConvert, EveryMemberMatchesTheInterpolationAcrossCalls) {
  // Each combination gets its own seed, so samples and call sizes differ from one to the next.
  uint32_t seed = 1;
  for (const RateCase& c : kRateCases) {
    for (float step : kSteps) {
      for (int channels : {1, 2}) {
        // A roomy spill, and one that fills often so that outputs wait in
        // the carry and input is offered again.
        for (int32_t spillFrames : {4096, 3}) ExpectMatchesReference(c, channels, step, spillFrames, seed++);
      }
    }
  }
}

TEST(RateConvert, HalfStepYieldsTheFrameThenMidpointAndFrame) {
  const RateCase& c = kRateCases[1];  // 16-bit into float
  StreamConversion conv = Conversion(c.sourceCode, 16, 32);
  conv.destination.code = kSample23lf;
  conv.rateStep = 0.5f;
  const int16_t input[] = {100, 300, -100};
  float output[5] = {};
  // Room for five floats, exactly what three frames yield at this step, so no output is left over
  // and no spill is set.
  conv.halfBytes = sizeof output;
  conv.halfFrames = 3;
  ASSERT_EQ(RateConvertBlock(&conv, input, output), noErr);
  // Positions 0, 0.5, 1, 1.5 and 2 give 100, the midpoint 200, 300, the midpoint of 300 and -100,
  // and -100.
  const float expected[] = {100, 200, 300, 100, -100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(output[i], expected[i]) << i;
  EXPECT_EQ(conv.halfFrames, 3);
}

TEST(RateConvert, ShortInputGivesItsStatusWithoutReadingPastIt) {
  for (const RateCase& c : kRateCases) {
    StreamConversion conv = Conversion(c.sourceCode, c.sourceBits, c.destinationBits);
    conv.destination.code = c.destinationCode;
    conv.rateStep = 1.0f;
    conv.floatScale = 1.0f;
    conv.outputFrameSize = int16_t(OutputSampleBytes(c));
    std::vector<uint8_t> spill(64);
    conv.spill = spill.data();
    conv.spillCapacity = 64;
    const Stream s = MakeStream(c, 1, 4, 7);
    std::vector<uint8_t> input = s.bytes;  // 4 frames for a half of 10
    // The fill is not zero, so the silence checked below must have been written by the call.
    std::vector<uint8_t> output(size_t(10) * OutputSampleBytes(c), 0xAA);
    conv.halfBytes = int32_t(output.size());
    conv.halfFrames = 4;
    const OSErr status = RateConvertBlock(&conv, input.data(), output.data());
    // The 16To16 and 8Bit rows are expected to pad a short half and still return noErr; the other
    // rows report the shortage.
    const bool reportsShort = std::string(c.name).find("16To16") == std::string::npos &&
                              std::string(c.name).find("8Bit") == std::string::npos;
    EXPECT_EQ(status, reportsShort ? kErrRateInputShort : noErr) << c.name;
    // At step 1 four frames make four outputs for a half of ten, so nothing can be left for the
    // spill.
    EXPECT_EQ(conv.spillLength, 0) << c.name;
    EXPECT_EQ(conv.halfFrames, 4) << c.name;
    // The part no input reached is silence, not stale bytes.
    for (size_t i = size_t(4) * OutputSampleBytes(c); i < output.size(); ++i) EXPECT_EQ(output[i], 0) << c.name;
  }
}

TEST(RateConvert, MoreFramesThanTheLimitReportTheLimit) {
  StreamConversion conv = Conversion(kSampleSowt, 16, 16);
  conv.rateStep = 1.0f;
  const int16_t input[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int16_t output[8] = {};
  conv.halfBytes = sizeof output;
  conv.halfFrames = 8;
  // With a limit of 5, the call takes 5 of the 8 frames, 10 bytes, and says so in its status.
  // Other tests leave the limit at 0 and are not cut, so 0 means no limit.
  conv.inputFrameLimit = 5;
  EXPECT_EQ(RateConvertBlock(&conv, input, output), kErrFrameLimit);
  EXPECT_EQ(conv.halfFrames, 5);
  EXPECT_EQ(conv.inputBytesTaken, 10);
  // The first call has overwritten this with 5, so it has to be set again. A limit equal to the
  // offered count is not an error.
  conv.halfFrames = 8;
  conv.inputFrameLimit = 8;
  EXPECT_EQ(RateConvertBlock(&conv, input, output), noErr);
}

TEST(RateConvert, RefusesWhatNoMemberHandles) {
  std::vector<uint8_t> input(64), output(64);
  struct Case {
    OSType sourceCode;
    int sourceBits;
    OSType destinationCode;
    int destinationBits;
    float step;
  };
  const Case cases[] = {
      {kSampleSowt, 16, kSampleSowt, 24, 1.0f},        // no 24-bit engine member
      {kSampleIn24, 24, kSampleTwos, 16, 1.0f},        // big-endian destination
      {kSampleFl32, 64, kSampleFl32, 32, 1.0f},
      {kSampleSowt, 16, kSampleSowt, 16, 1.0f / 40},   // more upsampling than the carry holds
      {kSampleSowt, 16, kSampleSowt, 16, 0.0f},
      {kSampleSowt, 16, kSampleSowt, 16, std::nanf("")},
  };
  // Eight frames of the widest source, 64 bits, are exactly the 64 input bytes, so the refusal
  // cannot be put down to missing data. The NaN step needs its row because NaN fails each ordered
  // comparison, and a test for step <= 0 alone would let it through.
  for (const Case& k : cases) {
    StreamConversion conv = Conversion(k.sourceCode, k.sourceBits, k.destinationBits);
    conv.destination.code = k.destinationCode;
    conv.rateStep = k.step;
    conv.halfBytes = 64;
    conv.halfFrames = 8;
    EXPECT_EQ(RateConvertBlock(&conv, input.data(), output.data()), kErrUnimplemented) << k.step;
  }
}

}  // namespace
