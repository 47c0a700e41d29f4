// The headers of the program's own audio files: their exact bytes, the AIFF
// rate rewrite, sizes that come from the data and not from the file, and
// files that independent tools (sox, ffprobe, ffmpeg) read back sample for
// sample; and what the audio files slots answer the layers below once wired
// (derived file names, FLAC recognition, the progress window's times).
#include "audiofiles/audio_headers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/wiring.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/media_folder.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/text.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

using HeaderWriter = std::function<OSErr(NativeFile)>;

std::string Hex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (const unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

// Bytes from hex digits; spaces and '|' only make the text readable.
std::string Bytes(const std::string& hex) {
  std::string out;
  std::string pair;
  for (const char c : hex) {
    if (c == ' ' || c == '|') continue;
    pair += c;
    if (pair.size() == 2) {
      out += char(std::strtoul(pair.c_str(), nullptr, 16));
      pair.clear();
    }
  }
  return out;
}

std::string CodeText(OSType code) {
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

std::string Text4(const char* code) { return Hex(std::string(code, 4)); }

// The 80-bit rate computed from its definition: sign 0, exponent
// 16383 + floor(log2(rate)), mantissa rate / 2^floor(log2(rate)) x 2^63.
std::string RateHex(double rate) {
  const int power = int(std::floor(std::log2(rate)));
  const uint64_t mantissa = uint64_t(std::ldexp(rate, 63 - power));
  char text[24];
  std::snprintf(text, sizeof text, "%04X%016llX", 16383 + power, static_cast<unsigned long long>(mantissa));
  return text;
}

// An AIFC header from its fields (hex): the form size, the common chunk's
// size, channels, frames and bits, the code and the compression name.
std::string AifcHex(const std::string& formSize, const std::string& commonSize, const std::string& common,
                    const char* code, const std::string& nameHex, const std::string& soundSize) {
  return Text4("FORM") + formSize + Text4("AIFC") + Text4("FVER") + "00000004" + "A2805140" + Text4("COMM") +
         commonSize + common + RateHex(44100) + Text4(code) + nameHex + Text4("SSND") + soundSize + "00000000" +
         "00000000";
}

// A CAF header from its fields (hex), as the layout orders them.
std::string CafHex(const std::string& rate, const char* format, const std::string& flags,
                   const std::string& packetBytes, const std::string& channels, const std::string& bits,
                   const std::string& dataSize) {
  return Text4("caff") + "0001" + "0000" + Text4("desc") + "0000000000000020" + rate + Text4(format) + flags +
         packetBytes + "00000001" + channels + bits + Text4("data") + dataSize + "00000000";
}

class AudioHeaders : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTestFolder("audio_headers"); }
  void TearDown() override { gNoteNameOptions = savedOptions_; }

  // Creates the file (with `before` as its old content), lets `write` write
  // at its start, appends `data` and closes it: the status of the writer.
  OSErr MakeFile(const std::string& path, const HeaderWriter& write, const std::string& data = "",
                 const std::string& before = "") {
    WriteFileBytes(path, before);
    FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    EXPECT_EQ(OpenFileSpec(&spec, kOpenReadWrite, &file), noErr);
    OSErr status = write(file);
    if (status == noErr && !data.empty()) {
      int32_t count = int32_t(data.size());
      EXPECT_EQ(WriteFileBytes(file, &count, data.data()), noErr);
    }
    CloseFile(file);
    return status;
  }
  std::string HeaderOf(const HeaderWriter& write) {
    const std::string path = folder_ + "/header.bin";
    EXPECT_EQ(MakeFile(path, write), noErr);
    return ReadFileBytes(path);
  }

  std::string folder_;
  uint8_t savedOptions_ = gNoteNameOptions;
};

