// Blocks of the memory layer made from bytes and read back as bytes: what a
// test builds a stored record or image from, and compares one with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "platform/status.h"

inline Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

// The block's bytes; none for no block.
inline std::vector<uint8_t> BytesOf(Handle h) {
  int32_t size = 0;
  const auto* p = static_cast<const uint8_t*>(TbHandleDerefSized(h, &size));
  return p != nullptr ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>();
}
