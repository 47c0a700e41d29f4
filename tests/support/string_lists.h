// String lists built in tests as the program keeps them: a 16-bit count
// (native order) then the packed length-prefixed items; extraCount makes
// the count promise more items than the block holds.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"

inline Handle StringListOf(const std::vector<std::string>& items, int32_t extraCount = 0) {
  std::vector<uint8_t> bytes(2);
  const auto count = uint16_t(items.size() + size_t(extraCount));
  std::memcpy(bytes.data(), &count, sizeof count);
  for (const std::string& item : items) {
    bytes.push_back(uint8_t(item.size()));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}
