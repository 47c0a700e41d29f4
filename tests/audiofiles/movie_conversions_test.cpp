// A movie's sound converted whole through the movie services into a file of
// an exporter's type, read back by sox and compared with ffmpeg's own
// decode of the movie. The movies are made here by ffmpeg.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/movie_tracks.h"
#include "audiofiles/movie_conversions.h"
#include "audiofiles/plain_source.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/movie_audio.h"
#include "platform/movie_files.h"
#include "platform/status.h"
#include "platform/text.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/file_size_limit.h"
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
    return ToolReadingOf(path, "ffmpeg -v error -i '" + path + "' -f s16le -");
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
    FileSpec destination = SpecOfPath(out);
    MovieExporter exporter = {c.exporter, true};
    ASSERT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, c.exporter != 0 ? &exporter : nullptr),
              noErr);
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

// A movie's sound as a QuickTime movie of one sound track: ffprobe reads a
// QuickTime file with uncompressed big-endian 16-bit sound at the movie's
// rate and channels, whose samples are the movie's; a movie file that was
// there is replaced, and nothing else is left beside it. A damaged source,
// or a destination folder that takes no more bytes, fails with a status and
// leaves the movie that was there as it was.
TEST_F(MovieConversions, AMoviesSoundBecomesAQuickTimeMovieOfItsSound) {
  struct Case {
    int channels;
    int rate;
  };
  const std::string out = Path("out/sound.mov");
  Run("mkdir -p '" + Path("out") + "'");
  Run("ffmpeg -v error -y -f lavfi -i 'sine=f=100:sample_rate=8000:d=0.1' -c:a pcm_s16be '" + out + "'");
  for (const Case& c : {Case{2, 44100}, Case{1, 22050}}) {
    SCOPED_TRACE(c.channels);
    const std::string movie = Path("film" + std::to_string(c.channels) + ".mkv");
    Run("ffmpeg -v error -y -f lavfi -i 'color=c=gray:s=32x24:r=10:d=1' -f lavfi -i 'sine=f=330:sample_rate=" +
        std::to_string(c.rate) + ":d=1' -ac " + std::to_string(c.channels) + " -c:v ffv1 -c:a flac '" + movie + "'");
    const FileSpec source = SpecOfPath(movie);
    FileSpec destination = SpecOfPath(out);
    MovieExporter exporter = {FourCC("MooV"), true};
    ASSERT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, &exporter), noErr);
    const std::string format =
        Trimmed(RunTool("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + out + "'").text);
    EXPECT_NE(format.find("mov"), std::string::npos) << format;
    EXPECT_EQ(Trimmed(RunTool("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                              out + "'")
                          .text),
              "pcm_s16be," + std::to_string(c.rate) + "," + std::to_string(c.channels));
    const std::string expected = Samples(movie);
    ASSERT_EQ(expected.size(), size_t(c.rate * c.channels * 2));
    EXPECT_TRUE(Samples(out) == expected) << "the samples are the movie's";
    EXPECT_EQ(RunTool("LC_ALL=C ls -A '" + Path("out") + "'").text, "sound.mov\n");
    EXPECT_EQ(FilesInMedia(), 0u);
  }

  const std::string kept = ReadFileBytes(out);
  WriteFileBytes(Path("noise.mkv"), std::string(20000, '\x33'));
  const FileSpec damaged = SpecOfPath(Path("noise.mkv"));
  FileSpec destination = SpecOfPath(out);
  MovieExporter exporter = {FourCC("MooV"), true};
  EXPECT_EQ(ConvertFileThroughMovie(&damaged, &destination, kConvertReplaceExport, &exporter), kErrAudioStreamDamaged);
  EXPECT_TRUE(ReadFileBytes(out) == kept);

  // Writes past 4 KB fail (EFBIG) while the file-size limit holds.
  const FileSpec film = SpecOfPath(Path("film2.mkv"));
  OSErr full = noErr;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    full = ConvertFileThroughMovie(&film, &destination, kConvertReplaceExport, &exporter);
  }
  EXPECT_NE(full, noErr);
  EXPECT_TRUE(ReadFileBytes(out) == kept);
  EXPECT_EQ(RunTool("LC_ALL=C ls -A '" + Path("out") + "'").text, "sound.mov\n");
  EXPECT_EQ(FilesInMedia(), 0u);
}