// Every layout, byte for byte, from the fields the layouts define.
TEST_F(AudioHeaders, GoldenBytes) {
  const std::string rate44 = RateHex(44100);
  struct Case {
    const char* name;
    HeaderWriter write;
    std::string expected;
  } cases[] = {
      {"WAVE 16-bit stereo",
       [](NativeFile f) { return WriteAudioFileHeader(f, 2, 44100, 16, kSampleSowt, 4000, kFileTypeWave); },
       Text4("RIFF") + "C40F0000" + Text4("WAVE") + Text4("fmt ") + "10000000" + "0100" + "0200" + "44AC0000" +
           "10B10200" + "0400" + "1000" + Text4("data") + "A00F0000"},
      {"WAVE float mono, odd data gets its pad byte in the RIFF size",
       [](NativeFile f) { return WriteAudioFileHeader(f, 1, 48000.9, 32, kSample23lf, 4001, kFileTypeWave); },
       Text4("RIFF") + "C60F0000" + Text4("WAVE") + Text4("fmt ") + "10000000" + "0300" + "0100" + "80BB0000" +
           "00EE0200" + "0400" + "2000" + Text4("data") + "A10F0000"},
      {"WAVE 24-bit stereo",
       [](NativeFile f) { return WriteAudioFileHeader(f, 2, 44100, 24, kSample42ni, 600, kFileTypeWave); },
       Text4("RIFF") + "7C020000" + Text4("WAVE") + Text4("fmt ") + "10000000" + "0100" + "0200" + "44AC0000" +
           "98090400" + "0600" + "1800" + Text4("data") + "58020000"},
      {"AIFF 16-bit stereo, 54 bytes, frames = data / 4",
       [](NativeFile f) { return WriteAiffHeader(f, 2, 44100, 16, kSampleTwos, 4000); },
       Text4("FORM") + "00000FCE" + Text4("AIFF") + Text4("COMM") + "00000012" + "0002" + "000003E8" + "0010" +
           rate44 + Text4("SSND") + "00000FA8" + "00000000" + "00000000"},
      {"AIFC little endian, 84 bytes",
       [](NativeFile f) { return WriteAiffHeader(f, 2, 44100, 16, kSampleSowt, 4000); },
       AifcHex("00000FEC", "00000024", "0002000003E80010", "sowt", "0D" + Hex("little endian"), "00000FA8")},
      {"AIFC 32-bit Floating Point, 92 bytes",
       [](NativeFile f) { return WriteAiffHeader(f, 2, 44100, 32, kSampleFl32, 8000); },
       AifcHex("00001F94", "0000002C", "0002000003E80020", "fl32", "15" + Hex("32-bit Floating Point"), "00001F48")},
      {"AIFC 24-bit little-endian '42ni'",
       [](NativeFile f) { return WriteAiffHeader(f, 1, 44100, 24, kSample42ni, 300); },
       AifcHex("00000178", "00000024", "0001000000640018", "42ni", "0D" + Hex("little endian"), "00000134")},
      {"'in24' is written as plain 24-bit AIFF",
       [](NativeFile f) { return WriteAiffHeaderChecked(2, f, 44100, 24, kSampleIn24, 600); },
       Text4("FORM") + "00000286" + Text4("AIFF") + Text4("COMM") + "00000012" + "0002" + "00000064" + "0018" +
           rate44 + Text4("SSND") + "00000260" + "00000000" + "00000000"},
      {"CAF provisional: data size all ones",
       [](NativeFile f) { return WriteCafHeader(f, 2, 44100, 16, kSampleTwos, 0); },
       CafHex("40E5888000000000", "lpcm", "00000000", "00000004", "00000002", "00000010", "FFFFFFFFFFFFFFFF")},
      {"CAF final: data bytes + 4",
       [](NativeFile f) { return WriteCafHeader(f, 2, 44100, 16, kSampleTwos, 4000); },
       CafHex("40E5888000000000", "lpcm", "00000000", "00000004", "00000002", "00000010", "0000000000000FA4")},
      {"CAF little-endian float is 'lpcm' with the float and little-endian flags",
       [](NativeFile f) { return WriteCafHeader(f, 1, 96000, 32, kSample23lf, 4); },
       CafHex("40F7700000000000", "lpcm", "00000003", "00000004", "00000001", "00000020", "0000000000000008")},
      {"CAF little-endian 16-bit is 'lpcm' with the little-endian flag",
       [](NativeFile f) { return WriteCafHeader(f, 2, 44100, 16, kSampleSowt, 4000); },
       CafHex("40E5888000000000", "lpcm", "00000002", "00000004", "00000002", "00000010", "0000000000000FA4")},
      {"CAF 8-bit is 'lpcm' without flags",
       [](NativeFile f) { return WriteCafHeader(f, 1, 44100, 8, kSampleNone, 100); },
       CafHex("40E5888000000000", "lpcm", "00000000", "00000001", "00000001", "00000008", "0000000000000068")},
      {"CAF big-endian float is 'lpcm' with the float flag",
       [](NativeFile f) { return WriteCafHeader(f, 1, 96000, 32, kSampleFl32, 4); },
       CafHex("40F7700000000000", "lpcm", "00000001", "00000004", "00000001", "00000020", "0000000000000008")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(HeaderOf(c.write)), Hex(Bytes(c.expected)));
  }
}

