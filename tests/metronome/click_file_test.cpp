// The click files read as they come from a folder: every sample format the
// reader takes, the conversion to the host's rate, and damaged files that
// must give a status and no samples.
#include "metronome/click_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "metronome/effect.h"
#include "tests/metronome/aiff_fixture.h"

namespace {

// The bytes as an open file at its start, as the plug-in reads it.
class MemoryFile {
 public:
  // Writing leaves the file position at the end, so it must go back to 0 before a reader takes
  // over. An empty string makes an empty file, which serves as a test case too.
  explicit MemoryFile(const std::string& bytes) : fd_(memfd_create("click", 0)) {
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    lseek(fd_, 0, SEEK_SET);
  }
  // The object owns the descriptor, and closing it frees the file's memory, so fd() is good just
  // as long as the object lives.
  ~MemoryFile() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The file is closed on return, so this suits tests that need the status and the header; reading
// the samples takes a MemoryFile that lives longer.
OSErr Parse(const std::string& bytes, AiffHeader* header) {
  MemoryFile file(bytes);
  return ParseAiffHeader(file.fd(), header);
}

TEST(ClickFile, ExtendedNumbersConvertExactly) {
  // Exact comparison is fair here: these values fit a double, whose 53 bits fit the 64-bit
  // mantissa. 44100 is AC44 in hexadecimal, and becomes the exponent 400E (16383 + 15) followed by
  // a mantissa that starts with AC44.
  const double cases[] = {44100, 48000, 96000, 22050, 8000, 1, 0.5, 192000, 44100.5, 123456789.25};
  for (const double rate : cases) {
    const std::string bytes = Extended(rate);
    EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const uint8_t*>(bytes.data())), rate);
  }
  const uint8_t zero[10] = {};
  EXPECT_EQ(ExtendedToDouble(zero), 0.0);
  // The largest exponent with just the top mantissa bit set is infinity; the remaining bytes are
  // zero. The reader answers with NaN.
  const uint8_t infinite[10] = {0x7F, 0xFF, 0x80};
  EXPECT_TRUE(std::isnan(ExtendedToDouble(infinite)));
}

TEST(ClickFile, EveryTakenFormatGivesTheFirstChannelAs16Bits) {
  const std::vector<int16_t> tone = TestTone(300);
  struct Case {
    const char* what;
    int16_t channels, bits;
    const char* compression;
    // A plain function pointer suffices, because the lambdas below capture nothing.
    int16_t (*expected)(int16_t);
  };
  const auto same = [](int16_t s) { return s; };
  // The 8-bit file keeps just the upper byte: 1234 >> 8 is 4, which reads back as 1024. The wider
  // formats hold the 16-bit value without loss, so they must give the same samples. In the files
  // with two channels the second is the first negated, so mixing or swapping channels would show.
  const Case cases[] = {
      {"plain 16-bit mono", 1, 16, "", same},
      {"plain 16-bit stereo", 2, 16, "", same},
      {"AIFF-C NONE", 1, 16, "NONE", same},
      {"AIFF-C twos", 1, 16, "twos", same},
      {"little-endian sowt", 2, 16, "sowt", same},
      {"24-bit", 1, 24, "", same},
      {"32-bit", 2, 32, "", same},
      {"8-bit", 1, 8, "", [](int16_t s) { return int16_t((s >> 8) * 256); }},
      {"32-bit float", 1, 32, "fl32", same},
  };
  for (const Case& entry : cases) {
    AiffDescription description;
    description.channels = entry.channels;
    description.bits = entry.bits;
    description.compression = entry.compression;
    description.samples = tone;
    // Six bytes of padding come before the samples. A reader that ignored the offset would start
    // three 16-bit mono samples early.
    description.soundOffset = 6;
    // The file must stay open past the header, since ReadClickFrames reads from the same
    // descriptor.
    MemoryFile file(MakeAiff(description));
    AiffHeader header;
    ASSERT_EQ(ParseAiffHeader(file.fd(), &header), noErr) << entry.what;
    EXPECT_EQ(header.frames, tone.size()) << entry.what;
    EXPECT_EQ(header.sampleRate, 44100) << entry.what;
    std::vector<int16_t> frames;
    ASSERT_EQ(ReadClickFrames(file.fd(), header, &frames), noErr) << entry.what;
    ASSERT_EQ(frames.size(), tone.size()) << entry.what;
    for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(frames[i], entry.expected(tone[i])) << entry.what << " at " << i;
  }
}