// A movie's sound at a rate the sound description's 16.16 field cannot hold
// (96 kHz and up): its track written into an AIFF, and the whole sound into
// a QuickTime movie, keep the rate. ffprobe and the program's own readers
// (the plain file's and the movie services') read it back, and the samples
// are the movie's.
TEST_F(MovieConversions, ASoundAbove65535HzKeepsItsRate) {
  constexpr int kRate = 96000, kChannels = 2;
  const std::string movie = Path("film96k.mkv");
  Run("ffmpeg -v error -y -f lavfi -i 'color=c=gray:s=32x24:r=10:d=0.5' -f lavfi -i 'sine=f=330:sample_rate=" +
      std::to_string(kRate) + ":d=0.5' -ac " + std::to_string(kChannels) + " -c:v ffv1 -c:a flac '" + movie + "'");
  const std::string expected = Samples(movie);
  ASSERT_EQ(expected.size(), size_t(kRate / 2 * kChannels * 2));
  auto probedRate = [](const std::string& path) {
    return Trimmed(RunTool("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 '" +
                           path + "'")
                       .text);
  };

  {
    SCOPED_TRACE("the track's sound into an AIFF");
    const std::string out = Path("track96k.aif");
    const FileSpec source = SpecOfPath(movie);
    TbMovie* opened = nullptr;
    ASSERT_EQ(OpenMovieOfFile(&source, &opened), noErr);
    TbTrack* sound = TbMovieTrackByType(opened, 1, kMediaTypeSound, kTrackByMediaType);
    ASSERT_NE(sound, nullptr);
    FileSpec destination = SpecOfPath(out);
    const OSErr status =
        ConvertMovieToFileGuarded(opened, sound, &destination, kFileTypeAiff, 0, kConvertReplaceExport, nullptr);
    ReleaseMovie(opened);
    ASSERT_EQ(status, noErr);
    EXPECT_EQ(probedRate(out), std::to_string(kRate));
    PlainSource plain;
    ASSERT_EQ(plain.Open(&destination), noErr);
    EXPECT_EQ(plain.Rate(), float(kRate));
    EXPECT_EQ(plain.Frames(), kRate / 2);
    EXPECT_TRUE(Samples(out) == expected) << "the samples are the movie's";
  }
  {
    SCOPED_TRACE("the sound into a QuickTime movie");
    const std::string out = Path("sound96k.mov");
    const FileSpec source = SpecOfPath(movie);
    FileSpec destination = SpecOfPath(out);
    MovieExporter exporter = {FourCC("MooV"), true};
    ASSERT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, &exporter), noErr);
    EXPECT_EQ(probedRate(out), std::to_string(kRate));
    TbMovie* written = nullptr;
    ASSERT_EQ(OpenMovieOfFile(&destination, &written), noErr);
    EXPECT_EQ(TbMovieSoundRate(written), kRate);
    TbTrack* sound = TbMovieTrackByType(written, 1, kMediaTypeSound, kTrackByMediaType);
    EXPECT_EQ(sound != nullptr ? TbMediaTimeScale(TbTrackMediaGet(sound)) : 0, kRate);
    ReleaseMovie(written);
    EXPECT_TRUE(Samples(out) == expected) << "the samples are the movie's";
  }
  EXPECT_EQ(FilesInMedia(), 0u);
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
    FileSpec destination = SpecOfPath(out);
    MovieExporter exporter = {c.exporter, true};
    EXPECT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExport, c.exporter != 0 ? &exporter : nullptr),
              c.status);
    EXPECT_EQ(Samples(out), kept);
    EXPECT_EQ(FilesInMedia(), 0u);
  }
}

