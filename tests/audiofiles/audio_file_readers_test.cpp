// Learning an audio file's format: files made by sox and ffmpeg, and small
// headers written here byte by byte for the damaged and unusual cases. Every
// answer of 0 must describe frames that lie whole inside the file; whatever
// the sample layer cannot read is refused as compressed.
#include "audiofiles/audio_file_readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "audiofiles/sample_formats.h"
#include "docs/file_layer.h"
#include "midi/files/error_texts.h"
#include "platform/status.h"
#include "platform/text.h"
#include "tests/support/test_env.h"

namespace {

// --- A small writer of headers ---------------------------------------------

struct Bytes {
  // Every writer appends here and returns the object itself, so the order of chained calls is the
  // order of the bytes in the file.
  std::string data;
  Bytes& Text(const char* text) {
    data += text;
    return *this;
  }
  Bytes& Be16(uint32_t v) { return Byte(v >> 8).Byte(v); }
  Bytes& Be32(uint32_t v) { return Be16(v >> 16).Be16(v); }
  Bytes& Be64(uint64_t v) { return Be32(uint32_t(v >> 32)).Be32(uint32_t(v)); }
  Bytes& Le16(uint32_t v) { return Byte(v).Byte(v >> 8); }
  Bytes& Le32(uint32_t v) { return Le16(v).Le16(v >> 16); }
  Bytes& Byte(uint32_t v) {
    // Only the low 8 bits are kept. That is why the wider writers can pass their value on
    // unmasked: Be16(0x1234) sends 0x12 and then 0x1234, which becomes 0x34.
    data += char(uint8_t(v));
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.append(n, '\0');
    return *this;
  }
  Bytes& Extended(double rate) {
    uint8_t bytes[10];
    // COMM holds its sample rate as a big 80-bit float, which takes 10 bytes.
    TbDoubleToExtended80(rate, bytes);
    data.append(reinterpret_cast<const char*>(bytes), 10);
    return *this;
  }
  Bytes& Double(double value) {
    uint64_t bits;
    // The bits are copied rather than cast, so the double's IEEE pattern goes out high byte first
    // whatever the byte order of the host.
    std::memcpy(&bits, &value, sizeof bits);
    return Be64(bits);
  }
};

// An AIFF (or, with a compression type, AIFC) file: COMM then SSND with
// `dataBytes` bytes of samples; the FORM size is whatever the parts make.
struct AiffParts {
  int16_t channels = 2;
  // The count stated in COMM. It is independent of dataBytes, so a test can make the two disagree;
  // by default 4 frames x 2 channels x 2 bytes give the 16 bytes below.
  uint32_t frames = 4;
  int16_t bits = 16;
  double rate = 44100;
  // Null makes a plain AIFF. Otherwise this must be exactly four characters, as Comm counts on
  // that for the chunk's size.
  const char* compression = nullptr;
  uint32_t dataBytes = 16;
  bool soundFirst = false;
  bool noSound = false;
};
std::string Comm(const AiffParts& p) {
  Bytes comm;
  // The fixed fields take 2 + 4 + 2 + 10 = 18 bytes; a type of 4 and an empty name of 2 make 24.
  // With its 8-byte header the chunk is 26 or 32 bytes long.
  comm.Text("COMM").Be32(p.compression ? 24 : 18).Be16(uint16_t(p.channels)).Be32(p.frames).Be16(uint16_t(p.bits));
  comm.Extended(p.rate);
  if (p.compression) comm.Text(p.compression).Be16(0);  // type and an empty name
  return comm.data;
}
std::string Ssnd(uint32_t dataBytes) {
  Bytes ssnd;
  // The size includes the two zero words, offset and block size, that stand before the samples, so
  // the first frame is 16 bytes into the chunk. No pad byte follows an odd dataBytes, so such a
  // chunk has to come last.
  ssnd.Text("SSND").Be32(8 + dataBytes).Be32(0).Be32(0).Zeros(dataBytes);
  return ssnd.data;
}
std::string Aiff(const AiffParts& p) {
  const std::string comm = Comm(p), sound = p.noSound ? "" : Ssnd(p.dataBytes);
  const std::string body = p.soundFirst ? sound + comm : comm + sound;
  Bytes file;
  // The FORM size leaves out its own 8-byte header but includes the 4-byte type. The default parts
  // give 4 + 26 + 32 = 62 in a file of 70 bytes.
  file.Text("FORM").Be32(uint32_t(4 + body.size())).Text(p.compression ? "AIFC" : "AIFF");
  return file.data + body;
}

struct WaveParts {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint32_t dataBytes = 16;
  int blockAlign = -1;  // -1: channels x bytes
};
std::string Wave(const WaveParts& p) {
  Bytes format;
  // Bits are rounded up to whole bytes, so 12 bits in stereo give 2 x ((12 + 7) / 8) = 4 bytes a
  // frame.
  const uint16_t align = p.blockAlign >= 0 ? uint16_t(p.blockAlign) : uint16_t(p.channels * ((p.bits + 7) / 8));
  format.Le16(p.tag).Le16(p.channels).Le32(p.rate).Le32(p.rate * align).Le16(align).Le16(p.bits);
  Bytes file;
  // The size counts what follows it: "WAVE", the 'fmt ' header and its 16 bytes, the 'data' header
  // and the samples. The samples start at 12 + 24 + 8 = 44.
  file.Text("RIFF").Le32(uint32_t(4 + 8 + 16 + 8 + p.dataBytes)).Text("WAVE");
  file.Text("fmt ").Le32(16).data += format.data;
  file.Text("data").Le32(p.dataBytes).Zeros(p.dataBytes);
  return file.data;
}

struct CafParts {
  double rate = 48000;
  const char* format = "lpcm";
  uint32_t flags = 0;
  uint32_t bytesPerPacket = 4;
  uint32_t channels = 2;
  uint32_t bits = 16;
  // Only the size written in the header changes; Caf still writes 32 bytes of description.
  uint64_t descSize = 32;
  uint64_t dataSize = 4 + 16;  // edit count + samples
  uint32_t dataBytes = 16;
};
std::string Caf(const CafParts& p) {
  Bytes file;
  // The file header takes 8 bytes. CAF chunk headers take 12, since their sizes have 64 bits,
  // against 8 in AIFF and WAVE.
  file.Text("caff").Be16(1).Be16(0);
  file.Text("desc").Be64(p.descSize).Double(p.rate).Text(p.format).Be32(p.flags).Be32(p.bytesPerPacket);
  // The leading 1 is the frames in a packet, which makes a packet and a frame the same thing for
  // uncompressed data.
  file.Be32(1).Be32(p.channels).Be32(p.bits);
  // The zero word is the edit count. It belongs to the chunk's size but not to the samples, hence
  // the 4 added in every dataSize.
  file.Text("data").Be64(p.dataSize).Be32(0).Zeros(p.dataBytes);
  return file.data;
}

// --- What a reader answers ---------------------------------------------------

struct Answer {
  OSErr status = noErr;
  OSType code = 0;
  int16_t channels = 0;
  int16_t bits = 0;
  // Starting at -1 lets a test tell a count of 0 that the reader wrote from one it never touched.
  int64_t frames = -1;
  int64_t dataOffset = -1;
  float rate = -1;
  uint32_t rateFixed = 0;
};

// Turns a code into its four characters, high byte first, so a failed comparison prints readable
// text instead of a number.
std::string CodeText(OSType code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += char(code >> shift);
  return text;
}

class AudioFileReaders : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTestFolder("audio_readers"); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Path(name), bytes);
    return Path(name);
  }

  // The caller owns the returned file and must close it with CloseFile. A failed open is recorded
  // but does not stop the test.
  static NativeFile Open(const std::string& path) {
    const FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &file), noErr) << path;
    return file;
  }

  static Answer Probe(const std::string& path) {
    Answer answer;
    const NativeFile file = Open(path);
    SoundDescription description{};
    // Filled with ones beforehand so that the check after the call proves the reader cleared it,
    // for refused files as well as good ones.
    description.firstWord = 0xFFFFFFFF;
    answer.status = OpenAudioForRead(file, &description, &answer.frames, &answer.dataOffset, &answer.rate);
    EXPECT_EQ(description.firstWord, 0u);
    answer.code = description.code;
    answer.channels = description.channels;
    answer.bits = description.bits;
    answer.rateFixed = description.rateFixed;
    CloseFile(file);
    return answer;
  }

  // Runs a tool of the system; the test fails when it fails.
  static void Run(const std::string& command) {
    // A failed ASSERT returns from Run only, so the calling test goes on to its next line with the
    // failure already recorded.
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  }

  std::string folder_;
};