// The RIFF size comes from the data, not from what the file held before:
// a header written over a longer old file is still right.
TEST_F(AudioHeaders, WaveSizeIgnoresAnOldTail) {
  const std::string path = folder_ + "/old.wav";
  const std::string old(100000, 'x');
  ASSERT_EQ(MakeFile(
                path, [](NativeFile f) { return WriteAudioFileHeader(f, 1, 8000, 16, kSampleSowt, 10, kFileTypeWave); },
                "", old),
            noErr);
  const std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), old.size());
  EXPECT_EQ(Hex(bytes.substr(4, 4)), "2E000000");  // 36 + 10
}

TEST_F(AudioHeaders, TypesAndRefusals) {
  // Only AIFF and CAF are own types; nothing is written for another.
  EXPECT_EQ(MakeFile(folder_ + "/a",
                     [](NativeFile f) { return WriteHeaderByType(FourCC("MP3 "), 2, f, 44100, 16, kSampleTwos, 0); }),
            kErrUnimplemented);
  EXPECT_EQ(ReadFileBytes(folder_ + "/a"), "");
  // No channels, no bits or no usable rate describe no frames.
  const HeaderWriter refused[] = {
      [](NativeFile f) { return WriteAiffHeader(f, 0, 44100, 16, kSampleTwos, 400); },
      [](NativeFile f) { return WriteAiffHeader(f, 2, 44100, 0, kSampleTwos, 400); },
      [](NativeFile f) { return WriteCafHeader(f, 2, 44100, 4, kSampleTwos, 400); },
      [](NativeFile f) { return WriteCafHeader(f, 0, 44100, 16, kSampleTwos, 400); },
      [](NativeFile f) { return WriteAudioFileHeader(f, 2, NAN, 16, kSampleSowt, 400, kFileTypeWave); },
      [](NativeFile f) { return WriteAudioFileHeader(f, 2, -1, 16, kSampleSowt, 400, kFileTypeWave); },
  };
  int index = 0;
  for (const HeaderWriter& write : refused) {
    SCOPED_TRACE(index++);
    const std::string path = folder_ + "/refused";
    EXPECT_EQ(MakeFile(path, write), kErrParam);
    EXPECT_EQ(ReadFileBytes(path), "");
  }
  // The own type follows the AIFF option.
  gNoteNameOptions = kNoteNameAiffDefault;
  EXPECT_EQ(OwnAudioFileType(), kFileTypeAiff);
  EXPECT_EQ(HeaderOf([](NativeFile f) { return WriteOwnHeader(1, f, 44100, 16, kSampleTwos, 0); }).size(),
            size_t(kAiffHeaderBytes));
  gNoteNameOptions = 0;
  EXPECT_EQ(OwnAudioFileType(), kFileTypeCaf);
  EXPECT_EQ(HeaderOf([](NativeFile f) { return WriteOwnHeader(1, f, 44100, 16, kSampleTwos, 0); }).size(),
            size_t(kCafHeaderBytes));
  // Sizes a 32-bit field cannot hold are stored as its largest value.
  const std::string huge =
      HeaderOf([](NativeFile f) { return WriteAiffHeader(f, 1, 44100, 8, kSampleTwos, int64_t(1) << 33); });
  EXPECT_EQ(Hex(huge.substr(4, 4)), "FFFFFFFF");
  EXPECT_EQ(Hex(huge.substr(22, 4)), "FFFFFFFF");
}

