// The bytes a fuzz target reads its choices from, one after another; past
// the end every read gives 0.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
};
