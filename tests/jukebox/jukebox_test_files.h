// The jukebox tests' music folder: songs of every format the program
// reads, made by the command-line tools (sox, ffmpeg, lame, oggenc) in a
// folder tree "Artist/Album/file", with the length each was made with.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/audiofiles/audio_tool_runs.h"

struct JukeboxTestSong {
  std::string path;
  double seconds;  // as made
};

inline bool JukeboxToolsPresent() {
  for (const char* tool : {"sox", "ffmpeg", "lame", "oggenc"})
    if (RunTool(std::string("command -v ") + tool).status != 0) return false;
  return true;
}

// Makes `count` files below `root`, cycling through the formats; lengths
// are 1.2 s plus a whole number of seconds, so that no encoder's priming
// or padding moves the rounded length. The files ffmpeg encodes come out
// of one ffmpeg run, each from its own plain file with that file's tags:
// one start of ffmpeg loads some 200 libraries, more than the encoding
// itself costs.
inline std::vector<JukeboxTestSong> MakeJukeboxSongs(const std::string& root, int count) {
  struct Format {
    const char* extension;
    const char* encode;  // {in} the plain WAVE, {out} the file; null: ffmpeg with `ffmpeg`
    const char* ffmpeg;  // ffmpeg's options for the file
  };
  static const Format kFormats[] = {
      {"wav", "cp '{in}' '{out}'", nullptr},
      {"aiff", "sox '{in}' '{out}'", nullptr},
      {"aif", "sox '{in}' -b 24 '{out}'", nullptr},
      {"caf", nullptr, "-c:a pcm_s16be"},
      {"flac", nullptr, ""},
      {"ogg", "oggenc -Q -o '{out}' '{in}'", nullptr},
      {"mp3", "lame --quiet -b 128 '{in}' '{out}'", nullptr},
      {"m4a", nullptr, "-c:a aac -b:a 96k"},
      {"opus", nullptr, "-c:a libopus"},
      {"wav", nullptr, "-c:a pcm_f32le"},
  };
  constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);
  std::vector<JukeboxTestSong> songs;
  std::vector<std::string> plains;
  std::string ffmpegInputs;
  std::string ffmpegOutputs;
  int ffmpegFiles = 0;
  for (int i = 0; i < count; ++i) {
    const Format& format = kFormats[i % kFormatCount];
    const double seconds = 1.2 + i % 7;
    const std::string folder = root + "/Artist " + std::to_string(i % 3) + "/Album " + std::to_string(i % 4);
    EXPECT_EQ(RunTool("mkdir -p '" + folder + "'").status, 0);
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.%s", i, format.extension);
    const std::string out = folder + "/" + name;
    const std::string plain = root + "/plain" + std::to_string(i) + ".wav";
    plains.push_back(plain);
    const std::string synth = "sox -n -r " + std::to_string(i % 2 ? 48000 : 44100) + " -c " +
                              std::to_string(1 + i % 2) + " -b 16 '" + plain + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(220 + 20 * i);
    EXPECT_EQ(RunTool(synth).status, 0) << synth;
    if (format.encode != nullptr) {
      std::string command = format.encode;
      command.replace(command.find("{in}"), 4, plain);
      command.replace(command.find("{out}"), 5, out);
      EXPECT_EQ(RunTool(command).status, 0) << command;
    } else {
      const std::string input = std::to_string(ffmpegFiles++);
      ffmpegInputs += " -i '" + plain + "'";
      ffmpegOutputs += " -map " + input + ":a -map_metadata " + input + " " + format.ffmpeg + " '" + out + "'";
    }
    songs.push_back({out, seconds});
  }
  if (ffmpegFiles > 0) {
    const std::string command = "ffmpeg -v error -y" + ffmpegInputs + ffmpegOutputs;
    EXPECT_EQ(RunTool(command).status, 0) << command;
  }
  std::string remove = "rm -f";
  for (const std::string& plain : plains) remove += " '" + plain + "'";
  RunTool(remove);
  return songs;
}