// Where a chunk's body starts, found in the file's bytes by its id.
int64_t ChunkBody(const std::string& bytes, const char* id) {
  // Takes the first match anywhere in the file and skips a 4-byte id and a 4-byte size. In a CAF
  // file the size has 8 bytes, so the result falls 4 bytes short of the real body.
  const size_t at = bytes.find(id);
  return at == std::string::npos ? -1 : int64_t(at) + 8;
}

// --- Files of other tools ------------------------------------------------------

struct ForeignCase {
  const char* name;
  // Either one of four short names that the test turns into sox options, or the ffmpeg options
  // placed between kLavfi and the path.
  const char* command;  // writes the file %s; 1000 frames each
  OSType code;
  int16_t channels;
  int16_t bits;
  float rate;
  const char* dataId;  // the chunk whose body holds the samples
  // SSND needs 8 for its two leading words. CAF also needs 8: 4 for the longer size field that
  // ChunkBody does not count and 4 for the edit count.
  int64_t dataSkip;    // bytes between that body's start and the first frame
};

// The first %s takes the encoding options and the second the path. The s in 1000s means samples,
// not seconds.
constexpr char kSine44[] = "sox -r 44100 -n -c 2 %s %s synth 1000s sine 440";
constexpr char kLavfi[] =
    "ffmpeg -hide_banner -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=48000 -af atrim=end_sample=1000";

