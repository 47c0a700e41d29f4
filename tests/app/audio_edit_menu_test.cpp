// Edit > Audio's amplitude edits in the built program under a script: a
// 16-bit WAVE made here is imported, its track selected, and Normalize,
// Group Normalize, Scale Amplitude, Fade and Combine run through the menu
// and their dialogs. The new file in the media folder, read back by sox,
// holds the samples the edit's formula gives (computed here); the track's
// region points into it;
// Undo gives back the region of the imported file and Redo the edited one,
// which the song keeps when saved and opened again.
// An edit whose writes fail (the file grows past the size the system
// allows it) names the file, leaves no file and leaves the track as it was.
// Split Stereo moves each channel of a stereo take, its gap kept, onto a
// track of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/text_lines.h"

namespace {

constexpr int kTakeFrames = 30000;
constexpr int kTakeRate = 44100;
constexpr double kTakeHalfScale = 32768.0;

// Two waves, the louder peak well below full scale.
std::vector<int16_t> TakeSamples() {
  std::vector<int16_t> samples;
  for (int i = 0; i < kTakeFrames; ++i)
    samples.push_back(int16_t(std::trunc(11000 * std::sin(0.05 * i) + 2500 * std::sin(0.0031 * i + 1))));
  return samples;
}

// A 16-bit WAVE of the samples, interleaved when there are two channels.
std::string TakeWave(const std::vector<int16_t>& samples, uint16_t channels = 1) {
  const auto dataBytes = uint32_t(samples.size() * 2);
  std::string bytes(44, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b, "RIFF", 4);
  StoreField<uint32_t>(b, 4, 36 + dataBytes);
  std::memcpy(b + 8, "WAVEfmt ", 8);
  StoreField<uint32_t>(b, 16, 16);
  StoreField<uint16_t>(b, 20, 1);
  StoreField<uint16_t>(b, 22, channels);
  StoreField<uint32_t>(b, 24, kTakeRate);
  StoreField<uint32_t>(b, 28, kTakeRate * 2 * channels);
  StoreField<uint16_t>(b, 32, uint16_t(2 * channels));
  StoreField<uint16_t>(b, 34, 16);
  std::memcpy(b + 36, "data", 4);
  StoreField<uint32_t>(b, 40, dataBytes);
  for (int16_t s : samples) {
    bytes.push_back(char(uint16_t(s) & 0xFF));
    bytes.push_back(char(uint16_t(s) >> 8));
  }
  return bytes;
}

// The file's samples as sox decodes them: 16-bit signed, little-endian.
std::vector<int16_t> TakeSamplesBySox(const std::string& path) {
  const ToolOutput out = RunTool("sox \"" + path + "\" -t raw -e signed-integer -b 16 -L -");
  std::vector<int16_t> samples(out.text.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(uint16_t(uint8_t(out.text[2 * i])) | uint16_t(uint8_t(out.text[2 * i + 1])) << 8);
  return samples;
}

// An integer result stored as the edits store it: half away from zero
// added, then cut to an integer inside the 16-bit range.
double StoredTakeSample(double exact, bool rounded) {
  if (rounded) exact += exact < 0 ? -0.5 : 0.5;
  return std::clamp(std::trunc(exact), -kTakeHalfScale, kTakeHalfScale - 1);
}

double TakePeak(const std::vector<int16_t>& samples) {
  double peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::fabs(double(s)));
  return peak;
}

// Create Gaps of 0.01 s periods, half the audio between the fades passing
// and each fade a tenth of the period, as the dialog is answered.
constexpr const char* kGapAnswers = "answer field 3 0.01\nanswer field 4 50\nanswer field 5 10\n";
constexpr double kGapSeconds = 0.01, kGapPassPercent = 50, kGapFadePercent = 10;

struct TakeGapPeriod {
  int period, fade, pass, silence;
};

TakeGapPeriod TakeGaps() {
  TakeGapPeriod p{};
  p.period = int(std::trunc(kGapSeconds * kTakeRate + 0.5));
  p.fade = int(std::trunc(kGapFadePercent * 0.01 * p.period));
  p.pass = std::max(0, int(std::llround((p.period - 2 * p.fade) * kGapPassPercent / 100)));
  p.silence = p.period - 2 * p.fade - p.pass;
  return p;
}

// The gain `n` frames into a period.
double TakeGapGain(const TakeGapPeriod& p, int n) {
  if (n < p.fade) return double(n) / p.fade;
  if (n < p.fade + p.pass) return 1.0;
  if (n < 2 * p.fade + p.pass) return double(2 * p.fade + p.pass - n) / p.fade;
  return 0.0;
}

struct AudioMenuEdit {
  const char* name;
  const char* item;
  const char* answers;  // the dialog's answers, before its menu step
  // The sample at `frame` of `frames` after the edit.
  double (*expected)(double value, int frame, int frames, double peak);
};

const AudioMenuEdit kAudioMenuEdits[] = {
    {"Normalize to 90 percent", "Normalize...", "answer field 3 90\n",
     [](double v, int, int, double peak) {
       return StoredTakeSample((kTakeHalfScale - 1) * v / (peak * 100 / 90), true);
     }},
    {"Scale to 50 percent", "Scale Amplitube...", "answer field 3 50\n",
     [](double v, int, int, double) {
       return StoredTakeSample((kTakeHalfScale - 1) * v / (kTakeHalfScale * 100 / 50), true);
     }},
    // A percent beyond the dialog's range is held to its end (500), and
    // the loudest samples to full scale.
    {"Scale by a percent beyond the range", "Scale Amplitube...", "answer field 3 900\n",
     [](double v, int, int, double) {
       return StoredTakeSample((kTakeHalfScale - 1) * v / (kTakeHalfScale * 100 / 500), true);
     }},
    {"Group normalize to 90 percent", "Group Normalize...", "answer field 3 90\n",
     [](double v, int, int, double peak) {
       // The group's peak as a share of the target sets one divisor.
       const double share = (peak / kTakeHalfScale * 100) / 90;
       return StoredTakeSample((kTakeHalfScale - 1) * v / (share * kTakeHalfScale), true);
     }},
    {"Combine", "Combine Regions", "", [](double v, int, int, double) { return v; }},
    // Typing a percent asks for the fade between the two percents.
    {"Exponential fade from 30 to 150 percent", "Fade...", "answer radio 9\nanswer field 3 30\nanswer field 4 150\n",
     [](double v, int frame, int frames, double) {
       const double from = std::sqrt(30.0 / 100), to = std::sqrt(150.0 / 100);
       const double m = from + frame * (to - from) / frames;
       return StoredTakeSample(v * (m * m), false);
     }},
    // With the length kept, each period's end is muted.
    {"Create gaps keeping the length", "Create Gaps...", kGapAnswers,
     [](double v, int frame, int, double) {
       const TakeGapPeriod p = TakeGaps();
       return StoredTakeSample(v * TakeGapGain(p, frame % p.period), false);
     }},
    {"Linear fade in", "Fade...", "answer radio 11\nanswer radio 20\n",
     [](double v, int frame, int frames, double) {
       const double from = 0, to = 100;
       return StoredTakeSample(v * ((from + frame * (to - from) / frames) / 100), false);
     }},
};

std::string OnlyRegionLine(const std::string& dump) {
  const std::vector<std::string> regions = LinesWith(dump, "region ");
  return regions.size() == 1 ? regions[0] : "regions: " + std::to_string(regions.size()) + "\n" + dump;
}

// The files the media folders of the run hold.
std::vector<std::string> MediaFolderFiles(const std::string& home) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    if (entry.is_regular_file() && entry.path().parent_path().filename() == "Media")
      files.push_back(entry.path().string());
  return files;
}