// The exporter's dialog as a user answers it: the file and the type chosen
// (by its place in the list offered), or a cancel; what it was offered and
// the program's modal state while it showed are kept.
struct ExporterDialogAnswer {
  std::string path;  // empty: cancelled
  OSType type = 0;
  // Seen by the dialog.
  int calls = 0;
  std::vector<OSType> offered;
  std::string proposed;
  int32_t modalDuring = 0;
};
ExporterDialogAnswer gAnswer;

OSErr AnswerExporterDialog(const OSType* types, int16_t typeCount, int16_t, ConstStringPtr defaultName,
                           FileReply* reply, const FileSpec*, int16_t, SaveRoutine save, uint8_t* context) {
  ++gAnswer.calls;
  gAnswer.offered.assign(types, types + typeCount);
  gAnswer.proposed = defaultName != nullptr ? std::string(reinterpret_cast<const char*>(defaultName + 1), defaultName[0])
                                            : "";
  gAnswer.modalDuring = gModalActive;
  reply->good = 0;
  if (gAnswer.path.empty()) return kErrUserCanceled;
  reply->spec = SpecOfPath(gAnswer.path);
  reply->good = 1;
  reply->filterIndex = 0;
  for (int16_t i = 0; i < typeCount; ++i)
    if (types[i] == gAnswer.type) reply->filterIndex = i;
  return save(reply, context);
}

// The file the progress window names, and what it named as it opened.
std::string gFileText;
std::vector<std::string> gNamedAtOpen;
void RecordFileText(const FileSpec* spec) { gFileText = spec != nullptr ? SpecPath(spec) : ""; }
OSErr RecordingProgress(int16_t, int32_t, int64_t, int16_t) {
  gNamedAtOpen.push_back(gFileText);
  return noErr;
}

// The folder chooser, answering the media folder; how often it asked.
std::string gMediaFolder;
int gFolderQuestions = 0;
OSErr AnswerMediaFolder(FileReply* reply, int16_t) {
  ++gFolderQuestions;
  reply->spec = SpecOfPath(gMediaFolder);
  reply->good = 1;
  return noErr;
}

// A progress window that fails as it opens, by an exception.
OSErr ThrowingProgress(int16_t, int32_t, int64_t, int16_t) { throw std::runtime_error("no window"); }
int gProgressEnds = 0;
void CountedEndProgress() { ++gProgressEnds; }

class ExporterConversions : public MovieConversions {
 protected:
  // The mixdown's name, whose "Mix" a render's result drops, is the
  // program's resource.
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "exporter_resources"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    MovieConversions::SetUp();
    saved_ = gUserInterface;
    gUserInterface.ChooseFileToSave = AnswerExporterDialog;
    gUserInterface.SetProgressFileText = RecordFileText;
    gUserInterface.BeginProgressDefault = RecordingProgress;
    gFileText.clear();
    gNamedAtOpen.clear();
    gAnswer = ExporterDialogAnswer{};
    gMovieExporter = MovieExporter{};
    gModalActive = 0;
  }
  void TearDown() override {
    gUserInterface = saved_;
    gMovieExporter = MovieExporter{};
    MovieConversions::TearDown();
  }
  // A stereo render of the program's own kind, 16-bit at 44.1 kHz. Without
  // dither (-D) every render holds the same bytes, so that the tools read
  // each render, and each export of it to one type, once (ToolReadingOf):
  // sox's random dither made every one new to them.
  std::string Render(const std::string& name) const {
    const std::string path = folder_ + "/media/" + name;
    Run("sox -D -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.5 sine 440 sine 660");
    return path;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // The codec ffprobe names for the file's first stream.
  static std::string Codec(const std::string& path) {
    return Trimmed(ToolReadingOf(path, "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'"));
  }

  UserInterfaceHooks saved_ = {};
  static int16_t resources_;
};
int16_t ExporterConversions::resources_ = -1;