std::string Format(const char* pattern, const std::string& a, const std::string& b = "") {
  char text[512];
  // Text past 511 characters is cut off, so the pattern, options and path together must stay below
  // that.
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
  return text;
}

TEST_F(AudioFileReaders, FilesOfOtherToolsGiveTheirCodeFramesAndData) {
  // Big-endian integers share kSampleNone at 16 and 24 bits, and the bit count tells them apart.
  // Little-endian ones have a code for each width: kSampleSowt for 16 and kSample42ni for 24.
  const ForeignCase cases[] = {
      {"s16.wav", "sox16", kSampleSowt, 2, 16, 44100, "data", 0},
      {"s24.wav", "sox24", kSample42ni, 2, 24, 44100, "data", 0},
      {"f32.wav", "soxfloat", kSample23lf, 2, 32, 44100, "data", 0},
      {"ext24.wav", "-c:a pcm_s24le -ac 2", kSample42ni, 2, 24, 48000, "data", 0},
      {"s16.aif", "sox16", kSampleNone, 2, 16, 44100, "SSND", 8},
      {"f32.aifc", "soxaifcfloat", kSampleFl32, 2, 32, 44100, "SSND", 8},
      {"sowt.aifc", "-c:a pcm_s16le -ac 1 -f aiff", kSampleSowt, 1, 16, 48000, "SSND", 8},
      {"s16le.caf", "-c:a pcm_s16le -ac 1 -f caf", kSampleSowt, 1, 16, 48000, "data", 8},
      {"s24be.caf", "-c:a pcm_s24be -ac 2 -f caf", kSampleNone, 2, 24, 48000, "data", 8},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    const std::string command = c.command;
    if (command == "sox16") {
      Run(Format(kSine44, "-b 16 -e signed-integer", path));
    } else if (command == "sox24") {
      Run(Format(kSine44, "-b 24 -e signed-integer", path));
    } else if (command == "soxfloat") {
      Run(Format(kSine44, "-b 32 -e floating-point", path));
    } else if (command == "soxaifcfloat") {
      Run(Format(kSine44, "-b 32 -e floating-point -t aifc", path));
    } else {
      Run(std::string(kLavfi) + " " + command + " " + path);
    }
    const std::string bytes = ReadFileBytes(path);
    // The first two bytes of the 'fmt ' body are the format tag, low byte first. Without this
    // check a change in ffmpeg could turn the case into a second plain 24-bit file, and the
    // extensible form would go untested unnoticed.
    if (std::string(c.name) == "ext24.wav") {
      const int64_t format = ChunkBody(bytes, "fmt ");
      ASSERT_GT(format, 0);
      ASSERT_EQ(uint8_t(bytes[size_t(format)]) | uint8_t(bytes[size_t(format) + 1]) << 8, 0xFFFE)
          << "ffmpeg no longer writes this file as EXTENSIBLE";
    }
    const Answer answer = Probe(path);
    ASSERT_EQ(answer.status, noErr);
    EXPECT_EQ(CodeText(answer.code), CodeText(c.code));
    EXPECT_EQ(answer.channels, c.channels);
    EXPECT_EQ(answer.bits, c.bits);
    EXPECT_EQ(answer.rate, c.rate);
    // The fixed rate has 16 bits of whole hertz above 16 bits of fraction, so 44100 becomes 44100
    // x 65536 = 2890137600, which still fits in 32 bits.
    EXPECT_EQ(answer.rateFixed, uint32_t(c.rate) << 16);
    EXPECT_EQ(answer.frames, 1000);
    EXPECT_EQ(answer.dataOffset, ChunkBody(bytes, c.dataId) + c.dataSkip);
  }
}

TEST_F(AudioFileReaders, CompressedWaveIsRefusedAsCompressed) {
  const std::string path = Path("adpcm.wav");
  Run(std::string(kLavfi) + " -c:a adpcm_ms " + path);
  const Answer answer = Probe(path);
  EXPECT_EQ(answer.status, kErrAudioCompressed);
  EXPECT_EQ(answer.frames, 0);
  // Format tags 0 and 2 were once read as PCM: they are not.
  for (uint16_t tag : {0, 2, 6, 7, 85, 0x161}) {
    // Everything but the tag keeps its valid default, so the tag alone must cause the refusal.
    WaveParts parts;
    parts.tag = tag;
    EXPECT_EQ(Probe(Write("tag.wav", Wave(parts))).status, kErrAudioCompressed) << tag;
  }
}

