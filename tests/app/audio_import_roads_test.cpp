// File > Import Audio in the built program under a script: a 24-bit stereo
// AIFF, a 16-bit WAVE (twice) and a float WAVE made here, each on a track of
// its own named after it, with one region of all its frames and no
// conversion question; the song is saved and opened again, and what it
// keeps of its audio (the file table's entries, their uses and files, and
// every region) is the same as before. Read back here, the saved song's
// tracks give, through their region tables, the same bytes as the files
// themselves over 1,000 random frame ranges.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/region_reading.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/text_lines.h"

namespace {

// A ramp that walks through every byte value of each sample, so that a
// frame read at the wrong place shows.
std::string Ramp(uint32_t frames, uint16_t channels, uint16_t bytesPerSample) {
  std::string data(size_t(frames) * channels * bytesPerSample, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + i / 3) & 0xFF);
  return data;
}

std::string WaveFile(uint32_t frames, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag) {
  const std::string data = Ramp(frames, channels, uint16_t(bits / 8));
  std::string bytes(44, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b, "RIFF", 4);
  StoreField<uint32_t>(b, 4, uint32_t(36 + data.size()));
  std::memcpy(b + 8, "WAVEfmt ", 8);
  StoreField<uint32_t>(b, 16, 16);
  StoreField<uint16_t>(b, 20, tag);
  StoreField<uint16_t>(b, 22, channels);
  StoreField<uint32_t>(b, 24, rate);
  StoreField<uint32_t>(b, 28, rate * channels * (bits / 8));
  StoreField<uint16_t>(b, 32, uint16_t(channels * (bits / 8)));
  StoreField<uint16_t>(b, 34, bits);
  std::memcpy(b + 36, "data", 4);
  StoreField<uint32_t>(b, 40, uint32_t(data.size()));
  return bytes + data;
}

// 44100 Hz: exponent 15, mantissa 44100 << 16.
std::string AiffFile(uint32_t frames, uint16_t channels, uint16_t bits) {
  const std::string data = Ramp(frames, channels, uint16_t(bits / 8));
  std::string bytes(54, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b, "FORM", 4);
  WriteBE32(b + 4, uint32_t(46 + data.size()));
  std::memcpy(b + 8, "AIFFCOMM", 8);
  WriteBE32(b + 16, 18);
  WriteBE16(b + 20, channels);
  WriteBE32(b + 22, frames);
  WriteBE16(b + 26, bits);
  WriteBE16(b + 28, 16383 + 15);
  WriteBE32(b + 30, 44100u << 16);
  std::memcpy(b + 38, "SSND", 4);
  WriteBE32(b + 42, uint32_t(8 + data.size()));
  return bytes + data;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The frames [start, start + count) of a one-region track as the file holds
// them: the region's bytes from its data offset, zeros past its end.
std::string FramesOfFile(const std::string& file, const AudioRegion& region, int64_t start, int32_t count) {
  const int64_t frameBytes = region.bytesPerFrame;
  std::string expected(size_t(count * frameBytes), '\0');
  for (int64_t f = start; f < start + count && f < int64_t(region.length); ++f) {
    std::memcpy(&expected[size_t((f - start) * frameBytes)], &file[size_t(region.byteOffset + f * frameBytes)],
                size_t(frameBytes));
  }
  return expected;
}

class AudioImportRoads : public DocumentSong {
 protected:
  void TearDown() override {
    gAudioFilesHooks.CheckAudioFileEntry = savedCheck_;
    ClearAudioFileTable();
    DocumentSong::TearDown();
  }
  OSErr (*savedCheck_)(int32_t, bool*, uint8_t*) = gAudioFilesHooks.CheckAudioFileEntry;
};

TEST_F(AudioImportRoads, ImportedFilesSurviveSaveAndReopen) {
  const ProgramHome home = FreshProgramHome("audio_import_roads");
  struct File {
    const char* name;
    std::string bytes;
  };
  const File files[] = {
      {"stereo24.aif", AiffFile(88200, 2, 24)},
      {"mono16.wav", WaveFile(30000, 1, 44100, 16, 1)},
      {"float.wav", WaveFile(12345, 2, 48000, 32, 3)},
      {"mono16.wav", ""},
  };
  std::string script;
  for (const File& f : files) {
    const std::string path = home.path + "/" + f.name;
    if (!f.bytes.empty()) WriteFileBytes(path, f.bytes);
    script += "answer chooser " + path + "\nmenu File \"Import Audio...\"\nwait passes 2\n";
  }
  const std::string before = home.path + "/before.txt";
  const std::string after = home.path + "/after.txt";
  const std::string saved = home.path + "/imported.bysq";
  script += "dump-audio " + before + "\nsave " + saved + "\nanswer chooser " + saved +
            "\nmenu File \"Open...\"\nwait document imported.bysq\ndump-audio " + after + "\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "import.ks", script)},
                            home.environment, &err),
            0)
      << err;
  EXPECT_EQ(err.find("compressed"), std::string::npos) << err;

  const std::string dump = ReadAll(before);
  const std::vector<std::string> entries = LinesWith(dump, "entry ");
  ASSERT_EQ(entries.size(), 3u) << dump;
  EXPECT_NE(entries[0].find("uses 1 offset 54 bits 24 channels 2 kind 0 frames 88200 rate 44100 file stereo24.aif"),
            std::string::npos)
      << entries[0];
  EXPECT_NE(entries[1].find("uses 2 offset 44 bits 16 channels 1 kind 0 frames 30000 rate 44100 file mono16.wav"),
            std::string::npos)
      << entries[1];
  EXPECT_NE(entries[2].find("uses 1 offset 44 bits 32 channels 2 kind 0 frames 12345 rate 48000 file float.wav"),
            std::string::npos)
      << entries[2];
  const std::vector<std::string> tracks = LinesWith(dump, "track ");
  ASSERT_EQ(tracks.size(), 4u) << dump;
  const char* const names[] = {"\"stereo24 ", "\"mono16 ", "\"float ", "\"mono16 "};
  for (size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_NE(tracks[i].find(names[i]), std::string::npos) << tracks[i];
    EXPECT_NE(tracks[i].find(": 1 regions"), std::string::npos) << tracks[i];
  }
  const std::vector<std::string> regions = LinesWith(dump, "region ");
  ASSERT_EQ(regions.size(), 4u) << dump;
  EXPECT_NE(regions[0].find("file 0 "), std::string::npos);
  EXPECT_NE(regions[0].find(" frames 88200 channels 2 bits 24 rate 44100 tempo 240 name stereo24.aif"),
            std::string::npos)
      << regions[0];
  EXPECT_NE(regions[1].find("file 1 "), std::string::npos);
  EXPECT_NE(regions[3].find("file 1 "), std::string::npos) << "the same file is one entry";
  EXPECT_NE(regions[3].find(" frames 30000 "), std::string::npos) << regions[3];
  EXPECT_NE(regions[2].find(" bytes 98760 frames 12345 channels 2 bits 32 rate 48000 "), std::string::npos)
      << regions[2];

  EXPECT_EQ(ReadAll(after), dump);

  // The saved song, read here with its files opened as the program opens
  // them.
  gAudioFilesHooks.CheckAudioFileEntry = CheckAudioFileEntry;
  ReadFrom(saved);
  ASSERT_EQ(gAudioFileCount, 3);
  // The program's first start gave the song's first track the output of the
  // audio driver it found, so that track is not the untouched one an import
  // fills: the files went onto the tracks after it.
  ASSERT_EQ(gCurrentSection->trackCount, 5);
  EXPECT_EQ(GetTrackByIndex(0)->audioData, 0u);
  std::mt19937 random(26);
  int32_t ranges = 0;
  for (int32_t n = 1; n < gCurrentSection->trackCount; ++n) {
    const Track* track = GetTrackByIndex(n);
    ASSERT_NE(track->audioData, 0u);
    const Handle table = static_cast<const AudioChannelData*>(TbHandleDeref(track->audioData))->regions;
    const AudioRegion region = *static_cast<const AudioRegion*>(TbHandleDeref(table));
    const std::string file = ReadFileBytes(home.path + "/" + files[n - 1].name);
    for (int32_t i = 0; i < 250; ++i, ++ranges) {
      const int64_t start = std::uniform_int_distribution<int64_t>(0, int64_t(region.length) + 100)(random);
      const int32_t count = std::uniform_int_distribution<int32_t>(1, 5000)(random);
      std::string read(size_t(count) * region.bytesPerFrame, '\x55');
      ASSERT_EQ(ReadRegionTableRange(reinterpret_cast<uint8_t*>(read.data()), table, start, count,
                                     int32_t(read.size())),
                noErr);
      ASSERT_EQ(read, FramesOfFile(file, region, start, count)) << files[n - 1].name << " from " << start;
    }
  }
  EXPECT_EQ(ranges, 1000);
}

