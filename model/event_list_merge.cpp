/*
 * Builds a merged copy of the current track's event list and a recorded one, then swaps it in for
 * the old list. Two bounded walks advance side by side; at each turn the record with the earlier
 * time is copied out or, if it is a track record claimed by the replace test, skipped. The old
 * block is freed only once the new one is complete, while the recorded list stays with the caller.
 */
#include "model/event_list_merge.h"

#include <cstring>

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// A walk over one list that stops at its end record or a damaged record.
struct ListWalk {
  uint8_t* at;
  uint8_t* end;
  int32_t length;  // of the record at `at`, 0 at the end
  void Step() {
    // At the end length is 0, so a further step stays in place.
    at += length;
    Measure();
  }
  void Measure() {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    length = (at != nullptr && EventHeadInBlock(e, end) && e->time != 0) ? CheckedEventLength(e, end) : 0;
  }
  int32_t Time() const { return reinterpret_cast<const TrackEvent*>(at)->time; }
};

ListWalk WalkOf(const EventBlock& block) {
  ListWalk walk = {block.start, block.end, 0};
  walk.Measure();
  return walk;
}

bool ReplacesEveryEvent(const TrackEvent*, const void*) { return true; }

}  // namespace

OSErr MergeEventsInRange(int32_t start, int32_t end, Handle recorded, bool replace) {
  return MergeEventsReplacing(start, end, recorded, replace ? ReplacesEveryEvent : nullptr, nullptr);
}

OSErr MergeEventsReplacing(int32_t start, int32_t end, Handle recorded, MergeReplaces replaces,
                           const void* context) {
  if (gCurrentTrack == nullptr) return kErrParam;
  if (gCurrentTrack->eventList == 0) {
    const OSErr status = CreateTrackEventList();
    if (status != noErr) return status;
  }
  const Handle old = gCurrentTrack->eventList;
  const int32_t oldSize = TbHandleSize(old);
  const int32_t newSize = recorded != 0 ? TbHandleSize(recorded) : 0;
  // Both sizes plus an end record bound the result, so the copy loop needs no room checks. Block
  // addresses are taken after this allocation, which could move a relocatable block.
  const Handle merged = TbHandleNew(oldSize + newSize + kEventEndRecordSize);
  if (merged == 0) return kErrMemFull;
  auto* out = static_cast<uint8_t*>(TbHandleDeref(merged));
  uint8_t* write = out;
  ListWalk kept = WalkOf(EventBlockOf(old));
  ListWalk added = recorded != 0 ? WalkOf(EventBlockOf(recorded)) : ListWalk{nullptr, nullptr, 0};
  while (kept.length != 0 || added.length != 0) {
    const bool takeKept = kept.length != 0 && (added.length == 0 || kept.Time() <= added.Time());
    ListWalk& from = takeKept ? kept : added;
    const int32_t time = from.Time();
    // With track times 10, 20, 30, a recorded 20 and all of [20, 30) replaced, the result is 10,
    // the recorded 20, 30.
    const bool replaced = takeKept && replaces != nullptr && time >= start && time < end &&
                          replaces(reinterpret_cast<const TrackEvent*>(from.at), context);
    if (!replaced) {
      std::memcpy(write, from.at, size_t(from.length));
      write += from.length;
    }
    from.Step();
  }
  std::memset(write, 0, kEventEndRecordSize);
  write += kEventEndRecordSize;
  TbHandleResize(merged, int32_t(write - out));
  TbHandleDispose(old);
  gCurrentTrack->eventList = merged;
  CacheTrackEventBytes(nullptr);
  return noErr;
}
