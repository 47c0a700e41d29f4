// Audio files the program refuses or takes only in part, by the roads a
// user has (File > Import Audio and opening a file as the command line
// does), in the built program under a script: every refusal names the
// file and says in words what is wrong with it; a file whose name says
// nothing of its kind is known by its contents, an AIFC named ".aifc" as
// the same bytes named ".aif"; a file cut short after its header imports
// what it holds and says so; a pipe named like a file never holds the
// program up. A movie's sound opens onto a track; a movie without sound,
// or no movie at all, is refused by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "model/audio_records.h"
#include "platform/bytes.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/text_lines.h"

namespace fs = std::filesystem;

namespace {

// The bytes with the field of `size` bytes at `at` set to the value, in
// the byte order given.
std::string WithField(std::string bytes, size_t at, uint32_t value, size_t size, bool bigEndian) {
  for (size_t i = 0; i < size; ++i) {
    const size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    bytes[at + i] = char((value >> shift) & 0xFF);
  }
  return bytes;
}
std::string With32(std::string bytes, size_t at, uint32_t value, bool bigEndian) {
  return WithField(std::move(bytes), at, value, 4, bigEndian);
}
std::string With16(std::string bytes, size_t at, uint16_t value, bool bigEndian) {
  return WithField(std::move(bytes), at, value, 2, bigEndian);
}

// A CAF of 16-bit big-endian samples; `format` and the size of 'desc' as
// given.
std::string CafBytes(const char* format, uint64_t descSize, uint32_t dataBytes) {
  std::string bytes = "caff";
  bytes += std::string("\x00\x01\x00\x00", 4);
  uint8_t field[8];
  auto put64 = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) field[i] = uint8_t(v >> (56 - 8 * i));
    bytes.append(reinterpret_cast<char*>(field), 8);
  };
  auto put32 = [&](uint32_t v) {
    WriteBE32(field, v);
    bytes.append(reinterpret_cast<char*>(field), 4);
  };
  bytes += "desc";
  put64(descSize);
  double rate = 44100;
  uint64_t rateBits = 0;
  std::memcpy(&rateBits, &rate, 8);
  put64(rateBits);
  bytes += format;
  put32(0);
  put32(4);
  put32(1);
  put32(2);
  put32(16);
  bytes.resize(bytes.size() - 32 + size_t(descSize));
  bytes += "data";
  put64(4 + dataBytes);
  put32(0);
  return bytes + std::string(dataBytes, '\0');
}

// An AIFC whose samples are compressed under `code`.
std::string AifcBytes(const char* code) {
  std::string aiff = AiffBytes(100, 2, 44100, 16);
  const std::string comm = aiff.substr(12, 26);  // 'COMM', its size, 18 bytes of fields
  std::string common = comm + code + std::string("\x00\x00", 2);
  common = With32(common, 4, 24, true);
  std::string body = "AIFC" + common + aiff.substr(38);
  return "FORM" + std::string(4, '\0') + body;
}

struct Damaged {
  const char* name;
  std::string bytes;
};

// Damaged and unusual files of every kind the program reads.
std::vector<Damaged> DamagedFiles() {
  const std::string wave = WaveBytes(100, 2, 44100, 16);
  const std::string aiff = AiffBytes(100, 2, 44100, 16);
  std::string noFormat = wave.substr(0, 12) + wave.substr(36);
  noFormat = With32(noFormat, 4, uint32_t(noFormat.size() - 8), false);
  std::string shortCommon = aiff.substr(0, 12) + "COMM" + std::string("\x00\x00\x00\x0A", 4) + aiff.substr(20, 10);
  shortCommon += aiff.substr(38);
  std::string rateHuge = aiff;
  rateHuge = With16(rateHuge, 28, uint16_t(16383 + 40), true);  // 2^40 Hz and more
  return {
      {"empty.wav", ""},
      {"riff-cut.wav", wave.substr(0, 10)},
      {"no-format.wav", noFormat},
      {"no-data.wav", wave.substr(0, 36)},
      {"mp3-inside.wav", With16(wave, 20, 85, false)},
      {"rate-zero.wav", With32(wave, 24, 0, false)},
      {"rate-4ghz.wav", With32(wave, 24, 0xFFFFFFFF, false)},
      {"three-channels.wav", With16(wave, 22, 3, false)},
      {"noise.wav", std::string(300, '\x5A')},
      {"short-common.aif", shortCommon},
      {"no-sound.aif", aiff.substr(0, 38)},
      {"sound-offset-outside.aif", With32(aiff, 46, 0x7FFFFFFF, true)},
      {"rate-huge.aif", rateHuge},
      {"form-noise.aif", "FORM" + std::string(200, '\x33')},
      {"unknown-compression.aifc", AifcBytes("QDM2")},
      {"short-desc.caf", CafBytes("lpcm", 20, 40)},
      {"no-data.caf", CafBytes("lpcm", 32, 40).substr(0, 52)},
      {"aac.caf", CafBytes("aac ", 32, 40)},
  };
}

