// The 32-bit identity that stands for a CLAP plug-in in the plug-in list
// and in documents, computed from its descriptor's id string. Header-only,
// so that the probing helper program, which links nothing of the program,
// computes it by the same rule.
#pragma once
#include <cstdint>
#include <cstring>

// The id's bytes summed as little-endian 32-bit words, then each byte left
// over as a signed number.
inline uint32_t ClapIdentityOfId(const char* id) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(id);
  const size_t length = std::strlen(id);
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4)
    sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
  for (; i < length; ++i) sum += uint32_t(int32_t(int8_t(bytes[i])));
  return sum;
}
