// What a script's `dump-sent` wrote: one line per message a loopback port
// received, its tick and its bytes in hex.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

struct Sent {
  int32_t tick;
  std::vector<int> bytes;
};

inline std::vector<Sent> ReadSent(const std::string& path) {
  std::vector<Sent> sent;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    Sent s{};
    in >> s.tick;
    for (std::string hex; in >> hex;) s.bytes.push_back(std::stoi(hex, nullptr, 16));
    sent.push_back(s);
  }
  return sent;
}
