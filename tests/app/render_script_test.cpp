// A song mixed to a file by the built program under a script, as a build
// script would run it: the audio engine's fixture song (16-bit, 24-bit,
// float and 8-bit files at 44.1 and 48 kHz, an aux send, automation, a
// tempo change) saved as a document, opened by `kestel --headless --script`,
// its tracks and bars selected and "Mix or Render Tracks..." answered with
// To File, 48kHz, 16 bits, packet 256 and quality Best. "Mix.caf" appears
// beside the song; read here chunk by chunk it is the reference mix sample
// for sample, and sox and ffmpeg decode the same samples. Beside it: mixer
// values set by script steps reach the mix, "Freeze Tracks" answered by a
// script freezes a track, and an answer the dialog cannot take fails the
// script before anything is rendered. A song named by its bare name mixes
// beside it too, and the README's rendering and plug-in examples run word
// for word.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_files.h"
#include "audiofiles/overview_upkeep.h"
#include "core/alias_records.h"
#include "core/version_info.h"
#include "midi/ports/output_edits.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "tests/app/readme_scripts.h"
#include "tests/audio/render_song.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/docs/document_file.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr const char* kSongName = "render song.bysq";
constexpr int32_t kUnityMasterScale = 4096;

class RenderScript : public RenderSong {
 protected:
  void TearDown() override {
    gProgramVersionWord = savedVersion_;
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      if (AudioFileEntry* entry = AudioFileEntryAt(i); entry != nullptr && entry->alias != 0) {
        TbHandleDispose(entry->alias);
        entry->alias = 0;
      }
    }
    RenderSong::TearDown();
  }

  // A document names its audio files by aliases, as an import makes them
  // (the fixture's entries, in the order its files were written).
  void GiveFilesAliases() {
    for (size_t i = 0; i < paths_.size(); ++i) {
      AudioFileEntry* entry = AudioFileEntryAt(int32_t(i));
      ASSERT_NE(entry, nullptr);
      FileSpec spec{};
      ASSERT_EQ(TbPathToFileSpec(paths_[i].c_str(), &spec), noErr);
      ASSERT_EQ(OpenFileWithShortPathRetry(&spec, &entry->alias), noErr);
    }
  }

  // A document keeps edited region tables only, without counted loops:
  // track A's loop is stored as its three passes one after another, which
  // play the same stream.
  void UnrollTrackALoop() {
    const int32_t fa = files_[kTrackA].index;
    std::vector<RegionSpec> specs = {{fa, 0, kBurstAt[2]}, {fa, kBurstAt[2], kRegion1Frames}, {-1, 0, kGapFrames}};
    for (int32_t r = 0; r < kLoopRepeats; ++r) specs.push_back({fa, kBurstAt[2], kLoopFrames});
    const Handle table = MakeRegionTable(files_[kTrackA], specs);
    ASSERT_NE(table, 0u);
    AudioChannelData* data = AudioChannelDataOf(GetTrackByIndex(kTrackA)->audioData);
    ASSERT_NE(data, nullptr);
    TbHandleDispose(data->regions);
    data->regions = table;
  }

  // Each audio track's waveform overview, as the program would have built it
  // before a save. Every test saves the same audio, so each block is built
  // once per test process and copied for the next saves: under the
  // sanitizers a build costs as much as a render of the song.
  void GiveTracksOverviews() {
    static std::map<uint32_t, std::vector<uint8_t>> built;
    for (int32_t t = 0; t < kEngineTrackCount; ++t) {
      const Handle audioData = GetTrackByIndex(t)->audioData;
      ASSERT_NE(AudioChannelDataOf(audioData), nullptr);
      std::vector<uint8_t>& bytes = built[OverviewFingerprint(audioData, gCurrentSection)];
      if (bytes.empty()) {
        OSErr status = noErr;
        const Handle block = BuildTrackOverview(audioData, 1, 0, &status);
        ASSERT_EQ(status, noErr);
        const auto* at = static_cast<const uint8_t*>(TbHandleDeref(block));
        bytes.assign(at, at + TbHandleSize(block));
        TbHandleDispose(block);
      }
      const Handle copy = TbHandleNew(int32_t(bytes.size()));
      ASSERT_NE(copy, 0u);
      std::memcpy(TbHandleDeref(copy), bytes.data(), bytes.size());
      StoreBuiltOverview(audioData, copy);
    }
  }

  // The song written as the program's own document, stamped with the built
  // program's version, at the song's resolution. As the program's Save
  // leaves it: with its tracks' overview files beside it (named from the
  // document, which must exist for them to be named), so that the program
  // opening it reads them instead of building every waveform again from
  // the samples, which none of these tests looks at.
  void SaveSong(const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(UnrollTrackALoop());
    ASSERT_NO_FATAL_FAILURE(GiveFilesAliases());
    ASSERT_NO_FATAL_FAILURE(GiveTracksOverviews());
    uint32_t build = 0;
    ASSERT_EQ(ReadExeVersionInfo(ProgramPath().c_str(), &gProgramVersionWord, &build, nullptr), noErr);
    gDocHeader.clocksPerQuarter = decltype(gDocHeader.clocksPerQuarter)(gDocClocksPerQuarter);
    ASSERT_EQ(WriteDocumentTo(path), noErr);
    const FileSpec document = DocumentSpecOf(path);
    SaveOverviewFiles(&document);
    ASSERT_EQ(WriteDocumentTo(path), noErr);
    for (int32_t t = 0; t < kEngineTrackCount; ++t) {
      const Handle audioData = GetTrackByIndex(t)->audioData;
      const Handle alias = AudioChannelDataOf(audioData)->overviewAlias;
      ASSERT_NE(alias, 0u) << "track " << t << " has no overview file";
      DropTrackOverview(audioData);
      TbHandleDispose(alias);
      AudioChannelDataOf(audioData)->overviewAlias = 0;
    }
  }

  // The reference mix as the program plays the song: its automation
  // switch is off (the Mixer's tool buttons that turn it on are not built
  // yet), so track B keeps its level and pan from start to end.
  Stereo ReferenceMixAsPlayed() const {
    Stereo mix = ReferenceMix();
    const FixtureReference& automated = FixtureReferenceFor(masterScale_);
    const auto [bl, br] = TrackGains(kUnityGain, 64, masterScale_);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const double scale = ReferenceFloatScale(24) / 32768.0;
      mix.left[size_t(i)] += TrackBLeft(i) * scale * bl - automated.pairs[kTrackB].left[size_t(i)];
      mix.right[size_t(i)] += TrackBRight(i) * scale * br - automated.pairs[kTrackB].right[size_t(i)];
    }
    return mix;
  }

  // Saves the song, then runs the program on it under a script that selects
  // its five audio tracks and four bars, sets the `mixer` steps' values and
  // answers "Mix or Render Tracks..." with `answers` (after To File), then
  // goes on with `after`.
  // The exit status, with stderr in *err. A `launcher` (a program and its
  // words) runs the program as its last word; one that runs it as another
  // user (`owner`) gives that user the program's settings home.
  int RunMix(const std::string& answers, const std::string& after, std::string* err,
             const std::string& mixer = "", const std::vector<std::string>& launcher = {}, uid_t owner = 0) {
    const std::string song = folder_ + "/" + kSongName;
    SaveSong(song);
    if (HasFatalFailure()) return -1;
    for (const std::string& name : movedAway_) std::filesystem::rename(folder_ + "/" + name, folder_ + "/moved " + name);
    return RunMixOf(song, "1 5", answers, after, err, mixer, launcher, owner);
  }

  // The same for a song saved already, with the tracks FIRST LAST selected.
  int RunMixOf(const std::string& song, const std::string& tracks, const std::string& answers,
               const std::string& after, std::string* err, const std::string& mixer = "",
               const std::vector<std::string>& launcher = {}, uid_t owner = 0) {
    const std::string name = song.substr(song.rfind('/') + 1);
    const std::string script = WriteScript(folder_, "mix.ks",
                                           answersFirst_ + "wait document \"" + name + "\"\n" +
                                               "select tracks " + tracks + "\n"
                                               "select bars 1 4\n" +
                                               mixer + "answer choice 3 \"To File\"\n" +
                                               answers + "menu File \"Mix or Render Tracks...\"\n" +
                                               "wait rendered\n" + after);
    const ProgramHome home = FreshProgramHome("render_script");
    std::vector<std::string> arguments = {"--headless", "--script", script, song};
    if (!launcher.empty()) {
      arguments.insert(arguments.begin(), ProgramPath());
      arguments.insert(arguments.begin(), launcher.begin() + 1, launcher.end());
    }
    std::vector<std::string> environment = home.environment;
    if (owner != 0) {
      EXPECT_EQ(chown(home.path.c_str(), owner, owner), 0);
      EXPECT_EQ(chown((home.path + "/tmp").c_str(), owner, owner), 0);
      // Every folder of the user's own that the program may write to.
      for (const char* variable : {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME="})
        environment.push_back(variable + home.path + "/tmp");
    }
    // A render is far faster than real time, but the sanitizers slow it
    // down many times.
    ProgramRun run = launcher.empty() ? StartProgram(arguments, environment)
                                      : StartProgramAt(launcher[0], arguments, environment);
    const int status = WaitForProgram(&run, std::chrono::minutes(5));
    *err = ReadFileBytes(run.err);
    return status;
  }

  // Runs the program in the song's folder, as a user runs it beside the
  // song; the exit status, with stderr in *err.
  int RunInSongFolder(const std::vector<std::string>& arguments, std::string* err) {
    const ProgramHome home = FreshProgramHome("render_in_folder");
    const std::filesystem::path kept = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ProgramRun run = StartProgram(arguments, home.environment);
    std::filesystem::current_path(kept);
    const int status = WaitForProgram(&run, std::chrono::minutes(5));
    *err = ReadFileBytes(run.err);
    return status;
  }

  const uint16_t savedVersion_ = gProgramVersionWord;
  // Audio files of the song that RunMix moves away once the song is saved.
  std::vector<std::string> movedAway_;
  // Answers at the top of the script, for the questions the song asks as
  // it opens.
  std::string answersFirst_;
};

std::string DataBytes(const RenderedFile& file) { return std::string(file.data.begin(), file.data.end()); }

constexpr const char* kMixAnswers =
    "answer choice 4 48kHz\nanswer choice 5 16\nanswer choice 6 256\nanswer slider 10 0\n";

// The names in the folder that end in `suffix`.
std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  return names;
}