// A render handed on without kept settings goes through the exporter's
// dialog: it proposes the render's name without "Mix", offers the four
// types, keeps the program modal while it shows; the type chosen is the
// file's (read back by ffprobe), lossless types with the render's samples;
// the render's own file is gone. With check, a type the engine plays
// becomes the source; FLAC and Ogg Vorbis say the mix cannot go on a track.
TEST_F(ExporterConversions, ARenderGoesThroughTheExportersDialogIntoTheTypeChosen) {
  struct Case {
    OSType type;
    const char* name;
    const char* codec;
    bool lossless;
    OSErr checked;
  };
  const Case cases[] = {{FourCC("AIFF"), "Song.aif", "pcm_s16be", true, noErr},
                        {FourCC("WAVE"), "Song.wav", "pcm_s16le", true, noErr},
                        {FourCC("FLAC"), "Song.flac", "flac", true, kMsgMixNotNative},
                        {FourCC("OggV"), "Song.ogg", "vorbis", false, kMsgMixNotNative}};
  for (const bool check : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (check ? " checked" : ""));
      gAnswer = ExporterDialogAnswer{};
      gNamedAtOpen.clear();
      const std::string render = Render("SongMix.caf");
      const std::string expected = Samples(render);
      gAnswer.path = Path(c.name);
      gAnswer.type = c.type;
      FileReply source = {};
      source.spec = SpecOfPath(render);
      FileReply out = {};
      const OSErr status = ConvertRenderedFile(&source, &out, check, false, nullptr);
      EXPECT_EQ(status, check ? c.checked : noErr);
      EXPECT_EQ(gAnswer.calls, 1);
      EXPECT_EQ(gAnswer.proposed, "Song.AIF");
      EXPECT_EQ(gAnswer.offered.size(), 4u);
      EXPECT_EQ(gAnswer.modalDuring, 1);
      EXPECT_EQ(gModalActive, 0);
      EXPECT_EQ(SpecPath(&out.spec), Path(c.name));
      // Every progress window of the export names the file chosen; none is
      // named afterwards.
      ASSERT_FALSE(gNamedAtOpen.empty());
      for (const std::string& named : gNamedAtOpen) EXPECT_EQ(named, Path(c.name));
      EXPECT_EQ(gFileText, "");
      EXPECT_EQ(Codec(Path(c.name)), c.codec);
      if (c.lossless) EXPECT_TRUE(Samples(Path(c.name)) == expected) << "the samples are the render's";
      if (!c.lossless) EXPECT_NEAR(double(Samples(Path(c.name)).size()), double(expected.size()), 4096.0 * 4);
      EXPECT_FALSE(Exists(render)) << "the render's own file is gone";
      EXPECT_EQ(SpecPath(&source.spec), check && c.checked == noErr ? Path(c.name) : render);
      std::filesystem::remove(Path(c.name));
    }
  }
}

// A render handed on with the byte that asks for the exporter's settings:
// set, the media folder is asked for again and so are the settings, and
// the byte is cleared; clear, the kept settings export without a question.
TEST_F(ExporterConversions, TheSettingsByteAsksAgainOrUsesTheKeptSettings) {
  gUserInterface.ChooseFolderDialog = AnswerMediaFolder;
  gMediaFolder = Path("media");
  gFolderQuestions = 0;
  gAnswer.path = Path("ignored.ogg");
  gAnswer.type = FourCC("OggV");
  uint8_t askAgain = 1;
  FileReply source = {};
  source.spec = SpecOfPath(Render("TakeMix.caf"));
  FileReply out = {};
  ASSERT_EQ(ConvertRenderedFile(&source, &out, false, false, &askAgain), noErr);
  EXPECT_EQ(askAgain, 0);
  EXPECT_EQ(gAnswer.calls, 1);
  EXPECT_EQ(gFolderQuestions, 1) << "the media folder was forgotten";
  EXPECT_EQ(SpecPath(&out.spec), Path("media/TakeMix.OGG"));
  EXPECT_EQ(Codec(SpecPath(&out.spec)), "vorbis");
  EXPECT_FALSE(Exists(Path("media/TakeMix.caf")));

  source.spec = SpecOfPath(Render("OtherMix.caf"));
  ASSERT_EQ(ConvertRenderedFile(&source, &out, false, false, &askAgain), noErr);
  EXPECT_EQ(gAnswer.calls, 1);
  EXPECT_EQ(gFolderQuestions, 1);
  EXPECT_EQ(Codec(SpecPath(&out.spec)), "vorbis");
}

