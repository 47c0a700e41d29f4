// What a track's event list holds, read back for the mixer's tests: its
// short events and its System Exclusive messages, each with its tick.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/event_list.h"
#include "model/section.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "platform/bytes.h"

// The short events of a track: tick, status, data bytes.
inline std::vector<std::vector<int32_t>> TrackShortEvents(const Track* track) {
  std::vector<std::vector<int32_t>> events;
  const EventBlock block = EventBlockOf(track->eventList);
  for (uint8_t* at = block.start; at != nullptr && at < block.end;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0 || e->time == 0) break;
    const auto* s = reinterpret_cast<const ShortEvent*>(e);
    if (length == kShortEventSize) events.push_back({s->time, s->status, s->data1, s->data2});
    at += length;
  }
  return events;
}

// The whole messages of a track's SysEx events, by tick.
inline std::vector<std::pair<int32_t, std::vector<uint8_t>>> TrackSysex(const Track* track) {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;
  const EventBlock block = EventBlockOf(track->eventList);
  for (uint8_t* at = block.start; at != nullptr && at < block.end;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0 || e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindSysex) {
      const auto count = LoadField<uint32_t>(at, offsetof(SysexMessageHead, messageLength));
      std::vector<uint8_t> message(1, 0xF0);
      message.insert(message.end(), at + sizeof(SysexMessageHead), at + sizeof(SysexMessageHead) + count);
      messages.emplace_back(e->time, message);
    }
    at += length;
  }
  return messages;
}