TEST_F(AudioFileReaders, ReadsNeverMoveTheFilesPosition) {
  const std::string path = Write("position.aif", Aiff({}));
  const NativeFile file = Open(path);
  // Position 5 lies inside the FORM size. A reader that started from the current position would
  // not recognise the file, and one that seeks without restoring would leave another number
  // behind.
  ASSERT_EQ(SeekFile(file, kSeekFromStart, 5), noErr);
  SoundDescription description{};
  int64_t frames = 0, offset = 0;
  float rate = 0;
  EXPECT_EQ(OpenAudioForRead(file, &description, &frames, &offset, &rate), noErr);
  uint64_t position = 0;
  EXPECT_EQ(GetFilePosition64(file, &position), noErr);
  EXPECT_EQ(position, 5u);
  CloseFile(file);
}

// --- Headers of our own making -----------------------------------------------

struct HeaderCase {
  const char* name;
  std::string bytes;
  OSErr status;
  OSType code;
  int16_t bits;
  int64_t frames;
  int64_t dataOffset;
};

// Overwrites the four bytes at `at`, which must all lie inside the string. The string is taken by
// value, so the caller's copy is unchanged. The offsets used are 4 for the FORM size, 16 for
// COMM's and 40 for that of a WAVE file's 'data'.
std::string WithSize(std::string bytes, size_t at, uint32_t size, bool bigEndian) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(size >> (bigEndian ? 24 - 8 * i : 8 * i));
  return bytes;
}

