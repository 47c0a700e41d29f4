// Stored drum sets for the tests that read them from a preferences file of
// their own: a set's bytes from its name indexes by pitch (in the native
// order a loaded set is in, no custom names), added to the current
// resource file under an id and a name; and a drum track's notes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/pascal_strings.h"
#include "model/drum_sets.h"
#include "model/track_event.h"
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

// One note of each pitch in order (channel 10, a clock apart), as a closed
// event list.
inline Handle DrumNoteList(const std::vector<int>& pitches) {
  std::vector<uint8_t> bytes;
  int32_t time = 1;
  for (const int pitch : pitches) {
    NoteEvent n{};
    n.time = time++;
    n.status = kEventKindNote | 9;
    n.pitch = uint8_t(pitch);
    n.velocity = 100;
    n.marker = kEventLongMarker;
    n.duration = 10;
    const auto* at = reinterpret_cast<const uint8_t*>(&n);
    bytes.insert(bytes.end(), at, at + sizeof n);
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle list = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())), noErr);
  return list;
}