class AudioEditMenu : public ::testing::TestWithParam<AudioMenuEdit> {};

TEST_P(AudioEditMenu, TheMenusEditWritesTheFormulasSamplesAndUndoesInOneStep) {
  const AudioMenuEdit& edit = GetParam();
  const ProgramHome home = FreshProgramHome("audio_edit_menu");
  const std::vector<int16_t> samples = TakeSamples();
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(samples));
  const std::string edited = home.path + "/edited.txt", undone = home.path + "/undone.txt",
                    redone = home.path + "/redone.txt", reopened = home.path + "/reopened.txt";
  const std::string saved = home.path + "/edited.bysq";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             edit.answers + "menu Audio \"" + edit.item + "\"\ndump-audio " + edited +
                             "\ncommand 1100\ndump-audio " + undone + "\ncommand 1101\ndump-audio " + redone +
                             "\nsave " + saved + "\nanswer chooser " + saved +
                             "\nmenu File \"Open...\"\nwait document edited.bysq\ndump-audio " + reopened + "\nquit\n";
  std::string err;
  ASSERT_EQ(
      RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "edit.ks", script)}, home.environment, &err), 0)
      << err;

  const std::string afterEdit = ReadFileBytes(edited);
  const std::vector<std::string> entries = LinesWith(afterEdit, "entry ");
  ASSERT_EQ(entries.size(), 2u) << afterEdit;
  EXPECT_NE(entries[1].find("uses 1 offset 68 bits 16 channels 1 kind 0 frames " + std::to_string(kTakeFrames) +
                            " rate 44100 file take.caf"),
            std::string::npos)
      << entries[1];
  EXPECT_NE(OnlyRegionLine(afterEdit).find("file 1 "), std::string::npos) << afterEdit;
  EXPECT_NE(OnlyRegionLine(afterEdit).find(" frames " + std::to_string(kTakeFrames) + " "), std::string::npos)
      << afterEdit;

  const std::vector<std::string> made = MediaFolderFiles(home.path);
  ASSERT_EQ(made.size(), 1u) << err;
  EXPECT_EQ(std::filesystem::path(made[0]).filename(), "take.caf");
  const std::vector<int16_t> result = TakeSamplesBySox(made[0]);
  ASSERT_EQ(result.size(), samples.size());
  const double peak = TakePeak(samples);
  for (int i = 0; i < kTakeFrames; ++i)
    ASSERT_EQ(double(result[size_t(i)]), edit.expected(samples[size_t(i)], i, kTakeFrames, peak)) << "frame " << i;
  EXPECT_EQ(ReadFileBytes(wave), TakeWave(samples)) << "the imported file is never written";

  // One undo step gives back the imported file's region, Redo the edit's.
  const std::string afterUndo = ReadFileBytes(undone);
  EXPECT_NE(OnlyRegionLine(afterUndo).find("file 0 "), std::string::npos) << afterUndo;
  EXPECT_NE(OnlyRegionLine(afterUndo).find(" offset 44 "), std::string::npos) << afterUndo;
  EXPECT_EQ(OnlyRegionLine(ReadFileBytes(redone)), OnlyRegionLine(afterEdit));
  // The song saved after Redo and opened again keeps the new file and the
  // region into it.
  const std::string afterReopen = ReadFileBytes(reopened);
  EXPECT_EQ(OnlyRegionLine(afterReopen), OnlyRegionLine(afterEdit)) << afterReopen;
  EXPECT_NE(afterReopen.find("file take.caf"), std::string::npos) << afterReopen;
}

