// A movie's sound converted whole through the movie services into a file of
// an exporter's type, read back by sox and compared with ffmpeg's own
// decode of the movie. The movies are made here by ffmpeg.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "audiofiles/movie_conversions.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"

namespace {

class MovieConversions : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("movie-conversions");
    ASSERT_EQ(RunTool("mkdir -p '" + folder_ + "/media'").status, 0);
    ASSERT_EQ(TbPathToFileSpec((folder_ + "/media").c_str(), &gMediaFolderSpec), noErr);
  }
  void TearDown() override { gMediaFolderSpec = FileSpec{}; }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Run(const std::string& command) const { ASSERT_EQ(RunTool(command).status, 0) << command; }
  // The file's samples as signed 16-bit little-endian bytes.
  static std::string Samples(const std::string& path) {
    return RunTool("ffmpeg -v error -i '" + path + "' -f s16le -").text;
  }
  static std::string Probe(const std::string& path, const std::string& what) {
    return Trimmed(RunTool("soxi -" + what + " '" + path + "'").text);
  }

  // No intermediate file is left behind.
  size_t FilesInMedia() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder_ + "/media")) ++count;
    return count;
  }

  std::string folder_;
};

// A stereo and a mono movie into each exporter's plain types: the file is
// of the exporter's type, at the movie's rate and channels in 16 bits, its
// samples those ffmpeg decodes from the movie; an existing destination is
// replaced.
TEST_F(MovieConversions, AMoviesSoundComesOutWholeInTheExportersType) {
  struct Case {
    int channels;
    int rate;
    OSType exporter;
    const char* name;
    const char* soxType;
  };
  const Case cases[] = {{2, 44100, 0, "stereo.aif", "aiff"},
                        {1, 22050, FourCC("AIFF"), "mono.aif", "aiff"},
                        {2, 48000, FourCC("WAVE"), "stereo.wav", "wav"},
                        {1, 44100, FourCC("FLAC"), "mono.flac", "flac"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string movie = Path(std::string(c.name) + ".mkv");
    Run("ffmpeg -v error -y -f lavfi -i 'color=c=gray:s=32x24:r=10:d=1' -f lavfi -i 'sine=f=330:sample_rate=" +
        std::to_string(c.rate) + ":d=1' -ac " + std::to_string(c.channels) + " -c:v ffv1 -c:a flac '" + movie + "'");
    const std::string out = Path(c.name);
    Run("sox -n -r 8000 -c 1 '" + out + "' synth 0.1 sine 100");
    const FileSpec source = SpecOfPath(movie);
    const FileSpec destination = SpecOfPath(out);
    ASSERT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, c.exporter), noErr);
    EXPECT_EQ(Probe(out, "t"), c.soxType);
    EXPECT_EQ(Probe(out, "r"), std::to_string(c.rate));
    EXPECT_EQ(Probe(out, "c"), std::to_string(c.channels));
    EXPECT_EQ(Probe(out, "b"), "16");
    const std::string expected = Samples(movie);
    ASSERT_EQ(expected.size(), size_t(c.rate * c.channels * 2));
    EXPECT_TRUE(Samples(out) == expected) << "the samples are the movie's";
    EXPECT_EQ(FilesInMedia(), 0u);
  }
}

// A file that is no media file, a movie without sound and a type no
// exporter here writes are refused, each with its status, and the file at
// the destination stays as it was.
TEST_F(MovieConversions, RefusalsLeaveTheDestinationAsItWas) {
  WriteFileBytes(Path("noise.mkv"), std::string(20000, '\x33'));
  Run("ffmpeg -v error -y -f lavfi -i 'color=c=gray:s=32x24:r=10:d=1' -c:v ffv1 '" + Path("silent.mkv") + "'");
  Run("ffmpeg -v error -y -f lavfi -i 'color=c=gray:s=32x24:r=10:d=1' -f lavfi -i 'sine=d=1' -c:v ffv1 -c:a flac '" +
      Path("film.mkv") + "'");
  const std::string out = Path("kept.aif");
  Run("sox -n -r 8000 -c 1 '" + out + "' synth 0.1 sine 100");
  const std::string kept = Samples(out);
  struct Case {
    const char* source;
    OSType exporter;
    OSErr status;
  };
  const Case cases[] = {{"noise.mkv", 0, kErrAudioStreamDamaged},
                        {"silent.mkv", 0, kMsgMovieNothingUsable},
                        {"film.mkv", FourCC("MP3 "), kMsgNoConverter},
                        {"film.mkv", FourCC("XYZ "), kMsgNoConverter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const FileSpec source = SpecOfPath(Path(c.source));
    const FileSpec destination = SpecOfPath(out);
    EXPECT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, c.exporter), c.status);
    EXPECT_EQ(Samples(out), kept);
    EXPECT_EQ(FilesInMedia(), 0u);
  }
}

// Each exporter's files carry its three letters.
TEST(MovieExportExtensions, EachExporterNamesItsFilesByItsLetters) {
  const std::pair<OSType, const char*> cases[] = {{FourCC("MP3 "), ".MP3"}, {FourCC("AIFF"), ".AIF"},
                                                  {FourCC("WAVE"), ".WAV"}, {FourCC("MooV"), ".MOV"},
                                                  {FourCC("OggV"), ".OGG"}, {FourCC("FLAC"), ".FLA"}};
  for (const auto& [type, name] : cases) {
    uint8_t extension[5] = {};
    ASSERT_TRUE(ExportExtensionOf(type, extension)) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(extension + 1), extension[0]), name);
  }
  uint8_t extension[5] = {};
  EXPECT_FALSE(ExportExtensionOf(FourCC("XYZ "), extension));
}

}  // namespace