// Rates of 65536 Hz and more go through the rate rewrite, which finds
// 'COMM' behind other chunks, keeps the rate exactly and leaves the file
// position at the end of the header.
TEST_F(AudioHeaders, HighRatesSurviveTheCommRewrite) {
  for (const double rate : {96000.0, 192000.0, 65536.0, 88200.0}) {
    SCOPED_TRACE(rate);
    const std::string path = folder_ + "/high.aif";
    uint64_t end = 0;
    ASSERT_EQ(MakeFile(path,
                       [&](NativeFile f) {
                         OSErr status = WriteAiffHeaderChecked(2, f, rate, 16, kSampleTwos, 400);
                         GetFilePosition64(f, &end);
                         return status;
                       }),
              noErr);
    EXPECT_EQ(end, uint64_t(kAiffHeaderBytes));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), size_t(kAiffHeaderBytes));
    EXPECT_EQ(Hex(bytes.substr(28, 10)), RateHex(rate));
    EXPECT_EQ(TbExtended80ToDouble(reinterpret_cast<const uint8_t*>(bytes.data() + 28)), rate);
  }
  // An AIFC file: 'FVER' comes before 'COMM'.
  const std::string path = folder_ + "/patched.aifc";
  ASSERT_EQ(MakeFile(path,
                     [](NativeFile f) {
                       OSErr status = WriteAiffHeader(f, 2, 44100, 16, kSampleSowt, 400);
                       return status == noErr ? PatchAiffSampleRate(f, 96000) : status;
                     }),
            noErr);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(Hex(bytes.substr(40, 10)), RateHex(96000));
  EXPECT_EQ(Hex(bytes.substr(50, 4)), Text4("sowt"));
}

// A file without 'COMM', or whose chunk sizes run past its end, is walked
// to its end and no further.
TEST_F(AudioHeaders, RateRewriteStopsAtTheFilesEnd) {
  const std::string cases[] = {
      Bytes(Text4("FORM") + "00000020" + Text4("AIFF") + Text4("SSND") + "00000008" + "0000000000000000"),
      Bytes(Text4("FORM") + "FFFFFFFF" + Text4("AIFF") + Text4("ANNO") + "FFFFFFFF" + std::string(80, '0')),
      Bytes(Text4("FORM") + "00000020" + Text4("AIFF") + Text4("COMM") + "00000011" + std::string(34, '0')),
      std::string(),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(Hex(content));
    const std::string path = folder_ + "/damaged.aif";
    WriteFileBytes(path, content);
    FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    ASSERT_EQ(OpenFileSpec(&spec, kOpenReadWrite, &file), noErr);
    EXPECT_EQ(PatchAiffSampleRate(file, 96000), kErrEndOfFile);
    CloseFile(file);
    EXPECT_EQ(ReadFileBytes(path), content);
  }
}

// A bundle's stored format record (big-endian) gives the header of the
// file its samples go into, through the slot the document layer calls.
TEST_F(AudioHeaders, BundleFormatRecordThroughTheHook) {
  WireAudioFiles();
  const std::string record = Bytes("00000000" + Text4("sowt") + "0002" + "0010" + "BB800000" + std::string(24, '0'));
  ASSERT_EQ(record.size(), 28u);
  const auto* format = reinterpret_cast<const uint8_t*>(record.data());
  const std::string caf = HeaderOf([&](NativeFile f) { return gAudioFilesHooks.WriteAudioFileHeader(f, format, 400, 1); });
  EXPECT_EQ(caf, HeaderOf([](NativeFile f) { return WriteCafHeader(f, 2, 48000, 16, kSampleSowt, 400); }));
  const std::string aiff = HeaderOf([&](NativeFile f) { return gAudioFilesHooks.WriteAudioFileHeader(f, format, 400, 0); });
  EXPECT_EQ(aiff, HeaderOf([](NativeFile f) { return WriteAiffHeader(f, 2, 48000, 16, kSampleSowt, 400); }));
  EXPECT_EQ(aiff.size(), 84u);
}

// A bundle names the files it writes through the slot: a free name in the
// song's folder, the source's extension stripped when asked, counting up
// past a name that is taken.
TEST(AudioFilesSlots, DerivedFileSpecNamesAFreeFileInTheMediaFolder) {
  WireAudioFiles();
  const std::string folder = MakeTestFolder("derived_spec");
  ForgetDerivedSpecs();
  gSaveSpec = SpecOfPath(folder + "/Song.ksd");
  const auto derived = [](const char* extension, const char* source, uint8_t strip) {
    FileReply reply{};
    if (gAudioFilesHooks.MakeDerivedFileSpec(&reply, P(extension).data(), P(source).data(), strip) != 1) return std::string();
    return StringFromPascal(reply.spec.name);
  };
  EXPECT_EQ(derived(".mid", "Song.ksd", 1), folder + "/Song.mid");
  EXPECT_EQ(derived(".mid", "Song.ksd", 0), folder + "/Song.ksd.mid");
  WriteFileBytes(folder + "/Song.mid", "x");
  EXPECT_EQ(derived(".mid", "Song.ksd", 1), folder + "/Song1.mid");
  ForgetDerivedSpecs();
}