INSTANTIATE_TEST_SUITE_P(Edits, AudioEditMenu, ::testing::ValuesIn(kAudioMenuEdits),
                         [](const ::testing::TestParamInfo<AudioMenuEdit>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The output grows past the size the system allows a file (the program's
// own files stay far below it): the write fails half way.
TEST(AudioEditMenuFailures, AnEditWhoseWritesFailNamesTheFileAndLeavesNoFileAndTheTrackAsItWas) {
  const ProgramHome home = FreshProgramHome("audio_edit_menu_full");
  const std::vector<int16_t> samples = TakeSamples();
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(samples));
  const std::string dumped = home.path + "/after.txt";
  const std::string script = "answer chooser " + wave +
                             "\nmenu File \"Import Audio...\"\nselect track 2\nanswer field 3 50\n"
                             "menu Audio \"Scale Amplitube...\"\ndump-audio " +
                             dumped + "\nanswer dialog 3\nquit\n";
  // Past the limit a write fails, and the signal the system sends then is
  // ignored as the program's parent left it.
  const std::string limit = std::to_string(kTakeFrames);  // bytes: half the edit's output
  ProgramRun run = StartProgramAt("/bin/sh",
                                  {"-c", "trap '' XFSZ; exec prlimit --fsize=" + limit + " -- \"$@\"", "sh",
                                   ProgramPath(), "--headless", "--script", WriteScript(home.path, "full.ks", script)},
                                  home.environment);
  // The menu step ran its command: the script goes on after the message.
  const int status = WaitForProgram(&run);
  const std::string err = ReadFileBytes(run.err);
  EXPECT_EQ(status, 0) << err;
  const std::vector<std::string> media = MediaFolderFiles(home.path);
  EXPECT_TRUE(media.empty()) << media.front();
  EXPECT_NE(err.find("/take.caf\" was not written. File too large"), std::string::npos) << err;
  const std::string after = ReadFileBytes(dumped);
  EXPECT_EQ(LinesWith(after, "entry ").size(), 1u) << after;
  EXPECT_NE(OnlyRegionLine(after).find("file 0 "), std::string::npos) << after;
}

// Remove Silence through the menu: the silent middle of the take becomes a
// gap of the one track, no file is made, and Undo gives back the whole region.
TEST(AudioEditMenuSilence, RemoveSilenceMakesTheSilentMiddleAGapInOneUndoStep) {
  const ProgramHome home = FreshProgramHome("audio_edit_menu_silence");
  std::vector<int16_t> samples = TakeSamples();
  constexpr int kSilentFrom = kTakeFrames / 3, kSilentTo = 2 * kTakeFrames / 3;
  std::fill(samples.begin() + kSilentFrom, samples.begin() + kSilentTo, int16_t(0));
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(samples));
  const std::string removed = home.path + "/removed.txt", undone = home.path + "/undone.txt";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             "menu Audio \"Remove Silence\"\ndump-audio " + removed + "\ncommand 1100\ndump-audio " +
                             undone + "\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "silence.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::string afterRemoval = ReadFileBytes(removed);
  const std::vector<std::string> regions = LinesWith(afterRemoval, "region ");
  ASSERT_EQ(regions.size(), 3u) << afterRemoval;
  // The gap runs from a zero crossing at most one wave period before the
  // silence to its last frame.
  const std::string gap = regions[1];
  const size_t flags = gap.find("flags ");
  ASSERT_NE(flags, std::string::npos) << gap;
  EXPECT_NE(std::stoi(gap.substr(flags + 6)) & 2, 0) << gap;
  const size_t frames = gap.find(" frames ");
  ASSERT_NE(frames, std::string::npos) << gap;
  const int gapFrames = std::stoi(gap.substr(frames + 8));
  constexpr int kWavePeriod = 126;  // frames of the wave of 0.05 radians a frame
  EXPECT_GE(gapFrames, kSilentTo - kSilentFrom - 1) << gap;
  EXPECT_LE(gapFrames, kSilentTo - kSilentFrom + kWavePeriod) << gap;
  EXPECT_TRUE(MediaFolderFiles(home.path).empty());
  EXPECT_EQ(LinesWith(ReadFileBytes(undone), "region ").size(), 1u) << ReadFileBytes(undone);
}

// Define Silence through the menu: the level typed in its dialog (in
// decibels below full scale) is the one Remove Silence then uses; Cancel
// keeps the level in force, and OK as it opens takes the selection's own
// peak, under which the whole selection lies: all of it goes, and a track
// whose audio ends in a gap ends before it. Define Silence makes no undo
// step: one Undo gives back the whole region.
constexpr size_t kNoGap = SIZE_MAX;
struct DefineSilenceCase {
  const char* name;
  const char* answers;
  size_t regions;
  size_t gapRegion;  // the region that became a gap, when some did
};

class AudioEditMenuDefineSilence : public ::testing::TestWithParam<DefineSilenceCase> {};

TEST_P(AudioEditMenuDefineSilence, TheLevelChosenIsTheOneRemoveSilenceUses) {
  const DefineSilenceCase& c = GetParam();
  const ProgramHome home = FreshProgramHome("audio_edit_menu_define_silence");
  std::vector<int16_t> samples = TakeSamples();
  // A quiet middle: 100 of 32768 is -50.3 dB, below -40 dB and above the
  // level in force at the start.
  constexpr int kQuietFrom = kTakeFrames / 3, kQuietTo = 2 * kTakeFrames / 3, kQuietPeak = 100;
  for (int i = kQuietFrom; i < kQuietTo; ++i) samples[i] = int16_t(std::trunc(kQuietPeak * std::sin(0.05 * i)));
  ASSERT_LT(20 * std::log10(kQuietPeak / kTakeHalfScale), -40);
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(samples));
  const std::string removed = home.path + "/removed.txt", undone = home.path + "/undone.txt";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             c.answers + "menu Audio \"Define Silence...\"\nmenu Audio \"Remove Silence\"\n" +
                             "dump-audio " + removed + "\ncommand 1100\ndump-audio " + undone +
                             "\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "define.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::string afterRemoval = ReadFileBytes(removed);
  const std::vector<std::string> regions = LinesWith(afterRemoval, "region ");
  ASSERT_EQ(regions.size(), c.regions) << afterRemoval;
  for (size_t i = 0; i < regions.size(); ++i) {
    const size_t flags = regions[i].find("flags ");
    ASSERT_NE(flags, std::string::npos) << regions[i];
    EXPECT_EQ((std::stoi(regions[i].substr(flags + 6)) & 2) != 0, i == c.gapRegion) << regions[i];
  }
  EXPECT_TRUE(MediaFolderFiles(home.path).empty());
  EXPECT_EQ(LinesWith(ReadFileBytes(undone), "region ").size(), 1u) << ReadFileBytes(undone);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AudioEditMenuDefineSilence,
    ::testing::Values(DefineSilenceCase{"Typed", "answer field 3 -40\n", 3, 1},
                      DefineSilenceCase{"Cancelled", "answer field 3 -40\nanswer dialog 2\n", 1, kNoGap},
                      DefineSilenceCase{"AsMeasured", "answer dialog 1\n", 0, kNoGap}),
    [](const ::testing::TestParamInfo<DefineSilenceCase>& info) { return std::string(info.param.name); });

