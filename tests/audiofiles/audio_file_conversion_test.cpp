// Compressed audio files in and out: files made in the test by the command-
// line encoders (sox, lame, flac, oggenc) are imported and their samples
// compared with those of the reference decoders (flac -d, mpg123, oggdec);
// damaged files of each format are refused within a time limit, leaving
// nothing behind; exports are checked by flac -t and ogginfo and decoded
// again. Plain conversions between layouts are checked against values the
// test computes.
#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/sync_movie.h"
#include "audiofiles/conversions.h"
#include "audiofiles/movie_conversions.h"
#include "model/audiofiles_hooks.h"
#include "audiofiles/mp3_encoder.h"
#include "audiofiles/track_audio_files.h"
#include "core/standin_user_feedback.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/media_import.h"
#include "midi/files/setup_record.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/text.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/forked_child.h"
#include "tests/support/test_env.h"

namespace {

// A damaged file must be refused well within this; a decoder that loops on
// it is stopped here.
constexpr int kDamagedFileLimitMs = 60000;

bool HaveTool(const char* name) { return RunTool(std::string("command -v ") + name).status == 0; }

// The samples of any file sox reads, as 32-bit integers (full scale 2^31),
// interleaved.
std::vector<int32_t> SamplesOf(const std::string& path) {
  const ToolOutput raw = RunTool("sox '" + path + "' -t s32 -");
  std::vector<int32_t> samples(raw.text.size() / sizeof(int32_t));
  std::memcpy(samples.data(), raw.text.data(), samples.size() * sizeof(int32_t));
  return samples;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      // Hidden files count: an unfinished file may be one.
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// The ratio of the error's power to the signal's (0.01 is 20 dB below
// it), at the shift of up to kLargestShift samples that gives the least:
// resamplers of different designs delay the sound differently.
// The signal's power is the same at every shift, so it is summed once;
// the inner loop runs over plain pointers, as these tests build unoptimised
// and the 513 passes over each file were most of the test's own time.
double ErrorPowerRatio(const std::vector<int32_t>& reference, const std::vector<int32_t>& decoded) {
  constexpr ptrdiff_t kLargestShift = 256;
  const ptrdiff_t end = ptrdiff_t(std::min(reference.size(), decoded.size())) - kLargestShift;
  const int32_t* const wanted = reference.data();
  double signal = 0;
  for (ptrdiff_t i = kLargestShift; i < end; ++i) signal += double(wanted[i]) * double(wanted[i]);
  if (!(signal > 0)) return 1.0;
  double best = 1.0;
  for (ptrdiff_t shift = -kLargestShift; shift <= kLargestShift; ++shift) {
    const int32_t* const got = decoded.data() + shift;
    double error = 0;
    for (ptrdiff_t i = kLargestShift; i < end; ++i) {
      const double difference = double(got[i]) - double(wanted[i]);
      error += difference * difference;
    }
    best = std::min(best, error / signal);
  }
  return best;
}

class AudioFileConversion : public TrackSong {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("conversion");
    media_ = folder_ + "/media";
    ASSERT_EQ(RunTool("mkdir -p '" + media_ + "'").status, 0);
    ASSERT_EQ(TbPathToFileSpec(media_.c_str(), &gMediaFolderSpec), noErr);
    savedRate_ = gAudioSampleRate;
    gAudioSampleRate = kEngineRate;
    MakeSong(1);
    ClearKeptFeedback();
  }

  void TearDown() override {
    gAudioSampleRate = savedRate_;
    gMediaFolderSpec = FileSpec{};
    TrackSong::TearDown();
    ClearAudioFileTable();
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Two sines (one per channel when stereo) made by sox.
  std::string Tone(const std::string& name, int rate, int channels, int bits) const {
    const std::string path = Path(name);
    const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                                std::to_string(bits) + " '" + path + "' synth 1.5 sine 440 sine 660 vol 0.5";
    EXPECT_EQ(RunTool(command).status, 0) << command;
    return path;
  }

  std::string Run(const std::string& command) const {
    const ToolOutput out = RunTool(command);
    EXPECT_EQ(out.status, 0) << command;
    return out.text;
  }

  // The one file in the media folder whose name starts with `stem`.
  std::string MadeFile(const std::string& stem) const {
    for (const std::string& name : FilesIn(media_)) {
      if (name.rfind(stem, 0) == 0) return media_ + "/" + name;
    }
    return "";
  }

  static std::string TrackName(const Track* t) {
    std::string name(reinterpret_cast<const char*>(t->name), kTrackNameLength);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  static constexpr float kEngineRate = 44100.0f;
  std::string folder_;
  std::string media_;
  float savedRate_ = 0;
};

// Every compressed format lands on a track named after the file, with the
// samples its reference decoder gives: exactly where both use the same
// library, within a stated error where the reference resamples its own way.
TEST_F(AudioFileConversion, CompressedFilesImportWithTheReferenceDecodersSamples) {
  for (const char* tool : {"lame", "mpg123", "flac", "oggenc", "oggdec", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string stereo = Tone("stereo.wav", 44100, 2, 16);
  const std::string mono = Tone("mono.wav", 44100, 1, 16);
  const std::string low = Tone("low.wav", 22050, 2, 16);
  const std::string deep = Tone("deep.wav", 48000, 2, 24);
  struct Case {
    const char* file;
    std::string encode;     // makes the file from the tones
    std::string reference;  // decodes it into ref.wav
    double errorRatio;      // 0: bit-exact
    OSType type;            // 0: the type the file's name gives
  };
  const std::string ref = "'" + Path("ref.wav") + "'";
  // "{}" stands for the file of the case.
  const std::string mpg123 = "mpg123 -q --stereo -r 44100 -w " + ref + " {}";
  const std::string flacReference = "flac -s -f -d -o " + ref + " {}";
  const std::string ffmpegReference = "ffmpeg -v error -y -i {} -c:a pcm_s16le " + ref;
  const auto ffmpeg = [](const std::string& input, const std::string& options) {
    return "ffmpeg -v error -y -i '" + input + "' " + options + " {}";
  };
  const Case cases[] = {
      {"cbr.mp3", "lame --quiet -b 128 '" + stereo + "' {}", mpg123, 0, 0},
      {"vbr.mp3", "lame --quiet -V 4 '" + stereo + "' {}", mpg123, 0, 0},
      {"mono.mp3", "lame --quiet -b 64 '" + mono + "' {}", mpg123, 0, 0},
      // The engine's rate is twice the file's: both decoders resample.
      {"low.mp3", "lame --quiet -b 64 '" + low + "' {}", mpg123, 0.01, 0},
      {"cd.flac", "flac -s -f '" + stereo + "' -o {}", flacReference, 0, 0},
      {"deep.flac", "flac -s -f '" + deep + "' -o {}", flacReference, 0, 0},
      {"vorbis.ogg", "oggenc -Q '" + stereo + "' -o {}", "oggdec -Q -b 16 -o " + ref + " {}", 0, 0},
      {"aac.m4a", ffmpeg(stereo, "-c:a aac -b:a 128k"), ffmpegReference, 0, 0},
      {"speech.opus", ffmpeg(stereo, "-c:a libopus"), ffmpegReference, 0, 0},
      // A movie: its sound comes in like any other file's.
      {"movie.mp4",
       "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1.5 -i '" + stereo +
           "' -c:v mpeg4 -c:a aac -shortest {}",
       ffmpegReference, 0, FourCC("WMFT")},
  };
  const auto withFile = [](std::string command, const std::string& path) {
    return command.replace(command.find("{}"), 2, "'" + path + "'");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Path(c.file);
    Run(withFile(c.encode, path));
    Run(withFile(c.reference, path));
    const FileSpec spec = SpecOfPath(path);
    ASSERT_EQ(ImportAudioFile(&spec, false, false, false, true, c.type, nullptr), noErr);
    const std::string stem(c.file, std::strchr(c.file, '.'));
    EXPECT_EQ(TrackName(gCurrentTrack), stem);
    const std::string made = MadeFile(stem);
    ASSERT_FALSE(made.empty());
    const std::vector<int32_t> expected = SamplesOf(Path("ref.wav"));
    const std::vector<int32_t> decoded = SamplesOf(made);
    ASSERT_FALSE(expected.empty());
    if (c.errorRatio == 0) {
      EXPECT_TRUE(decoded == expected) << decoded.size() << " samples against " << expected.size();
    } else {
      EXPECT_NEAR(double(decoded.size()), double(expected.size()), expected.size() * 0.01);
      EXPECT_LT(ErrorPowerRatio(expected, decoded), c.errorRatio);
    }
  }
  // Only the imported files are left: no intermediate stays behind.
  EXPECT_EQ(FilesIn(media_).size(), std::size(cases));
}

// A damaged file is refused with a status (the import's caller names the
// file in its message), within the time limit, and leaves no file behind.
TEST_F(AudioFileConversion, DamagedFilesAreRefusedWithoutHangingOrLeavingFiles) {
  for (const char* tool : {"lame", "flac", "oggenc", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string tone = Tone("tone.wav", 44100, 2, 16);
  Run("ffmpeg -v error -y -i '" + tone + "' -c:a aac '" + Path("good.m4a") + "'");
  Run("lame --quiet -b 128 '" + tone + "' '" + Path("good.mp3") + "'");
  Run("flac -s -f '" + tone + "' -o '" + Path("good.flac") + "'");
  Run("oggenc -Q '" + tone + "' -o '" + Path("good.ogg") + "'");
  const std::string mp3 = ReadFileBytes(Path("good.mp3"));
  const std::string flac = ReadFileBytes(Path("good.flac"));
  const std::string ogg = ReadFileBytes(Path("good.ogg"));
  const std::string m4a = ReadFileBytes(Path("good.m4a"));

  const auto truncated = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
  const auto corrupted = [](std::string bytes) {
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = char(0x5A ^ i);
    return bytes;
  };
  // FLAC's STREAMINFO after the marker and block header: the channel
  // count sits in bits 4-6 of byte 20 of the file; Ogg's identification
  // header gives the channels at byte 39 of the first page.
  const auto flacLyingChannels = [](std::string bytes) {
    bytes[20] = char(uint8_t(bytes[20]) | 0x0E);
    return bytes;
  };
  const auto oggLyingChannels = [](std::string bytes) {
    bytes[39] = char(1);
    return bytes;
  };
  struct Case {
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut.flac", truncated(flac)},
      {"corrupt.flac", corrupted(flac)},
      {"lying.flac", flacLyingChannels(flac)},
      {"cut.ogg", truncated(ogg).substr(0, 3000)},
      {"corrupt.ogg", corrupted(ogg)},
      {"lying.ogg", oggLyingChannels(ogg)},
      {"noise.mp3", std::string(20000, char(0x33))},
      {"header.mp3", mp3.substr(0, 200)},
      {"cut.m4a", truncated(m4a)},
      {"noise.m4a", std::string(20000, char(0x33))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFileBytes(Path(c.file), c.bytes);
    const FileSpec spec = SpecOfPath(Path(c.file));
    OSErr status = noErr;
    ASSERT_TRUE(RunForkedChild(&status, sizeof status, kDamagedFileLimitMs, [&](int pipe) {
      const OSErr result = ImportAudioFile(&spec, false, false, false, true, 0, nullptr);
      (void)!write(pipe, &result, sizeof result);
    })) << "the import did not end within the limit";
    EXPECT_NE(status, noErr);
    EXPECT_TRUE(FilesIn(media_).empty()) << FilesIn(media_).front();
  }
}

// A disk that fills up while a file is decoded ends the import with the
// write's status, whichever decoder runs, and no part-written file stays.
TEST_F(AudioFileConversion, AFailedWriteEndsTheImportAndLeavesNoFile) {
  for (const char* tool : {"lame", "flac", "oggenc", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string tone = Tone("tone.wav", 44100, 2, 16);
  const std::string files[] = {"full.mp3", "full.flac", "full.ogg", "full.m4a"};
  Run("lame --quiet '" + tone + "' '" + Path(files[0]) + "'");
  Run("flac -s -f '" + tone + "' -o '" + Path(files[1]) + "'");
  Run("oggenc -Q '" + tone + "' -o '" + Path(files[2]) + "'");
  Run("ffmpeg -v error -y -i '" + tone + "' '" + Path(files[3]) + "'");
  // The header and a few blocks go through; then the disk is full.
  constexpr int32_t kWritesBeforeFull = 4;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const FileSpec spec = SpecOfPath(Path(file));
    InjectFileWriteFault(kWritesBeforeFull, kErrDiskFull);
    const OSErr status = ImportAudioFile(&spec, false, false, false, true, 0, nullptr);
    InjectFileWriteFault(0, noErr);
    EXPECT_EQ(status, kErrDiskFull);
    EXPECT_TRUE(FilesIn(media_).empty()) << FilesIn(media_).front();
  }
}

// With no folder to make the decoded file in (the media folder is gone and
// the user chooses none), nothing is decoded and the import says so: never
// a success without a file.
TEST_F(AudioFileConversion, NoPlaceForTheDecodedFileIsNoSuccess) {
  for (const char* tool : {"lame", "flac", "oggenc"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string tone = Tone("tone.wav", 44100, 2, 16);
  Run("lame --quiet '" + tone + "' '" + Path("a.mp3") + "'");
  Run("flac -s -f '" + tone + "' -o '" + Path("a.flac") + "'");
  Run("oggenc -Q '" + tone + "' -o '" + Path("a.ogg") + "'");
  const std::vector<std::string> listed = FilesIn(folder_);
  const std::set<std::string> before(listed.begin(), listed.end());
  ASSERT_EQ(TbPathToFileSpec((folder_ + "/gone").c_str(), &gMediaFolderSpec), noErr);
  for (const char* file : {"a.mp3", "a.flac", "a.ogg"}) {
    SCOPED_TRACE(file);
    const FileSpec spec = SpecOfPath(Path(file));
    EXPECT_NE(ImportAudioFile(&spec, false, false, false, true, 0, nullptr), noErr);
    const std::vector<std::string> after = FilesIn(folder_);
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), before);
  }
}

// With no media folder set (a jukebox of files and no song), compressed
// files still convert: the intermediates go beside the destination and
// are gone afterwards, the samples are the reference decoder's, and a
// failed conversion leaves the file that was at the destination as it was.
TEST_F(AudioFileConversion, ConversionsNeedNoMediaFolder) {
  for (const char* tool : {"lame", "mpg123", "flac", "oggenc"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  gMediaFolderSpec = FileSpec{};
  const std::string tone = Tone("tone.wav", 44100, 2, 16);
  const std::string out = folder_ + "/out";
  ASSERT_EQ(RunTool("mkdir -p '" + out + "'").status, 0);
  Run("lame --quiet '" + tone + "' '" + Path("a.mp3") + "'");
  Run("flac -s -f '" + tone + "' -o '" + Path("a.flac") + "'");
  Run("oggenc -Q '" + tone + "' -o '" + Path("a.ogg") + "'");
  Run("mpg123 -q -w '" + Path("mp3.wav") + "' '" + Path("a.mp3") + "'");
  struct Case {
    const char* source;
    OSType type;
    OSType target;
    const char* destination;
    const char* reference;  // what the made file's samples equal, or none
  };
  const Case cases[] = {
      {"a.flac", kFileTypeFlac, kFileTypeWave, "flac.wav", "tone.wav"},
      {"a.mp3", kFileTypeMp3, kFileTypeWave, "mp3.wav", "mp3.wav"},
      {"a.ogg", kFileTypeOgg, kFileTypeAiff, "ogg.aif", nullptr},
      {"a.flac", kFileTypeFlac, kFileTypeFlac, "again.flac", "tone.wav"},  // decoded and encoded again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    const FileSpec source = SpecOfPath(Path(c.source));
    const std::string made = out + "/" + c.destination;
    FileSpec destination = SpecOfPath(made);
    ExportSettings settings = {};
    settings.fileType = c.target;
    ASSERT_EQ(ConvertAudioFile(&source, &destination, c.type, kConvertingAudioMessage, &settings), noErr);
    if (c.reference != nullptr) {
      EXPECT_TRUE(SamplesOf(made) == SamplesOf(Path(c.reference)));
    } else {
      EXPECT_EQ(SamplesOf(made).size(), SamplesOf(tone).size());
    }
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{c.destination});
    ASSERT_EQ(RunTool("rm '" + made + "'").status, 0);
  }

  std::string corrupt = ReadFileBytes(Path("a.flac"));
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = char(0x5A ^ i);
  WriteFileBytes(Path("corrupt.flac"), corrupt);
  const std::string kept = out + "/kept.wav";
  ASSERT_EQ(RunTool("cp '" + tone + "' '" + kept + "'").status, 0);
  const std::string before = ReadFileBytes(kept);
  const FileSpec source = SpecOfPath(Path("corrupt.flac"));
  FileSpec destination = SpecOfPath(kept);
  ExportSettings settings = {};
  settings.fileType = kFileTypeWave;
  EXPECT_NE(ConvertAudioFile(&source, &destination, kFileTypeFlac, kConvertingAudioMessage, &settings), noErr);
  EXPECT_TRUE(ReadFileBytes(kept) == before);
  EXPECT_EQ(FilesIn(out), std::vector<std::string>{"kept.wav"});
}

// Exports: FLAC bit-exact with its source whatever the source's byte order,
// with the tags the export set and no others; Ogg Vorbis valid for ogginfo,
// with well-formed comments, close to its source.
TEST_F(AudioFileConversion, ExportsToFlacAndOggReadBackByTheReferenceTools) {
  for (const char* tool : {"flac", "metaflac", "ogginfo", "vorbiscomment", "ffmpeg"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  AudioFileMetadata tags = {};
  TbStringCopyCToPascal("Song", tags.title);
  TbStringCopyCToPascal("Band", tags.artist);
  tags.year = 2026;
  struct Case {
    const char* source;
    OSType sourceType;
    int bits;
  };
  const Case cases[] = {
      {"little16.wav", kFileTypeWave, 16},  // little-endian samples
      {"big24.aiff", kFileTypeAiff, 24},    // big-endian samples
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = Tone(c.source, 44100, 2, c.bits);
    const FileSpec sourceSpec = SpecOfPath(source);
    ExportSettings settings = {};
    settings.fileType = kFileTypeFlac;
    settings.tags = &tags;
    FileSpec flac = {};
    ASSERT_EQ(ConvertAudioFile(&sourceSpec, &flac, c.sourceType, kPreparingExportMessage, &settings), noErr);
    const std::string flacPath = SpecPath(&flac);
    EXPECT_EQ(RunTool("flac -s -t '" + flacPath + "'").status, 0);
    EXPECT_TRUE(SamplesOf(flacPath) == SamplesOf(source)) << "bit-exact";
    const std::string flacTags = Run("metaflac --export-tags-to=- '" + flacPath + "'");
    EXPECT_EQ(flacTags, "TITLE=Song\nARTIST=Band\nDATE=2026\n");

    settings = {};
    settings.fileType = kFileTypeOgg;
    settings.tags = &tags;
    FileSpec ogg = {};
    ASSERT_EQ(ConvertAudioFile(&sourceSpec, &ogg, c.sourceType, kPreparingExportMessage, &settings), noErr);
    const std::string oggPath = SpecPath(&ogg);
    const ToolOutput info = RunTool("ogginfo '" + oggPath + "' 2>&1");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.text.find("WARNING"), std::string::npos) << info.text;
    EXPECT_EQ(Run("vorbiscomment -l '" + oggPath + "'"), "ENCODER=Kestel\nTitle=Song\nArtist=Band\nYear=2026\n");
    const std::string decoded = Path("decoded.wav");
    Run("ffmpeg -v error -y -i '" + oggPath + "' -c:a pcm_s16le '" + decoded + "'");
    EXPECT_LT(ErrorPowerRatio(SamplesOf(source), SamplesOf(decoded)), 0.01);
  }
  // Only the two exports of each source: the intermediates are gone.
  EXPECT_EQ(FilesIn(media_).size(), 2 * std::size(cases));

  // An export that names no bit rate takes the preferences' MP3 bit rate:
  // 320 kbit/s is quality 320 x 0.003125 = 1.0, oggenc's -q 10, whose
  // stream states the same nominal bit rate.
  if (!HaveTool("oggenc")) return;
  const auto savedSettings = gAudioFilesHooks.GetMp3EncoderSettings;
  gAudioFilesHooks.GetMp3EncoderSettings = [] {
    static uint8_t settings[kMp3SettingsBytes] = {};
    StoreField<int32_t>(settings, kMp3BitRateAt, 320);
    return settings;
  };
  const std::string source = Path("little16.wav");
  const FileSpec sourceSpec = SpecOfPath(source);
  ExportSettings settings = {};
  settings.fileType = kFileTypeOgg;
  FileSpec ogg = {};
  const OSErr exported = ConvertAudioFile(&sourceSpec, &ogg, kFileTypeWave, kPreparingExportMessage, &settings);
  gAudioFilesHooks.GetMp3EncoderSettings = savedSettings;
  ASSERT_EQ(exported, noErr);
  const auto nominal = [this](const std::string& path) {
    const std::string info = Run("ogginfo '" + path + "'");
    const size_t at = info.find("Nominal bitrate");
    return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
  };
  const std::string reference = Path("reference.ogg");
  Run("oggenc -Q -q 10 -o '" + reference + "' '" + source + "'");
  EXPECT_FALSE(nominal(reference).empty());
  EXPECT_EQ(nominal(SpecPath(&ogg)), nominal(reference));
}

// MP3 exports through the encoder library: ffprobe reads the stream at the
// export rate with the source's channels, and ffmpeg's own decoder gives
// the source back within the codec's error. A render handed on for MP3
// gets its file beside the render's in the media folder, at the bit rate of
// the preferences' MP3 settings.
TEST_F(AudioFileConversion, Mp3ExportsReadBackByFfprobeAndFfmpeg) {
  if (!HaveTool("ffprobe") || !LoadMp3Encoder()) GTEST_SKIP() << "ffprobe or the MP3 encoder library is missing";
  struct Case {
    const char* source;
    int rate;
    int channels;
    int bits;
  };
  const Case cases[] = {
      {"stereo16.wav", 44100, 2, 16},
      {"mono24.aiff", 44100, 1, 24},
      {"float48k.wav", 48000, 2, 32},  // resampled to the export rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = Tone(c.source, c.rate, c.channels, c.bits);
    if (c.bits == 32) {
      const std::string floats = Path("floats.wav");
      Run("sox '" + source + "' -e floating-point '" + floats + "'");
      source = floats;
    }
    const FileSpec sourceSpec = SpecOfPath(source);
    FileSpec mp3 = {};
    ASSERT_EQ(ExportMp3(&sourceSpec, &mp3), noErr);
    const std::string mp3Path = SpecPath(&mp3);
    EXPECT_EQ(Trimmed(Run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                          mp3Path + "'")),
              "mp3," + std::to_string(kMp3ExportRate) + "," + std::to_string(c.channels));
    if (c.rate != kMp3ExportRate) continue;
    const std::string decoded = Path("decoded.wav");
    Run("ffmpeg -v error -y -i '" + mp3Path + "' -c:a pcm_s16le '" + decoded + "'");
    EXPECT_LT(ErrorPowerRatio(SamplesOf(source), SamplesOf(decoded)), 0.01);
  }
  const std::string render = media_ + "/Mix.caf";
  Run("sox '" + Path("stereo16.wav") + "' '" + render + "'");
  FileReply rendered = {};
  rendered.spec = SpecOfPath(render);
  FileReply out = {};
  // The finished MP3, and only it, is handed on to be tagged.
  static std::vector<std::string> tagged;
  tagged.clear();
  const auto savedTagging = gAudioFilesHooks.TagExportedFile;
  gAudioFilesHooks.TagExportedFile = [](const FileSpec* spec) {
    const std::string path = SpecPath(spec);
    tagged.push_back(path + (RunTool("ffprobe -v error '" + path + "'").status == 0 ? "" : " (not whole)"));
    return noErr;
  };
  // The render goes out at the bit rate the user chose in the preferences.
  constexpr int32_t kChosenKilobits = 320;
  const auto savedSettings = gAudioFilesHooks.GetMp3EncoderSettings;
  gAudioFilesHooks.GetMp3EncoderSettings = [] {
    static uint8_t settings[kMp3SettingsBytes] = {};
    StoreField<int32_t>(settings, kMp3BitRateAt, kChosenKilobits);
    return settings;
  };
  const OSErr converted = ConvertRenderedFile(&rendered, &out, false, true, nullptr);
  gAudioFilesHooks.TagExportedFile = savedTagging;
  gAudioFilesHooks.GetMp3EncoderSettings = savedSettings;
  ASSERT_EQ(converted, noErr);
  EXPECT_EQ(SpecPath(&out.spec), media_ + "/Mix.mp3");
  // ffprobe opens the file (its status) and finds the chosen rate.
  const ToolOutput mix = RunTool("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 '" + media_ + "/Mix.mp3'");
  EXPECT_EQ(mix.status, 0);
  EXPECT_EQ(Trimmed(mix.text), std::to_string(kChosenKilobits * 1000));
  EXPECT_EQ(tagged, std::vector<std::string>{media_ + "/Mix.mp3"});
  // The render's own file was only the way to the MP3.
  EXPECT_NE(access(render.c_str(), F_OK), 0);
}

// The MP3 settings shape the export as the encoder reads them back: a
// constant rate gives frames of one size and the summary frame of a
// constant stream ("Info"), a variable one frames of many sizes and the
// summary of a variable stream ("Xing"), by its method and average; the
// Insane preset takes the highest constant rate, the Voice preset makes
// the stream mono.
TEST_F(AudioFileConversion, Mp3ExportsFollowTheSettingsPresetAndVariableRate) {
  if (!HaveTool("ffprobe") || !LoadMp3Encoder()) GTEST_SKIP() << "ffprobe or the MP3 encoder library is missing";
  const std::string source = Path("noisy.wav");
  Run("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 4 pinknoise vol 0.3 : synth 4 sine 300-3000 vol 0.3");
  const FileSpec sourceSpec = SpecOfPath(source);
  struct Case {
    const char* name;
    int32_t kilobits;
    int32_t preset;      // -1: none
    int32_t variable;    // the flag that makes the rate variable
    int32_t method;      // -1 none, 0 the default, 4 average
    int32_t averageBps;  // of the average method
    const char* summary;  // "Info" constant, "Xing" variable
    int channels;
    int64_t statedBitRate;  // 0: not checked (a variable stream's)
  };
  const Case cases[] = {
      {"constant", 192, -1, 0, -1, 0, "Info", 2, 192000},
      {"average", 128, -1, 1, 4, 128000, "Xing", 2, 0},
      {"variable", 32, -1, 1, 0, 0, "Xing", 2, 0},
      {"insane", 128, 10, 0, -1, 0, "Info", 2, 320000},
      {"voice", 128, 3, 0, -1, 0, "Xing", 1, 0},
  };
  static uint8_t settings[kMp3SettingsBytes];
  const auto savedSettings = gAudioFilesHooks.GetMp3EncoderSettings;
  gAudioFilesHooks.GetMp3EncoderSettings = [] { return &settings[0]; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(settings, 0, sizeof settings);
    StoreField<int32_t>(settings, kMp3BitRateAt, c.kilobits);
    StoreField<int32_t>(settings, kMp3PresetAt, c.preset);
    StoreField<int32_t>(settings, kMp3ConstantFlagAt, c.variable);
    StoreField<int32_t>(settings, kMp3ConstantFlag2At, c.variable);
    StoreField<int32_t>(settings, kMp3VbrModeAt, c.method);
    StoreField<int32_t>(settings, kMp3MaxBitRateAt, c.averageBps);
    StoreField<int32_t>(settings, kMp3OriginalFlagAt, 1);
    FileSpec mp3 = {};
    ASSERT_EQ(ExportMp3(&sourceSpec, &mp3), noErr);
    const std::string path = SpecPath(&mp3);
    const std::string head = ReadFileBytes(path).substr(0, 200);
    EXPECT_NE(head.find(c.summary), std::string::npos);
    // One reading of the stream gives its channels, its stated bit rate
    // and every frame's size.
    std::istringstream probed(Run("ffprobe -v error -show_entries stream=channels,bit_rate:packet=size "
                                  "-of default=noprint_wrappers=1 '" + path + "'"));
    std::vector<std::string> channels, bitRates;
    std::set<std::string> distinct;
    for (std::string line; std::getline(probed, line);) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals), value = Trimmed(line.substr(equals + 1));
      if (key == "channels") channels.push_back(value);
      if (key == "bit_rate") bitRates.push_back(value);
      if (key == "size") distinct.insert(value);
    }
    EXPECT_EQ(channels, std::vector<std::string>{std::to_string(c.channels)});
    // Frames of a constant stream differ only by their padding byte.
    const bool constant = std::string(c.summary) == "Info";
    if (constant) {
      EXPECT_LE(distinct.size(), 2u);
    } else {
      EXPECT_GT(distinct.size(), 2u);
    }
    if (c.statedBitRate != 0) {
      EXPECT_EQ(bitRates, std::vector<std::string>{std::to_string(c.statedBitRate)});
    }
    TbFileDelete(&mp3);
  }
  gAudioFilesHooks.GetMp3EncoderSettings = savedSettings;
}

// A movie's sound comes in through the movie importer onto a new track
// named after the movie, with the samples ffmpeg itself decodes; a movie
// without sound, a cut one and one that is no movie are refused, leaving
// the song, the audio file table and the media folder as they were.
TEST_F(AudioFileConversion, AMoviesSoundComesInThroughTheMovieImporter) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = "-f lavfi -i testsrc=size=64x48:rate=10:duration=1.5";
  const std::string movie = Path("film.mp4");
  Run("ffmpeg -v error -y " + picture + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.5 " +
      "-c:v mpeg4 -c:a aac -shortest '" + movie + "'");
  Run("ffmpeg -v error -y " + picture + " -c:v mpeg4 '" + Path("silent.mp4") + "'");
  const std::string film = ReadFileBytes(movie);
  WriteFileBytes(Path("cut.mp4"), film.substr(0, film.size() / 3));
  WriteFileBytes(Path("noise.mp4"), std::string(20000, char(0x33)));
  struct Refused {
    const char* file;
    OSErr status;  // 0: any failure
  };
  const Refused refusals[] = {{"silent.mp4", kMsgMovieNothingUsable}, {"cut.mp4", 0}, {"noise.mp4", 0}};
  for (const Refused& r : refusals) {
    SCOPED_TRACE(r.file);
    const int32_t entries = gAudioFileCount;
    const int32_t tracks = gCurrentSection->trackCount;
    const FileSpec spec = SpecOfPath(Path(r.file));
    const OSErr status = ImportMovieFileForOpen(&spec);
    if (r.status != 0) EXPECT_EQ(status, r.status);
    EXPECT_NE(status, noErr);
    EXPECT_EQ(gAudioFileCount, entries);
    EXPECT_EQ(gCurrentSection->trackCount, tracks);
    EXPECT_TRUE(FilesIn(media_).empty()) << FilesIn(media_).front();
    EXPECT_FALSE(HasSyncMovie()) << "a refused movie is not kept";
  }

  // Sound alone comes in, and no movie is kept for it.
  Run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a aac '" + Path("sound.m4a") + "'");
  const FileSpec sound = SpecOfPath(Path("sound.m4a"));
  ASSERT_EQ(ImportMovieFileForOpen(&sound), noErr);
  EXPECT_FALSE(HasSyncMovie());

  // The files in the table: a movie's entry names no file.
  const auto filesInTable = [] {
    int32_t files = 0;
    for (int32_t i = 0; i < gAudioFileCount; ++i) files += AudioFileEntryAt(i)->alias != 0 ? 1 : 0;
    return files;
  };
  const int32_t files = filesInTable();
  const FileSpec spec = SpecOfPath(movie);
  ASSERT_EQ(ImportMovieFileForOpen(&spec), noErr);
  EXPECT_TRUE(HasSyncMovie()) << "the movie's picture stays beside the song";
  EXPECT_EQ(SyncMovieWidth(), 64);
  DetachSyncMovie();
  EXPECT_EQ(TrackName(gCurrentTrack), "film");
  EXPECT_EQ(filesInTable(), files + 1);
  const std::string made = MadeFile("film");
  ASSERT_FALSE(made.empty());
  Run("ffmpeg -v error -y -i '" + movie + "' -c:a pcm_s16le '" + Path("ref.wav") + "'");
  const std::vector<int32_t> expected = SamplesOf(Path("ref.wav"));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(SamplesOf(made) == expected);
}

// Each sound track of a movie comes in as a file of its own, named after
// the movie (film.AIF, film1.AIF) and holding that track's samples exactly;
// the movie keeps its picture alone. Sound tracks alone come in the same
// way and leave no movie; a movie given as a temporary conversion is
// deleted once its sound is in.
TEST_F(AudioFileConversion, EverySoundTrackOfAMovieComesInAsAFileOfItsOwn) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  Run("sox -n -r 44100 -c 1 -b 16 '" + Path("low.wav") + "' synth 1 sine 440");
  Run("sox -n -r 44100 -c 2 -b 16 '" + Path("high.wav") + "' synth 1 sine 880 sine 990");
  const std::string tones = " -i '" + Path("low.wav") + "' -i '" + Path("high.wav") + "'";
  Run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1" + tones +
      " -map 0:v -map 1:a -map 2:a -c:v mpeg4 -c:a pcm_s16le '" + Path("film.mov") + "'");
  Run("ffmpeg -v error -y" + tones + " -map 0:a -map 1:a -c:a pcm_s16le '" + Path("voices.mov") + "'");
  struct Case {
    const char* movie;
    uint32_t options;
    bool keepsPicture;
  };
  const Case cases[] = {{"film", 0, true}, {"voices", 0x2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    const auto tracks = gCurrentSection->trackCount;
    const FileSpec spec = SpecOfPath(Path(std::string(c.movie) + ".mov"));
    ASSERT_EQ(ImportMovieFile(&spec, true, c.options, false, false, false), noErr);
    EXPECT_EQ(gCurrentSection->trackCount, tracks + 2);
    EXPECT_EQ(HasSyncMovie(), c.keepsPicture);
    if (c.keepsPicture) {
      EXPECT_EQ(TbMovieTrackCount(SyncMovieRecord()), 1) << "the sound tracks are taken out";
      EXPECT_EQ(TbMovieTrackByType(SyncMovieRecord(), 1, kMediaTypeSound, kTrackByMediaType), nullptr);
      EXPECT_EQ(SyncMovieWidth(), 64);
      int32_t kept = 0;
      for (int32_t i = 0; i < gAudioFileCount; ++i) {
        const AudioFileEntry* entry = AudioFileEntryAt(i);
        kept += (entry->flags & kEntryMovie) != 0 && entry->owner == SyncMovieValue() && entry->alias == 0 ? 1 : 0;
      }
      EXPECT_EQ(kept, 1) << "the movie keeps its own entry beside its sound's files";
      DetachSyncMovie();
    }
    EXPECT_EQ(NativeFileExists(SpecPath(&spec).c_str()) == noErr, c.options == 0)
        << "only a temporary conversion is deleted";
    const std::string stem = c.movie;
    EXPECT_EQ(TrackName(gCurrentTrack), stem + "1");
    const std::string first = media_ + "/" + stem + ".AIF";
    const std::string second = media_ + "/" + stem + "1.AIF";
    EXPECT_TRUE(SamplesOf(first) == SamplesOf(Path("low.wav")));
    EXPECT_TRUE(SamplesOf(second) == SamplesOf(Path("high.wav")));
    EXPECT_EQ(RunTool("soxi -c '" + second + "'").text, "2\n");
  }
}

// A conversion that fails, in the decoder or in the encoder, leaves a file
// that was already at the destination as it was, byte for byte, and
// nothing beside it.
TEST_F(AudioFileConversion, AFailedConversionKeepsTheFileAtItsDestination) {
  for (const char* tool : {"lame", "flac"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string tone = Tone("tone.wav", 44100, 2, 16);
  Run("flac -s -f '" + tone + "' -o '" + Path("good.flac") + "'");
  std::string corrupt = ReadFileBytes(Path("good.flac"));
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = char(0x5A ^ i);
  WriteFileBytes(Path("corrupt.flac"), corrupt);
  WriteFileBytes(Path("noise.mp3"), std::string(20000, char(0x33)));
  // Float samples, which FLAC does not carry: the encoder refuses them
  // after the plain intermediate was made.
  Run("sox -n -r 44100 -c 1 -b 32 -e floating-point '" + Path("float.wav") + "' synth 0.5 sine 440");
  struct Case {
    const char* source;
    OSType type;
    OSType target;
    const char* destination;
  };
  const Case cases[] = {
      {"corrupt.flac", kFileTypeFlac, kFileTypeWave, "kept.wav"},
      {"noise.mp3", kFileTypeMp3, kFileTypeAiff, "kept.aif"},
      {"float.wav", kFileTypeWave, kFileTypeFlac, "kept.flac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string destinationPath = media_ + "/" + c.destination;
    ASSERT_EQ(RunTool("cp '" + tone + "' '" + destinationPath + "'").status, 0);
    const std::string before = ReadFileBytes(destinationPath);
    const FileSpec source = SpecOfPath(Path(c.source));
    FileSpec destination = SpecOfPath(destinationPath);
    ExportSettings settings = {};
    settings.fileType = c.target;
    EXPECT_NE(ConvertAudioFile(&source, &destination, c.type, kConvertingAudioMessage, &settings), noErr);
    EXPECT_TRUE(ReadFileBytes(destinationPath) == before);
    EXPECT_EQ(FilesIn(media_), std::vector<std::string>{c.destination});
    ASSERT_EQ(RunTool("rm '" + destinationPath + "'").status, 0);
  }
  // An MP3 export the user stops (at its first progress step) leaves the
  // MP3 that was there.
  if (LoadMp3Encoder()) {
    const std::string kept = media_ + "/kept.mp3";
    Run("lame --quiet -b 64 '" + tone + "' '" + kept + "'");
    const std::string before = ReadFileBytes(kept);
    const FileSpec source = SpecOfPath(tone);
    FileSpec destination = SpecOfPath(kept);
    const auto savedProgress = gUserInterface.UpdateProgress;
    gUserInterface.UpdateProgress = [](int64_t) { return OSErr(kErrUserCanceled); };
    EXPECT_EQ(ExportMp3(&source, &destination), kErrUserCanceled);
    gUserInterface.UpdateProgress = savedProgress;
    EXPECT_TRUE(ReadFileBytes(kept) == before);
    EXPECT_EQ(FilesIn(media_), std::vector<std::string>{"kept.mp3"});
    ASSERT_EQ(RunTool("rm '" + kept + "'").status, 0);
  }

  // Where nothing was before, a failure leaves nothing.
  const FileSpec source = SpecOfPath(Path("corrupt.flac"));
  FileSpec destination = SpecOfPath(media_ + "/new.wav");
  ExportSettings settings = {};
  settings.fileType = kFileTypeWave;
  EXPECT_NE(ConvertAudioFile(&source, &destination, kFileTypeFlac, kConvertingAudioMessage, &settings), noErr);
  EXPECT_TRUE(FilesIn(media_).empty()) << FilesIn(media_).front();
}

// Plain conversions: mono doubled into stereo, stereo averaged into mono
// toward zero, sizes widened and narrowed, and a destination that held a
// longer file keeps none of it.
TEST_F(AudioFileConversion, PlainConversionsChangeChannelsAndSizesAsComputed) {
  struct Case {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint8_t toChannels;
    int16_t toBits;
  };
  const Case cases[] = {
      {"mono24.wav", 1, 24, 2, 24},
      {"stereo16.wav", 2, 16, 1, 16},
      {"widen.wav", 2, 16, 2, 24},
      {"narrow.wav", 1, 24, 1, 16},
  };
  constexpr uint32_t kFrames = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = WaveBytes(kFrames, c.channels, 44100, c.bits);
    const std::string ramp = Ramp(int(kFrames), c.channels, c.bits, true, false);
    bytes.replace(kWaveHeaderBytes, ramp.size(), ramp);
    WriteFileBytes(Path(c.name), bytes);
    const FileSpec source = SpecOfPath(Path(c.name));
    const std::string out = media_ + "/out.wav";
    WriteFileBytes(out, std::string(1 << 20, char(0x7F)));  // a longer file was there
    FileSpec destination = SpecOfPath(out);
    ExportSettings settings = {};
    settings.fileType = kFileTypeWave;
    settings.channels = c.toChannels;
    settings.bits = c.toBits;
    ASSERT_EQ(ConvertAudioFile(&source, &destination, kFileTypeWave, kConvertingAudioMessage, &settings), noErr);
    const std::string made = ReadFileBytes(out);
    const int inBytes = c.bits / 8, outBytes = c.toBits / 8;
    ASSERT_EQ(made.size(), kWaveHeaderBytes + size_t(kFrames) * c.toChannels * outBytes);
    const auto sampleAt = [](const std::string& data, size_t offset, int size) {
      int64_t value = 0;
      for (int b = size - 1; b >= 0; --b) value = value * 256 + uint8_t(data[offset + size_t(b)]);
      const int64_t top = int64_t(1) << (8 * size - 1);
      return value >= top ? value - 2 * top : value;
    };
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      for (int channel = 0; channel < c.toChannels; ++channel) {
        int64_t expected = 0;
        const size_t in = kWaveHeaderBytes + size_t(frame) * c.channels * inBytes;
        if (c.channels == 2 && c.toChannels == 1) {
          expected = (sampleAt(bytes, in, inBytes) + sampleAt(bytes, in + size_t(inBytes), inBytes)) / 2;
        } else {
          expected = sampleAt(bytes, in + size_t(c.channels == 1 ? 0 : channel) * inBytes, inBytes);
        }
        // Sizes change by whole bytes: wider shifts up, narrower rounds down.
        expected = c.toBits >= c.bits ? expected * (int64_t(1) << (c.toBits - c.bits))
                                      : int64_t(std::floor(double(expected) / double(int64_t(1) << (c.bits - c.toBits))));
        const size_t at = kWaveHeaderBytes + (size_t(frame) * c.toChannels + size_t(channel)) * outBytes;
        ASSERT_EQ(sampleAt(made, at, outBytes), expected) << "frame " << frame << " channel " << channel;
      }
    }
    EXPECT_EQ(settings.bits, int16_t(c.bits)) << "the source's size is handed back";
  }
}

}  // namespace