// The cause a message gives after the file's name: words, not a status
// number, and nothing of another kind of file.
bool SaysInWords(const std::string& line, const std::string& name) {
  const size_t at = line.find(name);
  if (at == std::string::npos) return false;
  std::string cause = line.substr(0, at) + line.substr(at + name.size());
  if (cause.find("MIDI") != std::string::npos) return false;
  static const std::regex kBareNumber("(^|[ .:])-?[0-9]{2,}[ .]*$");
  if (std::regex_search(cause, kBareNumber)) return false;
  static const std::regex kWord("[A-Za-z]{4,}");
  int words = 0;
  for (auto it = std::sregex_iterator(cause.begin(), cause.end(), kWord); it != std::sregex_iterator(); ++it) ++words;
  return words >= 4;
}

// The files the open road tries, a run each: one of every kind of file the
// open road classifies, and the folder and the pipe (the import road tries
// every file).
const std::vector<std::string> kOpenRoadFiles = {"empty.wav",   "short-common.aif", "unknown-compression.aifc",
                                                 "no-data.caf", "folder.wav",       "pipe.wav"};

// Every line the program printed names one of the files, and each file
// has a line that says in words what is wrong with it.
void ExpectNamedRefusals(const std::string& err, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = LinesWith(err, name);
    ASSERT_FALSE(lines.empty()) << err;
    for (const std::string& line : lines) EXPECT_TRUE(SaysInWords(line, name)) << line;
  }
  for (const std::string& line : LinesWith(err, "kestel: ")) {
    bool named = false;
    for (const std::string& name : names) named = named || line.find(name) != std::string::npos;
    EXPECT_TRUE(named) << line;
  }
}

// The damaged files (and a folder and a pipe named like audio files) made
// in the folder, each under the road's prefix; their names.
std::vector<std::string> MakeDamagedFiles(const std::string& folder, const std::string& prefix,
                                          const std::vector<std::string>& only = {}) {
  fs::create_directories(folder);
  std::vector<Damaged> files = DamagedFiles();
  files.push_back({"folder.wav", ""});
  files.push_back({"pipe.wav", ""});
  std::vector<std::string> names;
  for (const Damaged& f : files) {
    if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
    const std::string name = prefix + f.name;
    const std::string path = folder + "/" + name;
    if (std::strcmp(f.name, "folder.wav") == 0) {
      fs::create_directories(path);
    } else if (std::strcmp(f.name, "pipe.wav") == 0) {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
      WriteFileBytes(path, f.bytes);
    }
    names.push_back(name);
  }
  return names;
}

// File > Import Audio, every file in one run.
TEST(AudioFileRefusalRoads, EveryImportRefusalNamesTheFileAndSaysWhatIsWrong) {
  const ProgramHome home = FreshProgramHome("audio_file_refusals_import");
  const std::string folder = home.path + "/files";
  const std::vector<std::string> names = MakeDamagedFiles(folder, "import-");
  std::string script;
  for (const std::string& name : names)
    script += "answer chooser " + folder + "/" + name + "\nmenu File \"Import Audio...\"\nwait passes 2\n";
  const std::string dump = home.path + "/audio.txt";
  script += "dump-audio " + dump + "\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "refusals.ks", script)},
                            home.environment, &err),
            0)
      << err;
  ExpectNamedRefusals(err, names);
  // Nothing was imported, and nothing was left beside the files.
  EXPECT_EQ(LinesWith(ReadFileBytes(dump), "entry ").size(), 0u) << ReadFileBytes(dump);
  size_t count = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder)) ++count;
  EXPECT_EQ(count, names.size());
}