// Create Gaps without keeping the length: the faded audio is written to the
// new file as one stretch, and a gap of the period's silence follows each
// period that more audio follows, so the track grows by them; one Undo
// gives back the imported region.
TEST(AudioEditMenuGaps, CreateGapsInsertsTheSilenceAsGapsInOneUndoStep) {
  const ProgramHome home = FreshProgramHome("audio_edit_menu_gaps");
  const std::vector<int16_t> samples = TakeSamples();
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(samples));
  const std::string edited = home.path + "/edited.txt", undone = home.path + "/undone.txt";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             kGapAnswers + "answer check 6 off\nmenu Audio \"Create Gaps...\"\ndump-audio " +
                             edited + "\ncommand 1100\ndump-audio " + undone + "\nsave " + home.path +
                             "/gaps.bysq\nquit\n";
  std::string err;
  ASSERT_EQ(
      RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "gaps.ks", script)}, home.environment, &err), 0)
      << err;
  const TakeGapPeriod p = TakeGaps();
  const int input = 2 * p.fade + p.pass;
  const int gaps = (kTakeFrames - 1) / input;
  const std::string afterEdit = ReadFileBytes(edited);
  const std::vector<std::string> regions = LinesWith(afterEdit, "region ");
  ASSERT_EQ(regions.size(), size_t(2 * gaps + 1)) << afterEdit;
  for (size_t i = 0; i < regions.size(); ++i) {
    const std::string& r = regions[i];
    const size_t flags = r.find("flags "), frames = r.find(" frames ");
    ASSERT_NE(flags, std::string::npos) << r;
    ASSERT_NE(frames, std::string::npos) << r;
    const bool gap = (std::stoi(r.substr(flags + 6)) & 2) != 0;
    EXPECT_EQ(gap, i % 2 == 1) << r;
    const int expectedFrames = gap ? p.silence : (i + 1 < regions.size() ? input : kTakeFrames - gaps * input);
    EXPECT_EQ(std::stoi(r.substr(frames + 8)), expectedFrames) << r;
  }
  const std::vector<std::string> made = MediaFolderFiles(home.path);
  ASSERT_EQ(made.size(), 1u) << err;
  const std::vector<int16_t> result = TakeSamplesBySox(made[0]);
  ASSERT_EQ(result.size(), samples.size());
  for (int i = 0; i < kTakeFrames; ++i)
    ASSERT_EQ(double(result[size_t(i)]), StoredTakeSample(samples[size_t(i)] * TakeGapGain(p, i % input), false))
        << "frame " << i;
  EXPECT_EQ(ReadFileBytes(wave), TakeWave(samples)) << "the imported file is never written";
  EXPECT_EQ(LinesWith(ReadFileBytes(undone), "region ").size(), 1u) << ReadFileBytes(undone);
}