// Imports one after another, with no wait between them, each take the file
// their own `answer chooser` named: every step is over before the next one
// gives the chooser its next answer.
TEST_F(AudioImportRoads, ImportsInARowEachTakeTheirOwnFile) {
  const ProgramHome home = FreshProgramHome("imports_in_a_row");
  std::string script;
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
    const std::string path = home.path + "/" + name;
    WriteFileBytes(path, WaveFile(1000, 1, 44100, 16, 1));
    script += "answer chooser " + path + "\nmenu File \"Import Audio...\"\n";
  }
  const std::string dumped = home.path + "/dump.txt";
  script += "dump-audio " + dumped + "\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "row.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::string dump = ReadAll(dumped);
  const std::vector<std::string> entries = LinesWith(dump, "entry ");
  ASSERT_EQ(entries.size(), 3u) << dump;
  const char* const files[] = {"file one.wav", "file two.wav", "file three.wav"};
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_NE(entries[i].find(files[i]), std::string::npos) << entries[i];
  EXPECT_EQ(LinesWith(dump, "track ").size(), 3u) << dump;
}

// A section holds 32 tracks: once the imports have filled it, the next
// import says so and changes nothing, and the song saves and reads back
// with its 32 tracks.
TEST_F(AudioImportRoads, AnImportIntoAFullSectionSaysSoAndChangesNothing) {
  const ProgramHome home = FreshProgramHome("full_section");
  const std::string wave = home.path + "/short.wav";
  WriteFileBytes(wave, WaveFile(100, 1, 44100, 16, 1));
  std::string script;
  // The first track has the driver's output (see above): 31 imports fill
  // the section, two more find it full.
  for (int32_t i = 0; i < kMaxTracksPerSection + 1; ++i)
    script += "answer chooser " + wave + "\nmenu File \"Import Audio...\"\n";
  const std::string saved = home.path + "/full.bysq";
  script += "save " + saved + "\nquit\n";
  // 33 imports take a while under the sanitizers.
  ProgramRun run = StartProgram({"--headless", "--script", WriteScript(home.path, "full.ks", script)}, home.environment);
  const int status = WaitForProgram(&run, std::chrono::minutes(4));
  const std::string err = ReadFileBytes(run.err);
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(TimesIn(err, "This section is full: it holds 32 tracks"), 2u) << err;
  ReadFrom(saved);
  ASSERT_NE(gCurrentSection, nullptr);
  EXPECT_EQ(gCurrentSection->trackCount, kMaxTracksPerSection);
  ClearAudioFileTable();
}

}  // namespace
