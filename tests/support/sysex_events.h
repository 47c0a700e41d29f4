// The current track's SysEx events as the tests read them back: each event
// rebuilt as the whole message, 0xF0 through its last byte, with its tick.
#pragma once
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "model/event_list.h"
#include "model/track_event.h"

struct SysexEvent {
  int32_t tick;
  std::vector<uint8_t> message;
  bool operator==(const SysexEvent& o) const { return tick == o.tick && message == o.message; }
};

// A failed comparison shows the tick and the message in hex.
inline std::ostream& operator<<(std::ostream& os, const SysexEvent& e) {
  os << "{" << e.tick << ":";
  for (uint8_t b : e.message) os << " " << std::hex << int(b) << std::dec;
  return os << "}";
}

inline std::vector<SysexEvent> CurrentTrackSysexEvents() {
  std::vector<SysexEvent> events;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return events;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindSysex) {
      SysexMessageHead head;
      std::memcpy(&head, e, sizeof head);
      const auto* body = reinterpret_cast<const uint8_t*>(e) + sizeof head;
      std::vector<uint8_t> message{0xF0};
      message.insert(message.end(), body, body + head.messageLength);
      events.push_back({e->time, message});
    }
    e = EventAfter(e, length);
  }
  return events;
}
