// Running the command-line audio tools (sox, ffprobe, ffmpeg) on files a
// test wrote (once per file content where asked), and the ramps of
// samples the tests write and read back.
#pragma once
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_env.h"

struct ToolOutput {
  int status = -1;
  std::string text;
};

inline ToolOutput RunTool(const std::string& command) {
  ToolOutput out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// What `command` prints about the file at `path`, the tool run once for
// each file content: ffmpeg and ffprobe each load some two hundred
// libraries as they start, while they read the same bytes the same way
// (renders made alike, a file checked to be unchanged, exports of one
// source to one type). The key holds the command up to its first quote
// and the name's extension, which the tools' guess of a format weighs
// beside the bytes.
inline std::string ToolReadingOf(const std::string& path, const std::string& command) {
  static std::map<std::string, std::string> readings;
  const std::string bytes = ReadFileBytes(path);
  if (bytes.empty()) return RunTool(command).text;  // missing or empty: nothing worth keeping
  const std::string extension = std::filesystem::path(path).extension().string();
  const std::string key = command.substr(0, command.find('\'')) + '\0' + extension + '\0' + bytes;
  const auto known = readings.find(key);
  if (known != readings.end()) return known->second;
  return readings[key] = RunTool(command).text;
}

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A ramp over the full range of each sample size, every channel its own
// offset, in the file's byte order.
inline std::string Ramp(int frames, int channels, int bits, bool littleEndian, bool isFloat) {
  std::string out;
  for (int frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      const int step = frame * channels + channel;
      uint32_t word = 0;
      if (isFloat) {
        const float value = float(step % 2001 - 1000) / 1024.0f;
        std::memcpy(&word, &value, 4);
      } else {
        const int64_t span = int64_t(1) << bits;
        word = uint32_t((int64_t(step) * 7919 * (span / 65536 + 1) + span / 2) % span);
      }
      const int bytes = bits / 8;
      for (int b = 0; b < bytes; ++b) {
        const int shift = littleEndian ? 8 * b : 8 * (bytes - 1 - b);
        out += char((word >> shift) & 0xFF);
      }
    }
  }
  return out;
}