// The id of a process that has ended.
pid_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(RenderScript, AMixToFileMadeByAScriptIsTheReferenceAndDecodesAlikeInSoxAndFfmpeg) {
  std::string err;
  ASSERT_EQ(RunMix("answer choice 4 48kHz\n"
                   "answer choice 5 16\n"
                   "answer choice 6 256\n"
                   "answer slider 10 0\n"
                   "answer check 14 off\n"
                   "answer dialog 1\n",
                   "answer dialog 3\nquit\n", &err),
            0)
      << err;

  const std::string mix = folder_ + "/Mix.caf";
  ASSERT_TRUE(FileExists(mix)) << err;
  const RenderedFile file = ReadRenderedFile(mix);
  ASSERT_TRUE(file.read);
  // Big-endian 16-bit integer PCM ('lpcm' without flags), stereo, 48 kHz,
  // every frame of the four bars.
  EXPECT_EQ(std::make_tuple(file.formatId, file.formatFlags, file.bits, file.channels, file.rate),
            std::make_tuple(FourCC("lpcm"), 0u, 16, 2, kDeviceRate));
  ASSERT_EQ(file.Frames(), kSongFrames);
  // Five nodes sound (A, its aux bus, B, C, D), each mixed in 16-bit
  // integers within 2 LSB of the rules' float result.
  EXPECT_EQ(FirstDifference(file, ReferenceMixAsPlayed(), kSongFrames, 10.0 / 32768.0 + 1e-9), "");

  const ToolOutput sox = RunTool("sox '" + mix + "' -t raw -e signed-integer -b 16 -B -");
  EXPECT_EQ(sox.status, 0);
  EXPECT_TRUE(sox.text == DataBytes(file)) << "sox decodes " << sox.text.size() << " bytes";
  const ToolOutput ffmpeg = RunTool("ffmpeg -nostdin -loglevel error -i '" + mix + "' -f s16be -");
  EXPECT_EQ(ffmpeg.status, 0);
  EXPECT_TRUE(ffmpeg.text == DataBytes(file)) << "ffmpeg decodes " << ffmpeg.text.size() << " bytes";
}

