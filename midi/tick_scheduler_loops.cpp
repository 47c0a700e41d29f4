// Loop segments while a track plays. The record keeps byte offsets of its
// segments' events, never addresses, and an offset is used only when it
// still names a record of the list; otherwise the event is sought again.
#include "midi/tick_scheduler_loops.h"

#include "model/event_list.h"

namespace {

int32_t OffsetOfFirstAtOrAfter(const EventBlock& block, int32_t tick) {
  if (block.start == nullptr) return -1;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
  return e == nullptr ? -1 : int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
}

// The event at a stored offset when it is the first at or after the tick,
// else the one sought from the list start.
TrackEvent* EventAtOffset(const EventBlock& block, int32_t offset, int32_t tick) {
  if (block.start == nullptr) return nullptr;
  const int32_t size = int32_t(block.end - block.start);
  if (offset >= 0 && offset <= size - kEventEndRecordSize) {
    auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
    if (e->time == 0 || e->time >= tick) return e;
  }
  return FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
}

}  // namespace

void RecomputeLoopPositions(Track* track) {
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  const EventBlock block = EventBlockOf(track->eventList);
  for (int32_t i = 0; i < view.count; ++i) {
    view.entries[i].startEventOffset = OffsetOfFirstAtOrAfter(block, view.entries[i].start);
    view.entries[i].endEventOffset = OffsetOfFirstAtOrAfter(block, view.entries[i].end);
  }
}

int32_t NextLoopSegment(Handle loopRecord, Track* track, int32_t playTick, TrackEvent** next) {
  LoopRecordView view = ViewLoopRecord(loopRecord);
  const EventBlock block = EventBlockOf(track->eventList);
  const int32_t index = view.header != nullptr ? view.header->currentEntry : -1;
  if (index < 0 || index >= view.count) {
    // Past its last loop the track has played through its record.
    *next = nullptr;
    return 0;
  }
  LoopEntry& entry = view.entries[index];
  if (entry.start > 0 && entry.end > entry.start) {
    entry.pass += 1;
    if (entry.count == 0 || entry.pass < entry.count) {
      entry.passStart += entry.end - entry.start;
      *next = EventAtOffset(block, entry.startEventOffset, entry.start);
      return entry.start;
    }
  }
  // The loop is through: the next one becomes current and play goes on after
  // this loop's end.
  view.header->currentEntry = index + 1;
  int32_t end = view.header->trackEnd;
  if (index + 1 < view.count) {
    LoopEntry& following = view.entries[index + 1];
    following.pass = 0;
    following.passStart = following.start;
    if (following.end < end) end = following.end;
  }
  track->endTick = end;
  const int32_t tick = playTick > entry.end ? playTick : entry.end;
  *next = tick == entry.end ? EventAtOffset(block, entry.endEventOffset, tick)
                            : EventAtOffset(block, -1, tick);
  return tick;
}