TEST_F(AudioFileReaders, HeadersGiveTheirFormatOrAStatus) {
  const size_t aiffData = 12 + 26 + 16;  // FORM, COMM, SSND header
  const size_t aifcData = 12 + 32 + 16;
  AiffParts soundFirst;
  soundFirst.soundFirst = true;
  AiffParts noSound;
  noSound.noSound = true;
  AiffParts in24;
  in24.compression = "in24";
  in24.bits = 0;  // the type alone gives the size
  in24.dataBytes = 24;
  AiffParts longCount;
  // The header claims a million frames over 16 bytes of samples, and the answer must be the 4 that
  // are there.
  longCount.frames = 1000000;
  AiffParts oddCount;
  oddCount.dataBytes = 15;  // three whole frames and a stray byte
  AiffParts floats;
  // The size field stays at 16 bits, yet the answer must be 32: for this type the code decides, as
  // with in24.
  floats.compression = "FL32";
  floats.dataBytes = 32;
  AiffParts sixtyFour;
  sixtyFour.compression = "fl64";
  sixtyFour.bits = 64;
  AiffParts littleWide;
  littleWide.compression = "42ni";
  littleWide.bits = 24;
  littleWide.dataBytes = 24;
  // The 16 bytes could hold 16 frames of one byte, but COMM states 4, and 4 is expected. The
  // smaller of the stated and the stored count wins, in both directions.
  AiffParts mono8;
  mono8.channels = 1;
  mono8.bits = 8;
  // A COMM of 17 bytes, and the same file with a COMM of 20 (a type cut short).
  std::string shortComm = Aiff({});
  shortComm = WithSize(shortComm, 16, 17, true);
  // 20 bytes are more than the 18 fixed ones but leave only 2 of the type's 4.
  std::string cutType = WithSize(Aiff({}), 16, 20, true);
  // An unknown chunk of size 0xFFFFFFFF before COMM.
  std::string hugeAiff = Aiff({});
  // Offset 12 is just after the FORM header. The next chunk would be at 12 + 8 + 0xFFFFFFFF, which
  // in 32 bits wraps round to 19, back inside the file; the reader has to run off the end instead
  // and report that. The explicit length 8 fixes the string's size.
  hugeAiff.insert(12, std::string("JUNK\xFF\xFF\xFF\xFF", 8));
  // The same in a WAVE file before 'data', and a 'data' of 0xFFFFFFFF.
  std::string hugeWave = Wave({});
  // Offset 36 is the end of 'fmt ', so the format is already known when the search for 'data' runs
  // past the end.
  hugeWave.insert(36, std::string("LIST\xFF\xFF\xFF\xFF", 8));
  // Unlike an unknown chunk of that size, a 'data' chunk that claims too much is accepted and
  // clipped to the 4 frames the file holds.
  const std::string openData = WithSize(Wave({}), 40, 0xFFFFFFFF, false);
  WaveParts wave24;
  wave24.bits = 24;
  wave24.dataBytes = 24;
  WaveParts wave12;  // 12 bits stored in whole 16-bit samples
  wave12.bits = 12;
  WaveParts badAlign;
  // Stereo at 16 bits needs 4 bytes a frame, so 6 contradicts the other fields. The reader answers
  // with the code 'unkn'.
  badAlign.blockAlign = 6;
  WaveParts waveFloat;
  waveFloat.tag = 3;
  waveFloat.bits = 32;
  waveFloat.dataBytes = 32;
  WaveParts halfFloat;
  // The bits stay at 16: a float tag with a width other than 32 is refused but still named as
  // float.
  halfFloat.tag = 3;
  std::string oddChunk = Wave({});
  // The size says 3 while the chunk takes 8 + 3 + 1 = 12 bytes. A reader that forgot the pad byte
  // would look for 'data' one byte early. The literal holds zero bytes, so its length is given.
  oddChunk.insert(36, std::string("odd \x03\x00\x00\x00xyz\x00", 12));  // padded to 4
  CafParts little24;
  // Under 'lpcm', bit 1 of the flags means float and bit 2 little-endian: 0 is expected as
  // kSampleNone, 2 as kSample42ni, 3 as kSample23lf and 1 as kSampleFl32.
  little24.flags = 2;
  little24.bits = 24;
  little24.bytesPerPacket = 6;
  little24.dataSize = 4 + 24;
  little24.dataBytes = 24;
  CafParts littleFloat;
  littleFloat.flags = 3;
  littleFloat.bits = 32;
  littleFloat.bytesPerPacket = 8;
  littleFloat.dataSize = 4 + 32;
  littleFloat.dataBytes = 32;
  CafParts bigFloat = littleFloat;
  bigFloat.flags = 1;
  // The program's own CAF files name little-endian data by its code.
  CafParts ownSowt;
  ownSowt.format = "sowt";
  CafParts ownFloat = littleFloat;
  ownFloat.format = "23lf";
  // The little-endian bit is missing here, so the flags alone would give kSampleFl32. The code
  // must win.
  ownFloat.flags = 1;
  CafParts packets0;
  packets0.format = "aac ";
  // Compressed formats with packets of varying size state 0 here, so the reader must refuse before
  // it divides by it.
  packets0.bytesPerPacket = 0;
  CafParts ulaw;
  ulaw.format = "ulaw";
  ulaw.bytesPerPacket = 2;
  ulaw.bits = 8;
  CafParts openEnded;
  // All ones is -1 as a signed number, CAF's way of saying that the data runs to the end of the
  // file.
  openEnded.dataSize = ~uint64_t(0);
  CafParts pastEnd;
  pastEnd.dataSize = 4 + 4000;
  CafParts hugeChunk;
  // The largest signed 64-bit size: adding the chunk's position to it would overflow, so the end
  // has to be worked out another way.
  hugeChunk.dataSize = uint64_t(INT64_MAX);
  CafParts longDesc;
  longDesc.descSize = 40;
  CafParts wrongPacket;  // packets of another size than a frame
  wrongPacket.bytesPerPacket = 2;
  // File header, 'desc' header, 'desc' body, then the 'data' header with its edit count: 68 bytes.
  const size_t cafData = 8 + 12 + 32 + 16;
  // Each frame count is what the bytes present can hold, capped by the header. In rows whose
  // status is neither noErr nor kErrAudioCompressed, the zeros after the status are fillers that
  // are not compared.
  const HeaderCase cases[] = {
      {"aiff", Aiff({}), noErr, kSampleNone, 16, 4, aiffData},
      {"sound before common", Aiff(soundFirst), noErr, kSampleNone, 16, 4, 12 + 16},
      {"no sound chunk", Aiff(noSound), kErrEndOfFile, 0, 0, 0, 0},
      {"aifc in24", Aiff(in24), noErr, kSampleNone, 24, 4, aifcData},
      {"aifc FL32", Aiff(floats), noErr, kSampleFl32, 32, 4, aifcData},
      {"aifc 42ni", Aiff(littleWide), noErr, kSample42ni, 24, 4, aifcData},
      {"aifc fl64", Aiff(sixtyFour), kErrAudioCompressed, kSampleFl64, 64, 0, aifcData},
      {"8-bit mono", Aiff(mono8), noErr, kSampleNone, 8, 4, aiffData},
      {"frames past the data", Aiff(longCount), noErr, kSampleNone, 16, 4, aiffData},
      {"odd data", Aiff(oddCount), noErr, kSampleNone, 16, 3, aiffData},
      {"comm of 17", shortComm, kErrRecordBadSize, 0, 0, 0, 0},
      {"comm of 20", cutType, kErrRecordBadSize, 0, 0, 0, 0},
      {"aiff chunk of 0xFFFFFFFF", hugeAiff, kErrEndOfFile, 0, 0, 0, 0},
      {"wave", Wave({}), noErr, kSampleSowt, 16, 4, 44},
      {"wave 24", Wave(wave24), noErr, kSample42ni, 24, 4, 44},
      {"wave 12 bits", Wave(wave12), noErr, kSampleSowt, 16, 4, 44},
      {"wave float", Wave(waveFloat), noErr, kSample23lf, 32, 4, 44},
      {"wave 16-bit float", Wave(halfFloat), kErrAudioCompressed, kSample23lf, 16, 0, 44},
      {"wave frames of another shape", Wave(badAlign), kErrAudioCompressed, FourCC("unkn"), 16, 0, 44},
      {"wave odd chunk", oddChunk, noErr, kSampleSowt, 16, 4, 44 + 12},
      {"wave chunk of 0xFFFFFFFF", hugeWave, kErrEndOfFile, 0, 0, 0, 0},
      {"wave data of 0xFFFFFFFF", openData, noErr, kSampleSowt, 16, 4, 44},
      {"caf big-endian", Caf({}), noErr, kSampleNone, 16, 4, cafData},
      {"caf 42ni", Caf(little24), noErr, kSample42ni, 24, 4, cafData},
      {"caf 23lf", Caf(littleFloat), noErr, kSample23lf, 32, 4, cafData},
      {"caf fl32", Caf(bigFloat), noErr, kSampleFl32, 32, 4, cafData},
      {"caf named sowt", Caf(ownSowt), noErr, kSampleSowt, 16, 4, cafData},
      {"caf named 23lf", Caf(ownFloat), noErr, kSample23lf, 32, 4, cafData},
      {"caf packets of 0", Caf(packets0), kErrAudioCompressed, FourCC("aac "), 16, 0, cafData},
      {"caf ulaw", Caf(ulaw), kErrAudioCompressed, FourCC("ulaw"), 8, 0, cafData},
      {"caf open-ended", Caf(openEnded), noErr, kSampleNone, 16, 4, cafData},
      {"caf data past the end", Caf(pastEnd), noErr, kSampleNone, 16, 4, cafData},
      {"caf chunk past any file", Caf(hugeChunk), noErr, kSampleNone, 16, 4, cafData},
      {"caf desc of 40", Caf(longDesc), kErrAudioCompressed, 0, 0, 0, 0},
      {"caf packets unlike frames", Caf(wrongPacket), kErrAudioCompressed, kSampleNone, 16, 0, cafData},
      {"empty", "", kErrEndOfFile, 0, 0, 0, 0},
      {"text", "just some text that names no format", kErrUnreadableSamples, 0, 0, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name without an extension serves all the formats, so the type can be told from the
    // bytes alone.
    const Answer answer = Probe(Write("case", c.bytes));
    EXPECT_EQ(answer.status, c.status);
    // A refusal as compressed still reports the format and data offset it found, with 0 frames.
    // After the other errors only the status counts.
    if (c.status != noErr && c.status != kErrAudioCompressed) continue;
    EXPECT_EQ(CodeText(answer.code), CodeText(c.code));
    EXPECT_EQ(answer.bits, c.bits);
    EXPECT_EQ(answer.frames, c.frames);
    EXPECT_EQ(answer.dataOffset, int64_t(c.dataOffset));
    // Every header here is at 44100 Hz but the CAF ones, at 48000 (a
    // refused 'desc' gives none).
    if (c.code != 0)
      EXPECT_EQ(answer.rateFixed, (c.bytes.compare(0, 4, "caff") == 0 ? 48000u : 44100u) << 16);
  }
}

TEST_F(AudioFileReaders, FormatsTheEngineDoesNotPlayAreRefused) {
  struct Unplayable {
    const char* name;
    int16_t channels;
    int16_t bits;
    double rate;
    OSErr status;
  };
  // Each row spoils one property and is tried in AIFF, CAF and, where it can be written, WAVE. Bad
  // channels or bits give kErrAudioCompressed, bad rates kErrAudioRateRange.
  const Unplayable cases[] = {
      {"no channel", 0, 16, 44100, kErrAudioCompressed},
      {"three channels", 3, 16, 44100, kErrAudioCompressed},
      {"negative channels", -2, 16, 44100, kErrAudioCompressed},
      {"0 bits", 2, 0, 44100, kErrAudioCompressed},
      {"33 bits", 2, 33, 44100, kErrAudioCompressed},
      {"rate 0", 2, 16, 0, kErrAudioRateRange},
      {"negative rate", 2, 16, -44100, kErrAudioRateRange},
      {"infinite rate", 2, 16, HUGE_VAL, kErrAudioRateRange},
      {"rate not a number", 2, 16, std::nan(""), kErrAudioRateRange},
      {"rate beyond a float", 2, 16, 1e300, kErrAudioRateRange},
      {"rate just below the lowest", 2, 16, kLowestFileRate - 1, kErrAudioRateRange},
      {"rate just above the highest", 2, 16, kHighestFileRate + 1, kErrAudioRateRange},
      {"four gigahertz", 2, 16, 4294967295.0, kErrAudioRateRange},
  };
  for (const Unplayable& c : cases) {
    SCOPED_TRACE(c.name);
    AiffParts aiff;
    aiff.channels = c.channels;
    aiff.bits = c.bits;
    aiff.rate = c.rate;
    Answer answer = Probe(Write("aiff", Aiff(aiff)));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.frames, 0);
    CafParts caf;
    // A count of -2 becomes 4294967294 in CAF's unsigned field, so the reader must not narrow it
    // to 16 bits before checking it.
    caf.channels = uint32_t(c.channels);
    caf.bits = uint32_t(c.bits);
    caf.rate = c.rate;
    caf.bytesPerPacket = 0;  // never a divisor
    answer = Probe(Write("caf", Caf(caf)));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.frames, 0);
    WaveParts wave;
    // WAVE channels are unsigned here, so a negative count is written as 0, which has to be
    // refused too.
    wave.channels = uint16_t(std::max<int16_t>(c.channels, 0));
    wave.bits = uint16_t(c.bits);
    // WAVE stores its rate as a 32-bit integer. Negative, infinite and oversized rates are left
    // out because converting them would be undefined in C++; a NaN fails both comparisons and is
    // left out as well.
    if (c.rate >= 0 && c.rate <= 4294967295.0) {
      wave.rate = uint32_t(c.rate);
      answer = Probe(Write("wave", Wave(wave)));
      EXPECT_EQ(answer.status, c.channels < 0 ? kErrAudioCompressed : c.status);
      EXPECT_EQ(answer.frames, 0);
    }
  }
}