// The mixer's values a script sets before the mix reach the file: track C's
// strip at fader 100 panned hard left, track D muted.
TEST_F(RenderScript, FadersPanAndMuteSetByTheScriptAreWhatTheMixHolds) {
  std::string err;
  ASSERT_EQ(RunMix("answer choice 4 48kHz\n"
                   "answer choice 5 16\n"
                   "answer choice 6 256\n"
                   "answer slider 10 0\n",
                   "answer dialog 3\nquit\n", &err, "track level 3 100\ntrack pan 3 0\ntrack mute 4 on\n"),
            0)
      << err;
  const RenderedFile file = ReadRenderedFile(folder_ + "/Mix.caf");
  ASSERT_TRUE(file.read) << err;
  ASSERT_EQ(file.Frames(), kSongFrames);
  Stereo want = ReferenceMixAsPlayed();
  const FixtureReference& asStored = FixtureReferenceFor(masterScale_);
  const auto [cl, cr] = TrackGains(gFaderLawTable[100], 0, masterScale_);
  for (int64_t i = 0; i < kSongFrames; ++i) {
    const size_t at = size_t(i);
    want.left[at] += double(TrackCSample(i)) * cl / 32768.0 - asStored.pairs[kTrackC].left[at] -
                     asStored.pairs[kTrackD].left[at];
    want.right[at] += double(TrackCSample(i)) * cr / 32768.0 - asStored.pairs[kTrackC].right[at] -
                      asStored.pairs[kTrackD].right[at];
  }
  EXPECT_EQ(FirstDifference(file, want, kSongFrames, 10.0 / 32768.0 + 1e-9), "");
}

