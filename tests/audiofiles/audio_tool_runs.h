// Running the command-line audio tools (sox, ffprobe, ffmpeg) on files a
// test wrote, and the ramps of samples the tests write and read back.
#pragma once
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