// A file chosen under another offered type's extension, or none, is named
// by the type chosen; an extension of no offered type is the user's own.
TEST_F(ExporterConversions, TheFileChosenIsNamedByTheTypeChosen) {
  const std::string render = Render("Take.caf");
  const FileSpec source = SpecOfPath(render);
  struct Case {
    const char* chosen;
    OSType type;
    const char* made;
    const char* codec;
  };
  const Case cases[] = {{"Song.AIF", FourCC("WAVE"), "Song.WAV", "pcm_s16le"},
                        {"Song", FourCC("FLAC"), "Song.FLA", "flac"},
                        {"Song.flac", FourCC("FLAC"), "Song.flac", "flac"},
                        {"Song.wav", FourCC("AIFF"), "Song.AIF", "pcm_s16be"},
                        {"Song.mix", FourCC("OggV"), "Song.mix", "vorbis"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    gAnswer.path = Path(c.chosen);
    gAnswer.type = c.type;
    FileSpec destination = SpecOfPath(Path("proposed.AIF"));
    ASSERT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExportAsking, nullptr), noErr);
    EXPECT_EQ(SpecPath(&destination), Path(c.made));
    EXPECT_EQ(Codec(Path(c.made)), c.codec);
    if (std::string(c.chosen) != c.made) EXPECT_FALSE(Exists(Path(c.chosen)));
    std::filesystem::remove(Path(c.made));
  }
}

// A cancel in the dialog, the render's own file chosen in it, a type no
// exporter here writes and a render that is no audio file keep the render
// as it was and make no file.
TEST_F(ExporterConversions, ACancelledOrFailedExportKeepsTheRender) {
  const std::string render = Render("SongMix.caf");
  const std::string kept = Samples(render);
  FileReply source = {};
  source.spec = SpecOfPath(render);
  FileReply out = {};
  EXPECT_EQ(ConvertRenderedFile(&source, &out, true, false, nullptr), kErrUserCanceled);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_EQ(Samples(render), kept);
  EXPECT_EQ(FilesInMedia(), 1u);

  // The render's own file chosen in the dialog (by a second name too): the
  // export would replace the render and the render's deletion then take it.
  ASSERT_EQ(symlink(render.c_str(), Path("alias.caf").c_str()), 0);
  for (const std::string& chosen : {render, Path("alias.caf")}) {
    SCOPED_TRACE(chosen);
    gAnswer.path = chosen;
    gAnswer.type = FourCC("WAVE");
    EXPECT_EQ(ConvertRenderedFile(&source, &out, false, false, nullptr), kErrDuplicateFile);
    EXPECT_EQ(gModalActive, 0);
    EXPECT_EQ(Samples(render), kept);
    EXPECT_EQ(FilesInMedia(), 1u);
  }

  const std::string damaged = Path("media/BrokenMix.caf");
  WriteFileBytes(damaged, std::string(20000, '\x33'));
  gAnswer.path = Path("Broken.aif");
  gAnswer.type = FourCC("AIFF");
  source.spec = SpecOfPath(damaged);
  EXPECT_EQ(ConvertRenderedFile(&source, &out, false, false, nullptr), kErrAudioStreamDamaged);
  EXPECT_TRUE(Exists(damaged));
  EXPECT_FALSE(Exists(Path("Broken.aif")));

  // A movie's sound straight into an MP3, or from a track the movie does
  // not have.
  TbMovie* movie = nullptr;
  const FileSpec rendered = SpecOfPath(render);
  ASSERT_EQ(OpenMovieOfFile(&rendered, &movie), noErr);
  FileSpec destination = SpecOfPath(Path("out.aif"));
  EXPECT_EQ(ConvertMovieToFileGuarded(movie, nullptr, &destination, FourCC("MP3 "), 0, kConvertReplaceExport,
                                      nullptr),
            kMsgNoConverter);
  TbTrack* sound = TbMovieTrackByType(movie, 1, kMediaTypeSound, kTrackByMediaType);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(ConvertMovieToFileGuarded(movie, sound, &destination, FourCC("WAVE"), 0, kConvertReplaceExport, nullptr),
            kErrParam)
      << "a track's sound goes into an AIFF alone";
  ReleaseMovie(movie);
  EXPECT_FALSE(Exists(Path("out.aif")));
}