// Opening each file as the command line does: a run of its own for each,
// which ends (a pipe holds nothing up) having named the file.
TEST(AudioFileRefusalRoads, EveryOpenRefusalNamesTheFileAndSaysWhatIsWrong) {
  const ProgramHome home = FreshProgramHome("audio_file_refusals_open");
  const std::string folder = home.path + "/files";
  const std::vector<std::string> names = MakeDamagedFiles(folder, "open-", kOpenRoadFiles);
  std::string err;
  for (const std::string& name : names) {
    ProgramRun run = StartProgram({"--headless", folder + "/" + name}, home.environment);
    EXPECT_NE(WaitForProgram(&run), -1) << name << ": the run ended by itself";
    err += ReadFileBytes(run.err);
  }
  ExpectNamedRefusals(err, names);
  size_t count = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder)) ++count;
  EXPECT_EQ(count, names.size());
}

// Files named .aifc as sox and ffmpeg write them ('NONE', 'sowt', 'fl32'),
// the same bytes named .aif, and files whose names say nothing of their
// kind (no extension) import alike: one entry each, of the same offset,
// size, frames and rate as its .aif twin. A WAVE cut short after its
// header imports the frames it holds, and the user is told, by name.
TEST(AudioFileRefusalRoads, FilesAreKnownByTheirContentsAndACutFileImportsWhatItHolds) {
  ASSERT_EQ(RunTool("command -v sox && command -v ffmpeg").status, 0) << "sox and ffmpeg are installed by scripts/setup.sh";
  const ProgramHome home = FreshProgramHome("audio_file_contents");
  const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.25 -ac 2";
  const struct {
    const char* name;
    std::string command;
  } made[] = {
      {"none.aifc", "sox -n -r 44100 -c 2 -b 16 -e signed-integer OUT synth 0.25 sine 440"},
      {"sowt.aifc", "ffmpeg -v error " + sine + " -c:a pcm_s16le -f aiff OUT"},
      {"fl32.aifc", "ffmpeg -v error " + sine + " -c:a pcm_f32be -f aiff OUT"},
      {"wave.wav", "sox -n -r 48000 -c 1 -b 24 OUT synth 0.25 sine 440"},
      {"lpcm.caf", "sox -n -r 44100 -c 2 -b 16 OUT synth 0.25 sine 440"},
  };
  std::string script;
  std::vector<std::string> imported;
  for (const auto& m : made) {
    std::string command = m.command;
    const std::string path = home.path + "/" + m.name;
    command.replace(command.find("OUT"), 3, "'" + path + "'");
    ASSERT_EQ(RunTool(command).status, 0) << command;
    const std::string bytes = ReadFileBytes(path);
    const std::string stem = std::string(m.name).substr(0, std::string(m.name).find('.'));
    // The twin named .aif (for an AIFC), and the twin without an extension.
    std::vector<std::string> names = {m.name, stem + "-noext"};
    if (std::string(m.name).find(".aifc") != std::string::npos) names.push_back(stem + ".aif");
    for (const std::string& name : names) {
      if (name != m.name) WriteFileBytes(home.path + "/" + name, bytes);
      imported.push_back(name);
      script += "answer chooser " + home.path + "/" + name + "\nmenu File \"Import Audio...\"\nwait passes 2\n";
    }
  }
  // Four seconds stated, about half a second there.
  const std::string whole = WaveBytes(4 * 44100, 2, 44100, 16);
  const int64_t heldFrames = 22932;
  WriteFileBytes(home.path + "/trunc.wav", whole.substr(0, size_t(44 + heldFrames * 4)));
  script += "answer chooser " + home.path + "/trunc.wav\nmenu File \"Import Audio...\"\nwait passes 2\n";
  const std::string dump = home.path + "/audio.txt";
  script += "dump-audio " + dump + "\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "contents.ks", script)},
                            home.environment, &err),
            0)
      << err;
  const std::string audio = ReadFileBytes(dump);
  const std::vector<std::string> entries = LinesWith(audio, "entry ");
  ASSERT_EQ(entries.size(), imported.size() + 1) << audio << err;
  // An entry's line without its index and file: what the import read.
  const auto readAs = [&](const std::string& name) {
    for (const std::string& line : entries) {
      const std::string ending = " file " + name;
      if (line.size() < ending.size() || line.compare(line.size() - ending.size(), std::string::npos, ending) != 0)
        continue;
      // Uses are recounted over the undo store too, so they differ by
      // what each import left there.
      const size_t from = line.find(" offset "), to = line.find(" file ");
      return line.substr(from, to - from);
    }
    return std::string("no entry for ") + name;
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.name);
    const std::string name = m.name;
    const std::string stem = name.substr(0, name.find('.'));
    EXPECT_NE(readAs(name).find(" frames "), std::string::npos) << readAs(name);
    EXPECT_EQ(readAs(stem + "-noext"), readAs(name));
    if (name.find(".aifc") != std::string::npos) EXPECT_EQ(readAs(stem + ".aif"), readAs(name));
  }
  EXPECT_NE(readAs("trunc.wav").find(" frames " + std::to_string(heldFrames) + " "), std::string::npos)
      << readAs("trunc.wav");
  const std::vector<std::string> told = LinesWith(err, "\"trunc.wav\"");
  ASSERT_EQ(told.size(), 1u) << err;
  EXPECT_NE(told[0].find("shorter than its header states"), std::string::npos) << told[0];
  EXPECT_EQ(LinesWith(err, "compressed").size(), 0u) << err;

  // Played from the command line, the cut file leaves nothing beside it.
  const std::string alone = home.path + "/alone";
  fs::create_directories(alone);
  WriteFileBytes(alone + "/trunc.wav", whole.substr(0, size_t(44 + heldFrames * 4)));
  err.clear();
  EXPECT_EQ(RunProgramToEnd({"--headless", alone + "/trunc.wav"}, home.environment, &err), 0) << err;
  EXPECT_EQ(LinesWith(err, "\"trunc.wav\" is shorter than its header states").size(), 1u) << err;
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(alone)) left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"trunc.wav"});
}