TEST(ClickFile, DamagedFilesGiveAStatusAndNoHeader) {
  AiffDescription description;
  description.samples = TestTone(200);
  const std::string good = MakeAiff(description);
  // Offsets in a plain file: FORM 0, AIFF 8, COMM 12 (size 16, body 20:
  // channels 20, frames 22, bits 26, rate 28), SSND 38 (size 42, offset 46).
  const auto patched = [&](size_t at, const std::string& bytes) {
    // The new bytes replace as many old ones, so the later offsets and the chunk sizes stay right
    // and just the chosen field is damaged.
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  // This is so near the top of 32 bits that adding 16 to it would wrap to 0, so it also tries the
  // reader's size sums.
  const std::string huge("\xFF\xFF\xFF\xF0", 4);
  struct Case {
    const char* what;
    std::string bytes;
    OSErr expected;
  };
  // Data that ends too soon gives kErrEndOfFile; a field with an unusable value gives
  // kErrRecordBadSize. The sizes decide which: the good file is 54 + 400 = 454 bytes long, so
  // 65536 frames cannot fit, while a chunk size near 4 GB runs past the end.
  const Case cases[] = {
      {"empty", "", kErrEndOfFile},
      {"cut in the form header", good.substr(0, 10), kErrEndOfFile},
      {"cut in the common chunk", good.substr(0, 30), kErrEndOfFile},
      {"cut before the sound chunk", good.substr(0, 38), kErrEndOfFile},
      {"cut in the samples", good.substr(0, good.size() - 10), kErrEndOfFile},
      {"no form type", patched(8, "WAVE"), kErrRecordBadSize},
      {"a common chunk too short", patched(16, std::string("\0\0\0\x08", 4)), kErrRecordBadSize},
      {"a huge common chunk", patched(16, huge), kErrEndOfFile},
      {"no channels", patched(20, std::string("\0\0", 2)), kErrRecordBadSize},
      {"no frames", patched(22, std::string("\0\0\0\0", 4)), kErrRecordBadSize},
      {"more frames than the file holds", patched(22, std::string("\0\x01\0\0", 4)), kErrRecordBadSize},
      {"frames past every click", patched(22, huge), kErrRecordBadSize},
      {"no bits", patched(26, std::string("\0\0", 2)), kErrRecordBadSize},
      {"a rate of 0", patched(28, std::string(10, '\0')), kErrRecordBadSize},
      {"an infinite rate", patched(28, std::string("\x7F\xFF\x80\0\0\0\0\0\0\0", 10)), kErrRecordBadSize},
      {"a negative rate", patched(28, std::string("\xC0\x0E\xAC\x44\0\0\0\0\0\0", 10)), kErrRecordBadSize},
      {"a huge sound chunk", patched(42, huge), kErrEndOfFile},
      {"a sound offset past the end", patched(46, huge), kErrRecordBadSize},
      {"an unknown compression", [&] {
         AiffDescription compressed = description;
         compressed.compression = "ima4";
         return MakeAiff(compressed);
       }(),
       kErrRecordBadSize},
  };
  for (const Case& entry : cases) {
    AiffHeader header;
    // 77 is neither 0 nor the 200 frames of the good file, so a header filled in before the error
    // was found would show.
    header.frames = 77;
    EXPECT_EQ(Parse(entry.bytes, &header), entry.expected) << entry.what;
    EXPECT_EQ(header.frames, 77u) << entry.what << ": the header is left as it was";
  }
}

TEST(ClickFile, ConversionKeepsOrInterpolatesSamples) {
  const std::vector<int16_t> tone = TestTone(4410);
  std::vector<float> same;
  ASSERT_EQ(ConvertClickSamples(tone, 44100, 44100, &same), noErr);
  ASSERT_EQ(same.size(), tone.size());
  // At equal rates the samples are just scaled. A 16-bit value divided by a power of two is exact
  // in a float, so no tolerance is needed.
  for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(same[i], tone[i] / 32768.0f);

  struct Case {
    double fileRate, hostRate;
    size_t frames;
  };
  // The length is frames * hostRate / fileRate, rounded down: 4410 * 48000 / 44100 = 4800, while
  // 4410 * 44100 / 48000 = 4051.69 gives 4051.
  for (const Case entry : {Case{44100, 48000, 4800}, Case{44100, 96000, 9600}, Case{48000, 44100, 4051},
                           Case{44100, 22050, 2205}}) {
    std::vector<float> converted;
    ASSERT_EQ(ConvertClickSamples(tone, entry.fileRate, entry.hostRate, &converted), noErr);
    ASSERT_EQ(converted.size(), entry.frames) << entry.hostRate;
    // Each output position o x step lies between two input samples.
    const double step = entry.fileRate / entry.hostRate;
    for (size_t o = 0; o < converted.size(); ++o) {
      const double at = double(o) * step;
      // The small allowance keeps a position that falls on a sample from being pushed to the next
      // one by rounding.
      const size_t upper = size_t(std::ceil(at - 1e-9));
      double expected = 0;
      // Past the last input sample the output is silent: going to 48000, output 4799 lies at
      // 4409.08, so upper is 4410 and 0 is expected.
      if (upper < tone.size()) {
        const double lower = upper > 0 ? tone[upper - 1] / 32768.0 : 0.0;
        // The nearer sample weighs more. Going to 96000, output 1 lies at 0.459375, so tone[0]
        // counts 0.540625 and tone[1] counts 0.459375. Output 0 has weight 0 and is tone[0]
        // itself.
        const double weight = double(upper) - at;
        expected = lower * weight + tone[upper] / 32768.0 * (1 - weight);
      }
      ASSERT_NEAR(converted[o], expected, 1e-5) << entry.hostRate << " at " << o;
    }
  }
}

TEST(ClickFile, UnusableRatesAreRefused) {
  const std::vector<int16_t> tone = TestTone(100);
  const double nan = std::nan("");
  // NaN needs cases of its own, because a test such as rate <= 0 is false for it. The last two
  // pairs ask for 100 * 1e9 = 1e11 frames and for 1e-7 of a frame.
  for (const auto& rates : std::vector<std::pair<double, double>>{
           {0, 44100}, {44100, 0}, {-44100, 44100}, {44100, -1}, {nan, 44100}, {44100, nan},
           // Too many frames to hold, and fewer than one.
           {1, 1e9}, {1e9, 1}}) {
    // Starting with one sample shows that a refusal empties the output.
    std::vector<float> converted{1.0f};
    EXPECT_EQ(ConvertClickSamples(tone, rates.first, rates.second, &converted), kErrRecordBadSize)
        << rates.first << " -> " << rates.second;
    EXPECT_TRUE(converted.empty());
  }
}

TEST(EffectText, ConversionsOverTheirCases) {
  struct Case {
    const char* what;
    std::string got, expected;
  };
  // The buffer starts uninitialized, so the conversion must write the ending NUL itself for the
  // string to come out right.
  const auto text = [](auto convert) {
    char buffer[kEffectTextSize];
    convert(buffer);
    return std::string(buffer);
  };
  // The float texts are nine characters long, with sign and point counted, so the decimals shrink
  // as the number grows: "1.5000000", "-12.50000", "12345678.". The sign costs a digit, which is
  // why -10000000 is already "Huge!" while 12345678 still fits. A gain of 0 has no finite
  // logarithm and gets "-oo".
  const Case cases[] = {
      {"int", text([](char* t) { IntToText(42, t); }), "42"},
      {"negative int", text([](char* t) { IntToText(-7, t); }), "-7"},
      {"largest int", text([](char* t) { IntToText(99999999, t); }), "99999999"},
      {"huge int", text([](char* t) { IntToText(100000000, t); }), "Huge!"},
      {"float", text([](char* t) { FloatToText(1.5f, t); }), "1.5000000"},
      {"small float", text([](char* t) { FloatToText(0.25f, t); }), "0.2500000"},
      {"float that rounds", text([](char* t) { FloatToText(0.7f, t); }), "0.7000000"},
      {"negative float", text([](char* t) { FloatToText(-12.5f, t); }), "-12.50000"},
      {"eight digits", text([](char* t) { FloatToText(12345678.0f, t); }), "12345678."},
      {"eight digits with a fraction", text([](char* t) { FloatToText(1234.5678f, t); }), "1234.5677"},
      {"huge float", text([](char* t) { FloatToText(100000000.0f, t); }), "Huge!"},
      {"huge negative float", text([](char* t) { FloatToText(-10000000.0f, t); }), "Huge!"},
      {"unity gain", text([](char* t) { DecibelsToText(1.0f, t); }), "0.0000000"},
      {"half gain", text([](char* t) { DecibelsToText(0.5f, t); }), "-6.020600"},
      {"no gain", text([](char* t) { DecibelsToText(0.0f, t); }), "-oo"},
      {"hertz", text([](char* t) { HertzToText(441.0f, 44100.0f, t); }), "100.00000"},
      // 9.9999998 rounds up into a second integer digit.
      {"milliseconds", text([](char* t) { MillisecondsToText(441.0f, 44100.0f, t); }), "10.000000"},
  };
  for (const Case& entry : cases) EXPECT_EQ(entry.got, entry.expected) << entry.what;
}

}  // namespace