// An exception raised inside the conversion (here by its progress window)
// ends it with its own status, closes the progress window, gives back the
// modal state and leaves the destination as it was.
TEST_F(ExporterConversions, AnExceptionInsideTheConversionIsItsOwnFailure) {
  const std::string render = Render("SongMix.caf");
  const std::string out = Path("kept.aif");
  Run("sox -n -r 8000 -c 1 '" + out + "' synth 0.1 sine 100");
  const std::string kept = Samples(out);
  gUserInterface.BeginProgressDefault = ThrowingProgress;
  gUserInterface.EndProgress = CountedEndProgress;
  gProgressEnds = 0;
  gAnswer.path = out;
  gAnswer.type = FourCC("AIFF");
  gModalActive = 0;
  const auto filesBeside = [this] {
    size_t count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder_)) ++count;
    return count;
  };
  const size_t before = filesBeside();
  FileSpec destination = SpecOfPath(out);
  const FileSpec source = SpecOfPath(render);
  EXPECT_EQ(ConvertFileThroughMovie(&source, &destination, kConvertReplaceExportAsking, nullptr),
            kErrMovieConversionRaised);
  EXPECT_EQ(gAnswer.modalDuring, 1);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_GE(gProgressEnds, 1);
  EXPECT_EQ(gFileText, "") << "the file is no longer named";
  EXPECT_EQ(Samples(out), kept);
  EXPECT_EQ(filesBeside(), before) << "nothing half-written is left beside it";
  EXPECT_TRUE(Exists(render));
}

// The exporter kept for the run asks for its settings the first time only,
// and again when they are said to have failed; each export is named after
// its source with the exporter's letters, in the media folder.
TEST_F(ExporterConversions, TheKeptExporterAsksOnceAndAgainWhenItsSettingsFailed) {
  gAnswer.path = Path("ignored.flac");
  gAnswer.type = FourCC("FLAC");
  const std::string first = Render("Take.caf");
  const std::string expected = Samples(first);
  FileReply out = {};
  bool failed = false;
  const FileSpec firstSpec = SpecOfPath(first);
  ASSERT_EQ(ExportThroughMovieExporter(&firstSpec, &failed, &out), noErr);
  EXPECT_EQ(gAnswer.calls, 1);
  EXPECT_EQ(SpecPath(&out.spec), Path("media/Take.FLA"));
  EXPECT_EQ(Codec(Path("media/Take.FLA")), "flac");
  EXPECT_TRUE(Samples(Path("media/Take.FLA")) == expected);
  EXPECT_FALSE(Exists(Path("ignored.flac")));

  const std::string second = Render("Other.caf");
  const FileSpec secondSpec = SpecOfPath(second);
  ASSERT_EQ(ExportThroughMovieExporter(&secondSpec, &failed, &out), noErr);
  EXPECT_EQ(gAnswer.calls, 1) << "the kept settings are used";
  EXPECT_EQ(Codec(SpecPath(&out.spec)), "flac");

  gAnswer.type = FourCC("WAVE");
  failed = true;
  ASSERT_EQ(ExportThroughMovieExporter(&secondSpec, &failed, &out), noErr);
  EXPECT_EQ(gAnswer.calls, 2);
  EXPECT_FALSE(failed);
  EXPECT_EQ(SpecPath(&out.spec), Path("media/Other.WAV"));
  EXPECT_EQ(Codec(SpecPath(&out.spec)), "pcm_s16le");

  // A cancel leaves no file and the settings still to be asked for.
  gAnswer.path.clear();
  failed = true;
  const size_t files = FilesInMedia();
  EXPECT_EQ(ExportThroughMovieExporter(&secondSpec, &failed, &out), kErrUserCanceled);
  EXPECT_TRUE(failed);
  EXPECT_EQ(FilesInMedia(), files);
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
