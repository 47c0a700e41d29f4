// A Standard MIDI File read back by the format's rules alone, independent
// of the program's reader: for tests that check the files the program
// writes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a Standard MIDI File holds, read by the file format's rules alone:
// the header's format, track count and division, and each message of its
// one track at its absolute tick (running status followed), the end of the
// track's tick last.
struct ReadMidiFile {
  int32_t format = -1, tracks = -1, division = -1;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;
  int32_t endOfTrack = -1;
};
inline ReadMidiFile ReadSmf(const std::string& bytes) {
  ReadMidiFile file;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  auto word = [&](size_t at, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | b[at + i];
    return v;
  };
  if (n < 22 || bytes.compare(0, 4, "MThd") != 0 || word(4, 4) != 6 || bytes.compare(14, 4, "MTrk") != 0) return file;
  file.format = int32_t(word(8, 2));
  file.tracks = int32_t(word(10, 2));
  file.division = int32_t(word(12, 2));
  const size_t end = 22 + word(18, 4);
  if (end != n) return file;
  size_t at = 22;
  int32_t tick = 0;
  uint8_t running = 0;
  auto variable = [&] {
    uint32_t v = 0;
    while (at < end) {
      const uint8_t c = b[at++];
      v = v << 7 | (c & 0x7F);
      if ((c & 0x80) == 0) break;
    }
    return v;
  };
  while (at < end) {
    tick += int32_t(variable());
    if (at >= end) break;
    uint8_t status = b[at];
    if (status & 0x80) {
      ++at;
    } else {
      status = running;
    }
    if (status == 0xFF) {
      const uint8_t type = b[at++];
      const uint32_t length = variable();
      if (at + length > end) break;
      if (type == 0x2F) {
        file.endOfTrack = tick;
        break;
      }
      std::vector<uint8_t> m{0xFF, type};
      m.insert(m.end(), b + at, b + at + length);
      file.messages.push_back({tick, m});
      at += length;
    } else if (status == 0xF0) {
      const uint32_t length = variable();
      if (at + length > end) break;
      std::vector<uint8_t> m{0xF0};
      m.insert(m.end(), b + at, b + at + length);
      file.messages.push_back({tick, m});
      at += length;
    } else {
      running = status;
      const int data = (status & 0xE0) == 0xC0 ? 1 : 2;
      if (status < 0x80 || at + size_t(data) > end) break;
      std::vector<uint8_t> m{status};
      m.insert(m.end(), b + at, b + at + data);
      file.messages.push_back({tick, m});
      at += size_t(data);
    }
  }
  return file;
}