// A song given plug-ins from their files by the script before the mix:
// tp_gain on the stereo track B at a gain parameter of 0.5 changes the mix,
// and its gain is what changes it (0.25 mixes otherwise); a second tp_gain
// put in front of it at gain 0 and bypassed, and a third put after it at
// gain 0 and removed again, leave the mix as it was, sample for sample.
TEST_F(RenderScript, PluginsPutIntoARackByTheScriptAreWhatTheMixHolds) {
  const std::string gain = "plugin insert track:2 \"" + TestBinaryDir() + "/tp_gain.so\" ";
  const std::string answers = "answer choice 4 48kHz\nanswer choice 5 16\nanswer choice 6 256\nanswer slider 10 0\n";
  auto mix = [&](const std::string& racks) {
    std::string err;
    EXPECT_EQ(RunMix(answers, "answer dialog 3\nquit\n", &err, racks), 0) << err;
    const RenderedFile file = ReadRenderedFile(folder_ + "/Mix.caf");
    EXPECT_EQ(file.Frames(), kSongFrames) << err;
    std::remove((folder_ + "/Mix.caf").c_str());
    return DataBytes(file);
  };
  const std::string plain = mix("");
  const std::string half = mix(gain + "end\nplugin param track:2 1 0 0.5\n");
  const std::string quarter = mix(gain + "end\nplugin param track:2 1 0 0.25\n");
  const std::string edited = mix(gain + "end\nplugin param track:2 1 0 0.5\n" + gain +
                                 "1\nplugin param track:2 1 0 0\nplugin bypass track:2 1 on\n" + gain +
                                 "end\nplugin param track:2 3 0 0\nplugin remove track:2 3\n");
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(half, plain);
  EXPECT_NE(half, quarter);
  EXPECT_TRUE(edited == half);
}

// "Freeze Tracks" (dialog 597) answered fully by a script: track C frozen
// at 48kHz in 32 bits gives one ".frz" file beside the song that holds the
// track's sound as floats.
TEST_F(RenderScript, AFreezeAnsweredByAScriptHoldsTheTracksSound) {
  const std::string song = folder_ + "/" + kSongName;
  ASSERT_NO_FATAL_FAILURE(SaveSong(song));
  const std::string script = WriteScript(folder_, "freeze.ks",
                                         std::string("wait document \"") + kSongName + "\"\n" +
                                             "select track 3\n"
                                             "answer choice 4 48kHz\n"
                                             "answer choice 5 32\n"
                                             "answer choice 6 2048\n"
                                             "answer slider 10 2\n"
                                             "answer dialog 1\n"
                                             "menu Edit \"Freeze...\"\n"
                                             "wait rendered\n"
                                             "answer dialog 3\nquit\n");
  const ProgramHome home = FreshProgramHome("render_freeze");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script, song}, home.environment, &err), 0) << err;
  std::vector<std::string> frozen;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    if (entry.path().extension() == ".frz") frozen.push_back(entry.path().string());
  ASSERT_EQ(frozen.size(), 1u) << err;
  const RenderedFile file = ReadRenderedFile(frozen[0]);
  ASSERT_TRUE(file.read);
  EXPECT_EQ(file.bits, 32);
  ASSERT_EQ(file.Frames(), kSongFrames);
  // The frozen sound stops before the master's level, which playback of
  // the frozen track applies as it does to the live one.
  const FixtureReference& reference = FixtureReferenceFor(kUnityMasterScale);
  EXPECT_EQ(FirstDifference(file, reference.pairs[kTrackC], kSongFrames, 1e-6), "");
}

// A choice the dialog does not offer cancels the dialog before anything is
// rendered, and the script fails naming the item and what it offers.
TEST_F(RenderScript, AnAnswerTheDialogCannotTakeCancelsItAndFailsTheScript) {
  std::string err;
  EXPECT_EQ(RunMix("answer choice 5 20\n", "fail \"the script went on\"\n", &err), 1);
  EXPECT_NE(err.find("was cancelled: item 5 has no choice \"20\"; its choices are \"16\", \"24\", \"32\""),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("the script went on"), std::string::npos) << err;
  EXPECT_FALSE(FileExists(folder_ + "/Mix.caf"));
}

