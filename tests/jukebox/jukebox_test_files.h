// The jukebox tests' music folder: songs of every format the program
// reads, made by the command-line tools (sox, ffmpeg, lame, oggenc) in a
// folder tree "Artist/Album/file", with the length each was made with.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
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
// or padding moves the rounded length.
inline std::vector<JukeboxTestSong> MakeJukeboxSongs(const std::string& root, int count) {
  struct Format {
    const char* extension;
    const char* encode;  // {in} the plain WAVE, {out} the file
  };
  static const Format kFormats[] = {
      {"wav", "cp '{in}' '{out}'"},
      {"aiff", "sox '{in}' '{out}'"},
      {"aif", "sox '{in}' -b 24 '{out}'"},
      {"caf", "ffmpeg -v error -y -i '{in}' -c:a pcm_s16be '{out}'"},
      {"flac", "ffmpeg -v error -y -i '{in}' '{out}'"},
      {"ogg", "oggenc -Q -o '{out}' '{in}'"},
      {"mp3", "lame --quiet -b 128 '{in}' '{out}'"},
      {"m4a", "ffmpeg -v error -y -i '{in}' -c:a aac -b:a 96k '{out}'"},
      {"opus", "ffmpeg -v error -y -i '{in}' -c:a libopus '{out}'"},
      {"wav", "ffmpeg -v error -y -i '{in}' -c:a pcm_f32le '{out}'"},
  };
  constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);
  std::vector<JukeboxTestSong> songs;
  for (int i = 0; i < count; ++i) {
    const Format& format = kFormats[i % kFormatCount];
    const double seconds = 1.2 + i % 7;
    const std::string folder = root + "/Artist " + std::to_string(i % 3) + "/Album " + std::to_string(i % 4);
    EXPECT_EQ(RunTool("mkdir -p '" + folder + "'").status, 0);
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.%s", i, format.extension);
    const std::string out = folder + "/" + name;
    const std::string plain = root + "/plain.wav";
    const std::string synth = "sox -n -r " + std::to_string(i % 2 ? 48000 : 44100) + " -c " +
                              std::to_string(1 + i % 2) + " -b 16 '" + plain + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(220 + 20 * i);
    EXPECT_EQ(RunTool(synth).status, 0) << synth;
    std::string command = format.encode;
    command.replace(command.find("{in}"), 4, plain);
    command.replace(command.find("{out}"), 5, out);
    EXPECT_EQ(RunTool(command).status, 0) << command;
    songs.push_back({out, seconds});
  }
  RunTool("rm -f '" + root + "/plain.wav'");
  return songs;
}
