// The events of a list as rows a test compares with a table.
#pragma once
#include <cstring>
#include <tuple>
#include <vector>

#include "model/event_list.h"
#include "model/track_event.h"

// One event of a list: time, status, data, and a note's duration (0 for
// other kinds; a SysEx's message length).
using Row = std::tuple<int32_t, int, int, int, int>;

inline std::vector<Row> Rows(Handle list, int32_t from, int32_t to) {
  std::vector<Row> rows;
  const EventBlock block = EventBlockOf(list);
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    if (e->time == 0) break;
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    const int32_t time = e->time;
    if (time >= from && time < to) {
      const uint8_t kind = e->status & 0xF0;
      if (kind == kEventKindSysex) {
        int32_t count = 0;
        std::memcpy(&count, at + 10, 4);
        rows.emplace_back(time, e->status, at[30], at[30 + count - 1], count);
      } else if (length == kLongEventSize) {
        const auto* n = reinterpret_cast<NoteEvent*>(at);
        rows.emplace_back(time, e->status, n->pitch, n->velocity, int(n->duration));
      } else {
        rows.emplace_back(time, e->status, at[6], at[7], 0);
      }
    }
    at += length;
  }
  return rows;
}

// The rows of a table whose time lies outside [from, to).
inline std::vector<Row> RowsOutside(const std::vector<Row>& rows, int32_t from, int32_t to) {
  std::vector<Row> outside;
  for (const Row& r : rows) {
    if (std::get<0>(r) < from || std::get<0>(r) >= to) outside.push_back(r);
  }
  return outside;
}