// The number after `key` in a dump line (-1 when the line has none).
int64_t DumpNumber(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + " ");
  return at == std::string::npos ? -1 : std::stoll(line.substr(at + key.size() + 2));
}

// The region lines a dump gives under the track line.
std::vector<std::string> RegionLinesOfTrack(const std::string& dump, const std::string& trackLine) {
  std::vector<std::string> lines;
  bool inTrack = false;
  for (const std::string& line : LinesWith(dump, "")) {
    if (line.rfind("track ", 0) == 0) inTrack = line == trackLine;
    if (inTrack && line.find("region ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Split Stereo through the menu after Remove Silence made the take's silent
// middle a gap: each channel goes to a new file of its own, read back by sox
// as the channel's samples, on a new track whose regions keep the stereo
// track's lengths and its gap; the stereo track keeps no audio. One Undo
// gives back the stereo track alone, and Redo the split.
TEST(AudioEditMenuSplitStereo, EachChannelGoesToATrackOfItsOwnInOneUndoStep) {
  const ProgramHome home = FreshProgramHome("audio_edit_menu_split");
  std::vector<int16_t> channels[2] = {TakeSamples(), std::vector<int16_t>(kTakeFrames)};
  for (int i = 0; i < kTakeFrames; ++i) channels[1][size_t(i)] = int16_t(std::trunc(9000 * std::sin(0.013 * i + 2)));
  constexpr int kSilentFrom = kTakeFrames / 3, kSilentTo = 2 * kTakeFrames / 3;
  std::vector<int16_t> interleaved;
  for (int i = 0; i < kTakeFrames; ++i) {
    for (std::vector<int16_t>& channel : channels) {
      if (i >= kSilentFrom && i < kSilentTo) channel[size_t(i)] = 0;
      interleaved.push_back(channel[size_t(i)]);
    }
  }
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(interleaved, 2));
  const std::string silenced = home.path + "/silenced.txt", split = home.path + "/split.txt",
                    undone = home.path + "/undone.txt", redone = home.path + "/redone.txt";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             "menu Audio \"Remove Silence\"\ndump-audio " + silenced +
                             "\nmenu Audio \"Split Stereo\"\ndump-audio " + split + "\ncommand 1100\ndump-audio " +
                             undone + "\ncommand 1101\ndump-audio " + redone + "\nsave " + home.path +
                             "/split.bysq\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "split.ks", script)}, home.environment,
                            &err),
            0)
      << err;

  const std::string before = ReadFileBytes(silenced);
  const std::vector<std::string> stereo = LinesWith(before, "region ");
  ASSERT_EQ(stereo.size(), 3u) << before;
  ASSERT_NE(DumpNumber(stereo[1], "flags") & 2, 0) << before;
  const std::string after = ReadFileBytes(split);
  const std::vector<std::string> tracks = LinesWith(after, "track ");
  ASSERT_EQ(tracks.size(), 2u) << after;
  const std::vector<std::string> made = MediaFolderFiles(home.path);
  ASSERT_EQ(made.size(), 2u) << err;
  const char* const names[2] = {"takeL", "takeR"};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(names[side]);
    EXPECT_NE(tracks[size_t(side)].find(std::string("\"") + names[side]), std::string::npos) << after;
    const std::string file = std::string(names[side]) + ".caf";
    const std::vector<std::string> entry = LinesWith(after, "file " + file);
    ASSERT_EQ(entry.size(), 1u) << after;
    EXPECT_EQ(DumpNumber(entry[0], "channels"), 1) << entry[0];
    const int64_t entryIndex = std::stoll(entry[0].substr(std::string("entry ").size()));
    const int64_t dataStart = DumpNumber(entry[0], "offset");
    const auto path = std::find_if(made.begin(), made.end(), [&](const std::string& p) {
      return std::filesystem::path(p).filename() == file;
    });
    ASSERT_NE(path, made.end()) << file;
    const std::vector<int16_t> samples = TakeSamplesBySox(*path);
    const std::vector<std::string> mono = RegionLinesOfTrack(after, tracks[size_t(side)]);
    ASSERT_EQ(mono.size(), stereo.size()) << after;
    int64_t position = 0, audioFrames = 0;
    for (size_t r = 0; r < mono.size(); ++r) {
      const int64_t frames = DumpNumber(mono[r], "frames");
      EXPECT_EQ(frames, DumpNumber(stereo[r], "frames")) << mono[r];
      EXPECT_EQ(DumpNumber(mono[r], "channels"), 1) << mono[r];
      const bool gap = (DumpNumber(mono[r], "flags") & 2) != 0;
      EXPECT_EQ(gap, r == 1) << mono[r];
      if (!gap) {
        EXPECT_EQ(DumpNumber(mono[r], "file"), entryIndex) << mono[r];
        const int64_t first = (DumpNumber(mono[r], "offset") - dataStart) / 2;
        ASSERT_GE(first, 0) << mono[r];
        ASSERT_LE(size_t(first + frames), samples.size()) << mono[r];
        for (int64_t k = 0; k < frames; ++k)
          ASSERT_EQ(samples[size_t(first + k)], channels[side][size_t(position + k)]) << "frame " << position + k;
        audioFrames += frames;
      }
      position += frames;
    }
    EXPECT_EQ(int64_t(samples.size()), audioFrames) << "the gap takes no room in the file";
  }
  EXPECT_EQ(ReadFileBytes(wave), TakeWave(interleaved, 2)) << "the imported file is never written";

  const std::string afterUndo = ReadFileBytes(undone);
  EXPECT_EQ(LinesWith(afterUndo, "track ").size(), 1u) << afterUndo;
  EXPECT_EQ(LinesWith(afterUndo, "region "), stereo) << afterUndo;
  const std::string afterRedo = ReadFileBytes(redone);
  EXPECT_EQ(LinesWith(afterRedo, "track "), tracks) << afterRedo;
  EXPECT_EQ(LinesWith(afterRedo, "region "), LinesWith(after, "region ")) << afterRedo;
}

