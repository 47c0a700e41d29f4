// Stored drum sets for the tests that read them from a preferences file of
// their own: a set's bytes from its name indexes by pitch (in the native
// order a loaded set is in, no custom names), added to the current
// resource file under an id and a name.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/pascal_strings.h"
#include "model/drum_sets.h"
#include "platform/memory.h"
#include "platform/resources.h"

inline std::vector<uint8_t> StoredDrumSetOf(const std::vector<std::pair<int, uint8_t>>& indexes) {
  std::vector<uint8_t> out(size_t(kStoredDrumSetHeadSize), 0);
  for (const auto& [pitch, index] : indexes) out[size_t(kStoredDrumSetNameIndexOffset + pitch)] = index;
  return out;
}

inline void AddStoredDrumSet(int16_t id, const std::string& name, const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  Str255 pname;
  PascalFromString(name, pname);
  TbResourceAdd(h, kStoredDrumSetType, id, pname);
  ASSERT_EQ(TbResourceLastError(), noErr);
}
