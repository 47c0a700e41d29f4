// What the fuzz targets that write events check of the result: a broken
// promise stops the run at once, and an event list always walks cleanly
// to its end with times that never go back.
#pragma once
#include <cstdint>

#include "model/event_list.h"
#include "model/section.h"
#include "model/track_event.h"

inline void FuzzCheck(bool condition) {
  if (!condition) __builtin_trap();
}

inline void CheckTrackSorted(const Track* track) {
  if (track == nullptr || track->eventList == 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t endOffset = 0;
  FuzzCheck(CheckEventList(block.start, block.end, &endOffset) == noErr);
  int32_t previous = 0;
  for (uint8_t* at = block.start; at < block.start + endOffset;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    FuzzCheck(e->time >= previous);
    previous = e->time;
    at += CheckedEventLength(e, block.end);
  }
}