// A file holds FLAC by its contents, also behind a leading ID3v2 tag (its
// size in 7-bit bytes), which the FLAC reader reads past as well; a tag
// with a footer (which the reader does not skip), a tag followed by
// anything else, a tag running past the end, a stub or a missing file is no
// FLAC.
TEST(AudioFilesSlots, FlacFilesAreKnownByTheirStreamMarkerAlsoBehindAnId3Tag) {
  WireAudioFiles();
  const std::string folder = MakeTestFolder("flac_marker");
  const std::string flac = folder + "/tone.flac";
  ASSERT_EQ(RunTool("sox -n -r 44100 -c 1 -b 16 '" + flac + "' synth 0.05 sine 440").status, 0);
  const std::string stream = ReadFileBytes(flac);
  ASSERT_EQ(stream.substr(0, 4), "fLaC");
  // A tag of 0x81 bytes after its header: 7-bit bytes 00 00 01 01.
  const std::string tagBody(0x81, '\0');
  const std::string tag = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x01\x01", 4) + tagBody;
  const std::string footed = std::string("ID3\x04\x00\x10", 6) + std::string("\x00\x00\x01\x01", 4) + tagBody +
                             std::string("3DI\x04\x00\x10\x00\x00\x01\x01", 10);
  const struct {
    const char* name;
    std::string bytes;
    bool flac;
  } cases[] = {
      {"plain.wav", stream, true},
      {"tagged.bin", tag + stream, true},
      {"footed", footed + stream, false},
      {"tagged-wave", tag + "RIFF" + stream, false},
      {"tag-past-end", tag.substr(0, 20), false},
      {"stub", "fLa", false},
      {"riff", "RIFF" + stream, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    WriteFileBytes(path, c.bytes);
    const FileSpec spec = SpecOfPath(path);
    EXPECT_EQ(gAudioFilesHooks.IsFlacFile(&spec), c.flac);
    // What the classification calls FLAC, the reader takes, and no more.
    AudioFileFacts facts{};
    EXPECT_EQ(ReadFlacFacts(&spec, &facts) == noErr, c.flac);
  }
  const FileSpec missing = SpecOfPath(folder + "/missing.flac");
  EXPECT_FALSE(gAudioFilesHooks.IsFlacFile(&missing));
}

// Every variant the program writes opens again through its own reader with
// the code, size, frames and data offset it was written with, the AIFC
// ones other tools refuse ('42ni', '23ni', '23lf': AIFC has no name for
// them) included.
TEST_F(AudioHeaders, OwnReaderOpensEveryVariant) {
  constexpr int kFrames = 300;
  struct Case {
    OSType type;
    OSType code;
    int16_t bits;
    int16_t channels;
    double rate;
    OSType readCode;  // what the reader reports
    int64_t dataOffset;
  } cases[] = {
      {kFileTypeWave, kSampleSowt, 16, 2, 44100, kSampleSowt, kWaveHeaderBytes},
      {kFileTypeWave, kSample42ni, 24, 1, 48000, kSample42ni, kWaveHeaderBytes},
      {kFileTypeWave, kSample23lf, 32, 2, 96000, kSample23lf, kWaveHeaderBytes},
      {kFileTypeAiff, kSampleTwos, 16, 2, 44100, kSampleNone, kAiffHeaderBytes},
      {kFileTypeAiff, kSampleIn24, 24, 2, 96000, kSampleNone, kAiffHeaderBytes},
      {kFileTypeAiff, kSampleSowt, 16, 2, 44100, kSampleSowt, 84},
      {kFileTypeAiff, kSample42ni, 24, 1, 44100, kSample42ni, 84},
      {kFileTypeAiff, kSample23ni, 32, 2, 44100, kSample23ni, 84},
      {kFileTypeAiff, kSample23lf, 32, 1, 192000, kSample23lf, 84},
      {kFileTypeAiff, kSampleFl32, 32, 2, 44100, kSampleFl32, 92},
      {kFileTypeCaf, kSampleTwos, 16, 2, 44100, kSampleNone, kCafHeaderBytes},
      {kFileTypeCaf, kSampleSowt, 16, 2, 44100, kSampleSowt, kCafHeaderBytes},
      {kFileTypeCaf, kSample42ni, 24, 1, 48000, kSample42ni, kCafHeaderBytes},
      {kFileTypeCaf, kSample23lf, 32, 2, 96000, kSample23lf, kCafHeaderBytes},
      {kFileTypeCaf, kSample23ni, 32, 1, 44100, kSample23ni, kCafHeaderBytes},
      {kFileTypeCaf, kSampleNone, 8, 2, 22050, kSampleNone, kCafHeaderBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CodeText(c.type) + " " + CodeText(c.code) + " " + std::to_string(c.bits));
    const uint32_t dataBytes = uint32_t(kFrames * c.channels * (c.bits / 8));
    const std::string path = folder_ + "/variant";
    ASSERT_EQ(MakeFile(
                  path,
                  [&](NativeFile f) {
                    return WriteAudioFileHeader(f, c.channels, c.rate, c.bits, c.code, dataBytes, c.type);
                  },
                  std::string(dataBytes, '\x11')),
              noErr);
    FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    ASSERT_EQ(OpenFileSpec(&spec, kOpenRead, &file), noErr);
    SoundDescription format = {};
    int64_t frames = 0;
    int64_t dataOffset = 0;
    float rate = 0;
    EXPECT_EQ(OpenAudioForRead(file, &format, &frames, &dataOffset, &rate), noErr);
    CloseFile(file);
    EXPECT_EQ(format.code, c.readCode);
    EXPECT_EQ(format.bits, c.bits);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(frames, kFrames);
    EXPECT_EQ(dataOffset, c.dataOffset);
    EXPECT_EQ(rate, float(c.rate));
  }
}

// -------- independent tools read what we write --------

TEST_F(AudioHeaders, IndependentToolsReadTheRampBack) {
  // dash's command -v given several names gives the status of the first
  // alone: one name each.
  ASSERT_EQ(RunTool("command -v sox && command -v ffprobe && command -v ffmpeg").status, 0)
      << "sox and ffmpeg are installed by scripts/setup.sh";
  constexpr int kFrames = 1000;
  struct Case {
    const char* name;
    OSType type;
    OSType code;
    int16_t bits;
    int16_t channels;
    double rate;
    const char* codec;      // ffprobe's name of the stored samples
    const char* rawFormat;  // ffmpeg's raw format of the same samples
  } cases[] = {
      {"wave16.wav", kFileTypeWave, kSampleSowt, 16, 2, 44100, "pcm_s16le", "s16le"},
      {"wave24.wav", kFileTypeWave, kSample42ni, 24, 2, 48000, "pcm_s24le", "s24le"},
      {"wavefloat.wav", kFileTypeWave, kSample23lf, 32, 1, 96000, "pcm_f32le", "f32le"},
      {"none16.aif", kFileTypeAiff, kSampleNone, 16, 2, 44100, "pcm_s16be", "s16be"},
      {"in24.aif", kFileTypeAiff, kSampleIn24, 24, 2, 96000, "pcm_s24be", "s24be"},
      {"sowt.aifc", kFileTypeAiff, kSampleSowt, 16, 2, 44100, "pcm_s16le", "s16le"},
      {"fl32.aifc", kFileTypeAiff, kSampleFl32, 32, 1, 48000, "pcm_f32be", "f32be"},
      {"lpcm16.caf", kFileTypeCaf, kSampleTwos, 16, 2, 44100, "pcm_s16be", "s16be"},
      {"lpcm24.caf", kFileTypeCaf, kSampleIn24, 24, 1, 192000, "pcm_s24be", "s24be"},
      // Takes and edits in the engine's little-endian and 8-bit forms.
      {"sowt.caf", kFileTypeCaf, kSampleSowt, 16, 2, 44100, "pcm_s16le", "s16le"},
      {"42ni.caf", kFileTypeCaf, kSample42ni, 24, 2, 48000, "pcm_s24le", "s24le"},
      {"23ni.caf", kFileTypeCaf, kSample23ni, 32, 1, 44100, "pcm_s32le", "s32le"},
      {"23lf.caf", kFileTypeCaf, kSample23lf, 32, 2, 96000, "pcm_f32le", "f32le"},
      {"none8.caf", kFileTypeCaf, kSampleNone, 8, 1, 22050, "pcm_s8", "s8"},
      {"none8.aif", kFileTypeAiff, kSampleNone, 8, 2, 44100, "pcm_s8", "s8"},
  };
  // ffmpeg decodes every file in one run, each input into a raw file of
  // its own (a run spends most of its time loading ffmpeg's libraries);
  // should that run fail, each file is decoded alone, for its own status.
  std::vector<std::string> ramps;
  std::string decodeAll = "ffmpeg -v error -y";
  for (const Case& c : cases) decodeAll += " -i '" + folder_ + "/" + c.name + "'";
  for (size_t i = 0; i < std::size(cases); ++i)
    decodeAll += " -map " + std::to_string(i) + ":a -f " + cases[i].rawFormat + " '" + folder_ + "/" + cases[i].name +
                 ".raw'";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isFloat = c.code == kSampleFl32 || c.code == kSample23lf;
    ramps.push_back(Ramp(kFrames, c.channels, c.bits, IsLittleEndianSampleFormat(c.code), isFloat));
    const std::string& data = ramps.back();
    const std::string path = folder_ + "/" + c.name;
    // As a record file is made: a provisional header, the samples, then the
    // final header over the first.
    ASSERT_EQ(MakeFile(path,
                       [&](NativeFile f) {
                         OSErr status = WriteAudioFileHeader(f, c.channels, c.rate, c.bits, c.code, 0, c.type);
                         if (status != noErr) return status;
                         int32_t count = int32_t(data.size());
                         status = WriteFileBytes(f, &count, data.data());
                         if (status == noErr) status = SeekFile(f, kSeekFromStart, 0);
                         return status == noErr ? WriteAudioFileHeader(f, c.channels, c.rate, c.bits, c.code,
                                                                       uint32_t(data.size()), c.type)
                                                : status;
                       }),
              noErr);
    const std::string quoted = "'" + path + "'";
    const ToolOutput frames = RunTool("sox --i -s " + quoted);
    EXPECT_EQ(frames.status, 0);
    EXPECT_EQ(Trimmed(frames.text), std::to_string(kFrames));
    EXPECT_EQ(Trimmed(RunTool("sox --i -r " + quoted).text), std::to_string(int(c.rate)));
    const ToolOutput probe = RunTool("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of "
                                     "default=noprint_wrappers=1 " + quoted);
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.text, std::string("codec_name=") + c.codec + "\nsample_rate=" + std::to_string(int(c.rate)) +
                              "\nchannels=" + std::to_string(c.channels) + "\n");
  }
  const bool decodedAll = RunTool(decodeAll).status == 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ToolOutput decoded;
    if (decodedAll) {
      decoded.status = 0;
      decoded.text = ReadFileBytes(folder_ + "/" + c.name + ".raw");
    } else {
      decoded = RunTool(std::string("ffmpeg -v error -i '") + folder_ + "/" + c.name + "' -f " + c.rawFormat + " -");
    }
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.text == ramps[i]) << "decoded " << decoded.text.size() << " bytes of " << ramps[i].size();
  }
}