// Floats are read as 32-bit words: a 64-bit float under any float code is
// refused (a CAF '23lf' of 64 bits once passed; the fuzz corpus keeps it).
TEST_F(AudioFileReaders, FloatsOfSixtyFourBitsAreRefused) {
  const std::string data = TestDataPath("");
  // Cuts the path of the test data back to the folder that holds both tests and fuzz.
  const std::string corpus = data.substr(0, data.rfind("/tests/data")) + "/fuzz/corpus/audio_file_open_fuzz/";
  Answer answer = Probe(corpus + "lf64.caf");
  EXPECT_EQ(answer.status, kErrAudioCompressed);
  EXPECT_EQ(answer.frames, 0);
  for (const char* code : {"23lf", "fl32", "fl64"}) {
    SCOPED_TRACE(code);
    CafParts caf;
    caf.format = code;
    caf.channels = 1;
    caf.bits = 64;
    // One channel of 8 bytes, so the packet size agrees with the frame and only the width of the
    // float can be the reason for refusal.
    caf.bytesPerPacket = 8;
    answer = Probe(Write("lf64.caf", Caf(caf)));
    EXPECT_EQ(answer.status, kErrAudioCompressed);
    // AIFC's 'fl32' names 32-bit floats whatever its size field says.
    if (std::strcmp(code, "fl32") == 0) continue;
    AiffParts aifc;
    aifc.compression = code;
    aifc.channels = 1;
    aifc.bits = 64;
    answer = Probe(Write("fl64.aifc", Aiff(aifc)));
    EXPECT_EQ(answer.status, kErrAudioCompressed);
  }
}

