// A track's event list made by a test from whole records: the bytes given,
// the end record appended.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/section.h"
#include "model/track_event.h"
#include "platform/memory.h"

// False when the list could not be made (the track keeps what it had).
inline bool AttachTrackEvents(Track* track, std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  const Handle list = TbHandleNewZeroed(int32_t(bytes.size()));
  if (list == 0) return false;
  std::memcpy(TbHandleDeref(list), bytes.data(), bytes.size());
  track->eventList = list;
  track->eventBytes = int32_t(bytes.size());
  return true;
}