// A movie opened as the command line opens it: its sound lands on a track
// named after it. A movie without sound and a file that is no movie are
// refused, each naming the file, and nothing is left beside them.
TEST(AudioFileRefusalRoads, AMoviesSoundOpensOntoATrackAndBadMoviesAreRefusedByName) {
  ASSERT_EQ(RunTool("command -v ffmpeg").status, 0) << "ffmpeg is installed by scripts/setup.sh";
  const ProgramHome home = FreshProgramHome("movie_open");
  const std::string picture = "-f lavfi -i testsrc=size=64x48:rate=10:duration=1";
  const std::string film = home.path + "/film.mp4";
  const std::string folder = home.path + "/files";
  fs::create_directories(folder);
  const std::string made[] = {
      "ffmpeg -v error -y " + picture + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 " +
          "-c:v mpeg4 -c:a aac -shortest '" + film + "'",
      "ffmpeg -v error -y " + picture + " -c:v mpeg4 '" + folder + "/silent.mp4'"};
  for (const std::string& command : made) ASSERT_EQ(RunTool(command).status, 0) << command;
  WriteFileBytes(folder + "/noise.mp4", std::string(20000, '\x33'));

  const std::string dump = home.path + "/audio.txt";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script",
                             WriteScript(home.path, "movie.ks", "wait passes 2\ndump-audio " + dump + "\nanswer dialog 3\nquit\n"),
                             film},
                            home.environment, &err),
            0)
      << err;
  const std::string audio = ReadFileBytes(dump);
  // The movie's own entry (no file: the song keeps the movie open), made
  // when the movie is attached, then the file of its sound track.
  const std::vector<std::string> entries = LinesWith(audio, "entry ");
  ASSERT_EQ(entries.size(), 2u) << audio << err;
  EXPECT_NE(entries[0].find(" kind 1 "), std::string::npos) << entries[0];
  EXPECT_NE(entries[0].find(" flags " + std::to_string(kEntryMovie | kEntryKeepOpen) + " "), std::string::npos)
      << entries[0];
  EXPECT_NE(entries[1].find(" kind 0 "), std::string::npos) << entries[1];
  EXPECT_NE(entries[1].find(" file film.AIF"), std::string::npos) << entries[1];
  EXPECT_EQ(LinesWith(audio, ": 1 regions").size(), 1u) << audio;
  EXPECT_EQ(LinesWith(audio, " \"film ").size(), 1u) << audio;

  const std::vector<std::string> refused = {"silent.mp4", "noise.mp4"};
  err.clear();
  for (const std::string& name : refused) {
    ProgramRun run = StartProgram({"--headless", folder + "/" + name}, home.environment);
    EXPECT_NE(WaitForProgram(&run), -1) << name << ": the run ended by itself";
    err += ReadFileBytes(run.err);
  }
  ExpectNamedRefusals(err, refused);
  size_t count = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder)) ++count;
  EXPECT_EQ(count, refused.size());
}

}  // namespace