// The progress window's times: hours, then minutes and seconds of two
// digits, whole seconds counted, appended to what the text holds; a time
// that is no number or below zero is 0:00:00, one beyond a 32-bit count of
// seconds (an estimate from a tiny fraction done) is that count, and the
// text stops at 255 characters.
TEST(AudioFilesSlots, SecondsAreAppendedAsHoursMinutesAndSeconds) {
  WireAudioFiles();
  const auto hms = [](double seconds) {
    const int64_t whole = int64_t(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    return std::string(text);
  };
  const double longest = 2147483647.0;  // 596523 hours, 14 minutes and 7 seconds
  const std::pair<double, std::string> cases[] = {
      {0, "0:00:00"},         {59.99, "0:00:59"},       {3723, hms(3723)},   {36000 + 61.5, hms(36061)},
      {-5, "0:00:00"},        {std::nan(""), "0:00:00"}, {longest, hms(longest)}, {1e300, hms(longest)},
      {HUGE_VAL, hms(longest)},
  };
  for (const auto& [seconds, expected] : cases) {
    SCOPED_TRACE(seconds);
    std::vector<uint8_t> text = P("Left ");
    gAudioFilesHooks.FormatSecondsHms(text.data(), seconds, 0);
    EXPECT_EQ(StringFromPascal(text.data()), "Left " + expected);
  }
  std::vector<uint8_t> full = P(std::string(250, 'x'));
  gAudioFilesHooks.FormatSecondsHms(full.data(), 3723, 0);
  EXPECT_EQ(StringFromPascal(full.data()), std::string(250, 'x') + "1:02:");
}

}  // namespace
