// Length-prefixed strings in tests: P("text") is a 256-byte buffer holding
// it, Text(s) reads one back as a std::string.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/types.h"

inline std::vector<uint8_t> P(const std::string& text) {
  std::vector<uint8_t> s(256, 0);
  s[0] = uint8_t(text.size());
  std::memcpy(s.data() + 1, text.data(), text.size());
  return s;
}

inline std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