// Racks saved by the program and opened again render what they rendered
// before the save, sample for sample (32-bit float mixes of the six
// tracks, and the same again as sox decodes the two files): a rack of
// Debian's ZamComp, Dragonfly Room Reverb and ZamEQ2 on the stereo track B
// and ZynAddSubFX playing notes on the sixth track, each with parameters
// the script changed. A first run puts the plug-ins in, mixes, and saves
// the song under a new name; a second opens that song and mixes it again.
// (Two runs of the unsaved song mix the same samples: Dragonfly draws on
// the C library's one generator at every block, which each render starts
// afresh. ZynAddSubFX through a reverb is left out: on a starved machine
// the instrument's first notes differ by some 1e-18 from run to run, which
// the reverb's feedback carries into the mix.)
TEST_F(RenderScript, RacksSavedAndOpenedAgainMixWhatTheyMixedBeforeTheSave) {
  SetCurrentTrackIndex(kEngineTrackCount);
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  AttachList({NoteRecord(1, 0x90, 60, 100, 384), NoteRecord(385, 0x90, 64, 90, 384),
              NoteRecord(769, 0x90, 67, 110, 768), NoteRecord(1537, 0x90, 48, 80, 1536)});
  const std::string song = folder_ + "/" + kSongName;
  ASSERT_NO_FATAL_FAILURE(SaveSong(song));
  const std::string answers = "answer choice 4 48kHz\nanswer choice 5 32\nanswer choice 6 256\nanswer slider 10 0\n";
  struct Case {
    const char* what;
    std::string racks;
  };
  const Case cases[] = {
      {"effects on track B",
       "plugin insert track:2 /usr/lib/vst/ZamComp-vst.so end\n"
       "plugin param track:2 1 0 0.05\nplugin param track:2 1 3 0.8\nplugin param track:2 1 4 0.3\n"
       "plugin insert track:2 /usr/lib/lxvst/DragonflyRoomReverb-vst.so end\n"
       "plugin param track:2 2 0 0.7\nplugin param track:2 2 3 0.35\nplugin param track:2 2 6 0.6\n"
       "plugin insert track:2 /usr/lib/vst/ZamEQ2-vst.so end\n"
       "plugin param track:2 3 0 0.95\nplugin param track:2 3 2 0.1\nplugin param track:2 3 8 0.3\n"},
      {"an instrument on the sixth track",
       "plugin insert track:6 /usr/lib/vst/ZynAddSubFX.so end\nplugin param track:6 1 0 0.4\n"},
  };
  for (const char* library : {"/usr/lib/vst/ZamComp-vst.so", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so",
                              "/usr/lib/vst/ZamEQ2-vst.so", "/usr/lib/vst/ZynAddSubFX.so"}) {
    if (!FileExists(library)) GTEST_SKIP() << library << " is not installed";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reopened = folder_ + "/reopened";
    std::filesystem::remove_all(reopened);
    std::filesystem::create_directory(reopened);
    std::string err;
    ASSERT_EQ(RunMixOf(song, "1 6", answers, "answer dialog 3\nsave \"" + reopened + "/saved.bysq\"\nquit\n", &err,
                       c.racks),
              0)
        << err;
    const RenderedFile before = ReadRenderedFile(folder_ + "/Mix.caf");
    const ToolOutput soxBefore = RunTool("sox '" + folder_ + "/Mix.caf' -t raw -");
    std::remove((folder_ + "/Mix.caf").c_str());
    ASSERT_TRUE(before.read) << err;
    ASSERT_EQ(before.bits, 32);
    ASSERT_EQ(before.Frames(), kSongFrames);

    ASSERT_EQ(RunMixOf(reopened + "/saved.bysq", "1 6", answers, "answer dialog 3\nquit\n", &err), 0) << err;
    EXPECT_EQ(err.find("Cannot load plugin"), std::string::npos) << err;
    const RenderedFile after = ReadRenderedFile(reopened + "/Mix.caf");
    ASSERT_TRUE(after.read) << err;
    ASSERT_EQ(after.data.size(), before.data.size());
    int64_t differing = 0, firstDifference = -1;
    for (size_t i = 0; i + 4 <= before.data.size(); i += 4) {
      if (std::memcmp(&before.data[i], &after.data[i], 4) == 0) continue;
      if (differing++ == 0) firstDifference = int64_t(i / 4);
    }
    EXPECT_EQ(differing, 0) << "first at sample " << firstDifference;
    const ToolOutput soxAfter = RunTool("sox '" + reopened + "/Mix.caf' -t raw -");
    EXPECT_EQ(soxBefore.status, 0);
    EXPECT_EQ(soxAfter.status, 0);
    EXPECT_EQ(soxBefore.text.size(), before.data.size());
    EXPECT_TRUE(soxAfter.text == soxBefore.text) << "sox decodes the mixes differently";
  }
}

// A song whose plug-in library is gone opens under a script: the question
// the program asks is answered as unattended runs answer it (No: the
// plug-in leaves the rack), names the library on stderr, and the mix is
// still made.
TEST_F(RenderScript, APluginLibraryGoneIsNamedOnStderrAndTheSongStillMixes) {
  const std::string gone = folder_ + "/tp_gone.so";
  std::filesystem::copy_file(TestBinaryDir() + "/tp_gain.so", gone);
  const std::string reopened = folder_ + "/reopened";
  std::filesystem::create_directory(reopened);
  const std::string answers = "answer choice 4 48kHz\nanswer choice 5 16\nanswer choice 6 256\nanswer slider 10 0\n";
  std::string err;
  ASSERT_EQ(RunMix(answers, "answer dialog 3\nsave \"" + reopened + "/saved.bysq\"\nquit\n", &err,
                   "plugin insert track:2 \"" + gone + "\" end\nplugin param track:2 1 0 0.5\n"),
            0)
      << err;
  std::filesystem::remove(gone);
  ASSERT_EQ(RunMixOf(reopened + "/saved.bysq", "1 5", answers, "answer dialog 3\nquit\n", &err), 0) << err;
  EXPECT_NE(err.find("Cannot load plugin 'tp_gone.so'"), std::string::npos) << err;
  EXPECT_EQ(ReadRenderedFile(reopened + "/Mix.caf").Frames(), kSongFrames) << err;
}