// Split Stereo on a mono track leaves it as it was and makes no file.
TEST(AudioEditMenuSplitStereo, AMonoTrackIsLeftAlone) {
  const ProgramHome home = FreshProgramHome("audio_edit_menu_split_mono");
  const std::string wave = home.path + "/take.wav";
  WriteFileBytes(wave, TakeWave(TakeSamples()));
  const std::string imported = home.path + "/imported.txt", split = home.path + "/split.txt";
  const std::string script = "answer chooser " + wave + "\nmenu File \"Import Audio...\"\nselect track 2\n" +
                             "dump-audio " + imported + "\nmenu Audio \"Split Stereo\"\ndump-audio " + split +
                             "\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "mono.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  EXPECT_EQ(ReadFileBytes(split), ReadFileBytes(imported));
  EXPECT_TRUE(MediaFolderFiles(home.path).empty());
}

// An 8-bit WAVE file holds unsigned samples, silence at 128: the edit's
// result is a WAVE file too (AIFF and CAF know only signed 8-bit samples),
// each sample scaled and rounded about 128 (never one step low below it),
// which sox reads as unsigned.
TEST(AudioEditMenuUnsigned, ScalingAnEightBitWaveKeepsItsSamplesUnsigned) {
  constexpr int kFrames = 257;
  constexpr int kUnsignedZero = 128;
  constexpr size_t kWaveBytesHeader = 44;  // WaveBytes writes the 44-byte canonical header
  const ProgramHome home = FreshProgramHome("audio_edit_menu_unsigned");
  std::string wave = WaveBytes(kFrames, 1, 44100, 8);
  for (int i = 0; i < kFrames; ++i) wave[kWaveBytesHeader + size_t(i)] = char((i * 37) % 256);
  const std::string source = home.path + "/eight.wav";
  WriteFileBytes(source, wave);
  const std::string saved = home.path + "/eight.bysq";
  const std::string script = "answer chooser " + source +
                             "\nmenu File \"Import Audio...\"\nselect track 2\nanswer field 3 50\n"
                             "menu Audio \"Scale Amplitube...\"\nsave " + saved + "\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "eight.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::vector<std::string> made = MediaFolderFiles(home.path);
  ASSERT_EQ(made.size(), 1u) << err;
  EXPECT_EQ(std::filesystem::path(made[0]).extension(), ".wav");
  EXPECT_EQ(Trimmed(RunTool("sox --i -e '" + made[0] + "'").text), "Unsigned Integer PCM");
  const ToolOutput decoded = RunTool("sox '" + made[0] + "' -t raw -e unsigned-integer -b 8 -");
  ASSERT_EQ(decoded.text.size(), size_t(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    // The level about 128 scaled as every integer track's: by the top of
    // the scale (127) over the divisor of 50 % (256), rounded half away
    // from zero.
    const double scaled = ((i * 37) % 256 - kUnsignedZero) * 127.0 / 256.0;
    const double expected = kUnsignedZero + (scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
    ASSERT_EQ(double(uint8_t(decoded.text[size_t(i)])), expected) << "frame " << i;
  }
  EXPECT_EQ(ReadFileBytes(source), wave) << "the imported file is never written";
}

}  // namespace