// A file cut short after its header was written: its frames are those it
// holds, and the frames its header states are told apart.
TEST_F(AudioFileReaders, FilesCutShortTellTheFramesTheirHeaderStates) {
  WaveParts wave;
  wave.dataBytes = 4000;  // 1000 frames
  AiffParts aiff;
  aiff.frames = 1000;
  aiff.dataBytes = 4000;
  CafParts caf;
  caf.dataBytes = 4000;
  caf.dataSize = 4 + 4000;
  CafParts open;
  open.dataBytes = 4000;
  open.dataSize = ~uint64_t(0);
  const struct {
    const char* name;
    std::string bytes;
    int64_t whole;  // frames the header states
  } cases[] = {{"wave", Wave(wave), 1000}, {"aiff", Aiff(aiff), 1000}, {"caf", Caf(caf), 1000},
               {"open-ended caf", Caf(open), -1}};
  for (const auto& c : cases) {
    // The cuts take sample bytes only and leave 1000, 900 and 0 whole frames. With 3999 bytes gone
    // a single byte is left, and the file must still open with noErr.
    for (const size_t cut : {size_t(0), size_t(400), size_t(3999)}) {
      SCOPED_TRACE(testing::Message() << c.name << " less " << cut << " bytes");
      const std::string path = Write("cut", c.bytes.substr(0, c.bytes.size() - cut));
      const NativeFile file = Open(path);
      SoundDescription description{};
      int64_t frames = -1, offset = -1, stated = -1;
      float rate = 0;
      ASSERT_EQ(OpenAudioForRead(file, &description, &frames, &offset, &rate, &stated), noErr);
      CloseFile(file);
      EXPECT_EQ(frames, int64_t(4000 - cut) / 4);
      // An open-ended CAF states no length, so the stated count must equal the frames found.
      EXPECT_EQ(stated, c.whole < 0 ? frames : c.whole);
    }
  }
}

TEST_F(AudioFileReaders, EveryTruncationGivesAStatusOrFramesInsideWhatIsLeft) {
  AiffParts aifc;
  aifc.compression = "sowt";
  const std::string files[] = {Aiff({}), Aiff(aifc), Wave({}), Caf({}), Caf([] {
                                 CafParts open;
                                 open.dataSize = ~uint64_t(0);
                                 return open;
                               }())};
  for (const std::string& whole : files) {
    // Runs from the empty file to the whole one, so the cut falls at every byte of every header
    // field once.
    for (size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE(testing::Message() << whole.substr(0, 4) << " cut to " << length);
      const Answer answer = Probe(Write("cut", whole.substr(0, length)));
      if (answer.status != noErr) {
        EXPECT_EQ(answer.frames, 0);
        continue;
      }
      const int64_t frameBytes = answer.channels * ((answer.bits + 7) / 8);
      EXPECT_GE(answer.dataOffset, 0);
      EXPECT_LE(answer.dataOffset + answer.frames * frameBytes, int64_t(length));
      // The uncut file must give all 4 frames; otherwise a reader that always answered 0 would
      // pass.
      if (length == whole.size()) EXPECT_EQ(answer.frames, 4);
    }
  }
}