// A song named by its bare file name, run in its folder, mixes beside it
// as one named by its whole path does: named on the command line, and
// opened by the script's `open` step.
TEST_F(RenderScript, ASongNamedByItsBareNameMixesBesideIt) {
  ASSERT_NO_FATAL_FAILURE(SaveSong(folder_ + "/" + kSongName));
  const std::string mix =
      "select tracks 1 5\nselect bars 1 4\nanswer choice 3 \"To File\"\nanswer choice 4 48kHz\n"
      "answer dialog 1\nmenu File \"Mix or Render Tracks...\"\nwait rendered\nanswer dialog 3\nquit\n";
  const std::string waited = std::string("wait document \"") + kSongName + "\"\n";
  const struct Road {
    const char* name;
    std::string script;
    std::vector<std::string> arguments;
  } roads[] = {
      {"the command line", waited + mix, {"--headless", "--script", "mix.ks", kSongName}},
      {"the open step", std::string("open \"") + kSongName + "\"\n" + waited + mix, {"--headless", "--script", "mix.ks"}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::remove((folder_ + "/Mix.caf").c_str());
    WriteScript(folder_, "mix.ks", road.script);
    std::string err;
    EXPECT_EQ(RunInSongFolder(road.arguments, &err), 0) << err;
    EXPECT_EQ(ReadRenderedFile(folder_ + "/Mix.caf").Frames(), kSongFrames) << err;
  }
}

// The README's examples of "Rendering a song to a file" and "Plug-ins",
// word for word, run in the folder of the song they name: the fixture's
// song saved as "ballad.bysq", without an aux buss, as a song is before the
// plug-in example puts a reverb on a new one. Each mixes the song to
// "Mix.caf" beside it.
TEST_F(RenderScript, TheReadmeRenderingAndPlugInExamplesRunAsWritten) {
  const OutputChannel* master = GetMasterOutput();
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(SetAuxBusCount(0, master->slotType[0], master->slotPort[0]), noErr);
  // The rendering example mixes tracks 1 to 8: the ballad's last ones are
  // named parts still to be played (a track with nothing in it at all is
  // dropped when the song is opened).
  constexpr int32_t kBalladTracks = 8;
  const int32_t played = gCurrentSection->trackCount;
  for (int32_t number = played; number < kBalladTracks; ++number) {
    gCurrentTrackNumber = number;
    ASSERT_EQ(EnsureTrackForNumber(), 1);
    const std::string name = "Part " + std::to_string(number + 1);
    std::memcpy(gCurrentTrack->name, name.data(), name.size());
  }
  ASSERT_NO_FATAL_FAILURE(SaveSong(folder_ + "/ballad.bysq"));
  for (const char* section : {"Rendering a song to a file", "Plug-ins"}) {
    SCOPED_TRACE(section);
    const std::string example = ReadmeScriptOf(section);
    ASSERT_FALSE(example.empty());
    std::remove((folder_ + "/Mix.caf").c_str());
    WriteScript(folder_, "example.ks", example);
    std::string err;
    EXPECT_EQ(RunInSongFolder({"--headless", "--script", "example.ks"}, &err), 0) << err;
    EXPECT_GT(ReadRenderedFile(folder_ + "/Mix.caf").Frames(), 0) << err;
  }
}

// A script reaches an item of a page of the Preferences dialog, and what
// it set there holds for the very next step: "Use AIF as default audio file
// format" (item 22 of the General page) turned on, the mix is "Mix.AIF".
TEST_F(RenderScript, APreferenceAScriptSetsHoldsForTheNextStep) {
  std::string err;
  ASSERT_EQ(RunMix(kMixAnswers, "answer dialog 3\nquit\n", &err, "answer check 22 on\nmenu File \"Preferences...\"\n"),
            0)
      << err;
  EXPECT_FALSE(FileExists(folder_ + "/Mix.caf"));
  const ToolOutput frames = RunTool("soxi -s '" + folder_ + "/Mix.AIF'");
  EXPECT_EQ(frames.status, 0) << err;
  EXPECT_EQ(frames.text, std::to_string(kSongFrames) + "\n");
}

// A song whose audio file was moved away after it was saved names the file
// as it opens, once, and the mix names it again as it starts: its track
// would be silence. The script fails at `wait rendered`, the mix of the
// other tracks is written.
TEST_F(RenderScript, AMissingAudioFileIsNamedAtOpeningAndByTheMixWhichFailsTheScript) {
  movedAway_ = {"c.wav"};
  std::string err;
  EXPECT_EQ(RunMix(kMixAnswers, "fail \"the script went on\"\n", &err), 1) << err;
  EXPECT_EQ(TimesIn(err, "\"c.wav\" cannot be opened. The file was not found."), 2u) << err;
  EXPECT_NE(err.find("failed: wait rendered (the tracks play 1 file that is missing)"), std::string::npos) << err;
  EXPECT_EQ(err.find("Nothing Selected"), std::string::npos) << err;
  EXPECT_EQ(err.find("the script went on"), std::string::npos) << err;
}

// A song moved to another folder together with its audio files finds each
// file beside it, where the song's links no longer point: nothing is asked
// or reported missing, and the mix is the one made before the move.
TEST_F(RenderScript, ASongMovedWithItsAudioFilesFindsThemBesideItAndMixesAlike) {
  std::string err;
  ASSERT_EQ(RunMix(kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  const std::string before = DataBytes(ReadRenderedFile(folder_ + "/Mix.caf"));
  ASSERT_FALSE(before.empty()) << err;
  const std::string moved = folder_ + "/moved song";
  std::filesystem::create_directory(moved);
  for (const char* suffix : {".wav", ".aif"})
    for (const std::string& name : NamesEndingIn(folder_, suffix))
      std::filesystem::rename(folder_ + "/" + name, moved + "/" + name);
  std::filesystem::rename(folder_ + "/" + kSongName, moved + "/" + kSongName);
  ASSERT_EQ(RunMixOf(moved + "/" + kSongName, "1 5", kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  EXPECT_EQ(err.find("cannot be opened"), std::string::npos) << err;
  EXPECT_TRUE(DataBytes(ReadRenderedFile(moved + "/Mix.caf")) == before) << "the mix changed with the move";
}

// An audio file moved out of the song's folder is found where the user
// points: the question about it is answered with "Set..." choosing the
// folder and "Keep Searching", and the song mixes as before the move.
TEST_F(RenderScript, AMovedAudioFileLocatedInTheChosenFolderMixesAsBefore) {
  std::string err;
  ASSERT_EQ(RunMix(kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  const std::string before = DataBytes(ReadRenderedFile(folder_ + "/Mix.caf"));
  ASSERT_FALSE(before.empty()) << err;
  std::remove((folder_ + "/Mix.caf").c_str());
  const std::string elsewhere = folder_ + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::rename(folder_ + "/c.wav", elsewhere + "/c.wav");
  answersFirst_ = "answer press 8\nanswer chooser \"" + elsewhere + "\"\nanswer dialog 1\n";
  ASSERT_EQ(RunMixOf(folder_ + "/" + kSongName, "1 5", kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  EXPECT_EQ(err.find("cannot be opened"), std::string::npos) << err;
  EXPECT_TRUE(DataBytes(ReadRenderedFile(folder_ + "/Mix.caf")) == before) << "the located file mixes otherwise";
}

// A song whose folder takes no file (the folder is not the user's to write:
// root, who writes everywhere, runs the program as nobody) opens untitled,
// so its mix goes into the media folder an untitled song has, under the
// settings folder: nothing is written beside the song, and the mix is made.
TEST_F(RenderScript, AMixOfASongInAFolderThatTakesNoFileGoesToTheMediaFolder) {
  constexpr uid_t kNobody = 65534;
  std::vector<std::string> launcher;
  uid_t owner = 0;
  if (geteuid() == 0) {
    launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    owner = kNobody;
    // Nobody reaches the song through the test's own folder.
    std::filesystem::permissions(TestHome(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  } else {
    launcher = {"/bin/sh", "-c", "chmod a-w \"$0\" && exec \"$@\"", folder_};
  }
  std::string err;
  const int status = RunMix(kMixAnswers, "fail \"the script went on\"\n", &err, "", launcher, owner);
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  // The script reaches its last step: the mix was made.
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("the script went on"), std::string::npos) << err;
  EXPECT_FALSE(FileExists(folder_ + "/Mix.caf"));
  size_t mixesInMediaFolders = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TestHome()))
    if (entry.path().filename() == "Mix.caf" && entry.path().parent_path().filename() == "Media") ++mixesInMediaFolders;
  EXPECT_EQ(mixesInMediaFolders, 1u) << err;
}

// A mix that cannot write all its blocks (the file grows past the limit the
// system sets it) leaves no file and no unfinished one, names the file and
// why, and fails the script.
TEST_F(RenderScript, AMixWhoseWritesFailNamesTheFileAndFailsTheScript) {
  // Past the limit a write fails, and the signal the system sends then is
  // ignored as the program's parent left it.
  const std::vector<std::string> launcher = {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=200000 -- \"$@\"",
                                             "sh"};
  std::string err;
  EXPECT_EQ(RunMix(kMixAnswers, "fail \"the script went on\"\n", &err, "", launcher), 1) << err;
  EXPECT_NE(err.find("\"" + folder_ + "/Mix.caf\" was not written. File too large"), std::string::npos) << err;
  EXPECT_NE(err.find("failed: wait rendered (no file was written: \"" + folder_ + "/Mix.caf\""), std::string::npos)
      << err;
  EXPECT_EQ(err.find("the script went on"), std::string::npos) << err;
  EXPECT_FALSE(FileExists(folder_ + "/Mix.caf"));
  EXPECT_TRUE(NamesEndingIn(folder_, ".rendering").empty());
}

// A mix onto a disk that fills up as it is written: the song and a good
// earlier mix sit on a filesystem of their own (a tmpfs mounted in a mount
// namespace of the run's own) with less room left than the new mix takes.
// The program names the file and says the disk is full, the script fails,
// and the filesystem holds what it held before, the good mix untouched and
// nothing unfinished beside it. What the filesystem holds once the program
// has ended is copied out for the test to read, as the mount ends with its
// namespace.
TEST_F(RenderScript, AMixOntoAFullDiskNamesTheFileLeavesTheEarlierMixAndFailsTheScript) {
  constexpr const char* kUnshare = "/usr/bin/unshare";
  if (!std::filesystem::exists(kUnshare)) GTEST_SKIP() << "no small filesystem can be mounted here: no " << kUnshare;
  std::string err;
  ASSERT_EQ(RunMix(kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  const std::string goodMix = ReadFileBytes(folder_ + "/Mix.caf");
  ASSERT_EQ(ReadRenderedFile(folder_ + "/Mix.caf").Frames(), kSongFrames) << err;
  const std::string song = folder_ + "/" + kSongName;
  const std::string full = folder_ + "/full";
  const std::string afterwards = folder_ + "/afterwards";
  std::filesystem::create_directory(full);
  std::filesystem::create_directory(afterwards);
  // Room for the song and the good mix, and for a quarter of a megabyte of
  // the new one (which takes as much as the good one), in whole pages.
  constexpr uintmax_t kPage = 4096;
  const uintmax_t room = std::filesystem::file_size(song) + goodMix.size() + (256u << 10);
  const std::string size = std::to_string((room + kPage - 1) / kPage * kPage);
  constexpr int kNoMount = 77;
  const std::string wrapper = "mount -t tmpfs -o size=" + size + " kestel-full \"$1\" || exit " +
                              std::to_string(kNoMount) +
                              "\n"
                              "cp \"$3\" \"$1/\" && cp \"$4\" \"$1/Mix.caf\" || exit " +
                              std::to_string(kNoMount) +
                              "\n"
                              "disk=$1 out=$2\nshift 4\n\"$@\"\nstatus=$?\ncp -a \"$disk/.\" \"$out/\"\nexit $status\n";
  std::vector<std::string> launcher = {kUnshare, "--mount"};
  if (geteuid() != 0) launcher.push_back("--map-root-user");
  for (const std::string& word :
       {std::string("/bin/sh"), std::string("-c"), wrapper, std::string("sh"), full, afterwards, song, folder_ + "/Mix.caf"})
    launcher.push_back(word);
  const int status = RunMixOf(full + "/" + kSongName, "1 5", kMixAnswers, "fail \"the script went on\"\n", &err, "",
                              launcher);
  if (status == kNoMount && std::filesystem::is_empty(afterwards))
    GTEST_SKIP() << "no small filesystem can be mounted here: " << err;
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("\"" + full + "/Mix.caf\" was not written. The disk is full."), std::string::npos) << err;
  EXPECT_NE(err.find("failed: wait rendered (no file was written: \"" + full + "/Mix.caf\""), std::string::npos)
      << err;
  EXPECT_EQ(err.find("the script went on"), std::string::npos) << err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(afterwards))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Mix.caf", kSongName}));
  EXPECT_TRUE(ReadFileBytes(afterwards + "/Mix.caf") == goodMix) << "the earlier mix was changed";
}

// What a killed render left beside the mix (its unfinished file, named with
// its process id) goes at the next render in the folder; the unfinished
// file of a render still running (this test's own process id) and a file
// that is no render's stay.
TEST_F(RenderScript, AMixClearsTheUnfinishedFilesOfKilledRenders) {
  const std::string killed = "Mix.caf." + std::to_string(EndedProcessId()) + ".rendering";
  const std::string running = "Mix.caf." + std::to_string(getpid()) + ".rendering";
  const std::string other = "Notes.rendering";
  for (const std::string& name : {killed, running, other}) std::ofstream(folder_ + "/" + name) << "partial";
  std::string err;
  ASSERT_EQ(RunMix(kMixAnswers, "answer dialog 3\nquit\n", &err), 0) << err;
  EXPECT_EQ(ReadRenderedFile(folder_ + "/Mix.caf").Frames(), kSongFrames) << err;
  std::vector<std::string> left = NamesEndingIn(folder_, ".rendering");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{running, other}));
}

}  // namespace