TEST_F(AudioFileReaders, TheId3ChunkGivesTitleArtistAlbumAndYear) {
  const std::string longTitle(80, 'T');
  Bytes tag;
  tag.Text("ID3").Byte(2).Byte(0).Byte(0).Be32(0);  // version 2.2, sizes unread
  auto frame = [&tag](const char* id, const std::string& text) {
    // A version 2.2 frame has a three-letter id and a 24-bit size, written here as a zero byte and
    // a Be16. The size counts the encoding byte, 0 for Latin-1, as well as the text.
    tag.Text(id).Byte(0).Be16(uint32_t(text.size() + 1)).Byte(0).data += text;
  };
  frame("TT2", longTitle);
  // A picture frame the metadata has no use for. It must be stepped over by its size, or the
  // artist after it is lost.
  frame("PIC", std::string(40, 'p'));
  frame("TP1", "Artist");
  // The zero byte inside the name must be dropped, giving "Album" rather than ending the text at
  // "Al".
  frame("TAL", std::string("Al\0bum", 6));
  frame("TYE", "1987");
  // Zero padding where another frame id would stand; it must end the tag.
  tag.Zeros(2);
  Bytes chunk;
  chunk.Text("ID3 ").Be32(uint32_t(tag.data.size())).data += tag.data;
  // The pad byte is not part of the chunk's size. The tag comes to 183 bytes here, so it is added.
  if (tag.data.size() % 2 != 0) chunk.Zeros(1);
  std::string file = Aiff({}) + chunk.data;
  file = WithSize(file, 4, uint32_t(file.size() - 8), true);

  const NativeFile handle = Open(Write("tagged.aif", file));
  SoundDescription format{};
  int64_t frames = 0, offset = 0;
  float rate = 0;
  AudioFileMetadata metadata;
  // Filled with a pattern so that a field the reader leaves unset cannot pass for an empty or
  // correct one.
  std::memset(&metadata, 0x55, sizeof metadata);
  ASSERT_EQ(ReadAiffChunks(&format, handle, &frames, &offset, &rate, &metadata), noErr);
  CloseFile(handle);
  EXPECT_EQ(frames, 4);
  // The texts carry their length in the first byte. The title holds at most 63 characters, so the
  // 80 written are cut.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(metadata.title + 1), metadata.title[0]), longTitle.substr(0, 63));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(metadata.artist + 1), metadata.artist[0]), "Artist");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(metadata.album + 1), metadata.album[0]), "Album");
  EXPECT_EQ(metadata.year, 1987);

  // A tag that claims more than its chunk holds is read only as far as the
  // chunk goes.
  std::string cut = Aiff({});
  Bytes lying;
  // This frame has no encoding byte: the text follows the size at once, and its first letter must
  // survive.
  lying.Text("ID3 ").Be32(0xFFFFFF00).Text("ID3").Byte(2).Zeros(6).Text("TT2").Byte(0xFF).Be16(0xFFFF).Text("Cut");
  // The FORM size is not raised, so the chunk lies past the end that the header states and is
  // still expected to be read.
  cut += lying.data;
  const NativeFile lyingHandle = Open(Write("lying.aif", cut));
  ASSERT_EQ(ReadAiffChunks(&format, lyingHandle, &frames, &offset, &rate, &metadata), noErr);
  CloseFile(lyingHandle);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(metadata.title + 1), metadata.title[0]), "Cut");
}

TEST_F(AudioFileReaders, RatesBeyondSixteenBitsKeepTheirFloatRate) {
  AiffParts high;
  high.rate = 96000;
  const Answer answer = Probe(Write("high.aif", Aiff(high)));
  ASSERT_EQ(answer.status, noErr);
  EXPECT_EQ(answer.rate, 96000.0f);
  // 96000 does not fit in the 16 bits of whole hertz; shifted, it would wrap to 30464. The fixed
  // rate sticks at its highest value instead, and the float carries the true one.
  EXPECT_EQ(answer.rateFixed, 0xFFFFFFFFu);
}

TEST(AudioFileRefusals, SayWhatIsWrongInTheFilesMessage) {
  int16_t resources = -1;
  OpenProgramResources(&resources, "audio_refusal_resources");
  // The message quotes only the last part of the path.
  const FileSpec spec = SpecOfPath("/music/take.wav");
  EXPECT_EQ(FileErrorText(&spec, kErrAudioCompressed),
            "\"take.wav\" cannot be opened. The audio data is compressed, or of a size or rate this program does "
            "not play.");
  EXPECT_EQ(FileErrorText(&spec, kErrUnreadableSamples),
            "\"take.wav\" cannot be opened. The audio is not stored in a format this program reads.");
  CloseProgramResources(&resources);
}

}  // namespace
