// Stable sort of an event list by time. The records are indexed once, the
// index is stable-sorted, and the records are rebuilt in order into a
// scratch buffer that is copied back: O(n log n) however unsorted the list,
// and records of equal time keep their order.
#include "model/event_list_sort.h"

#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "model/event_list.h"
#include "platform/memory.h"

namespace {
struct IndexEntry {
  int32_t time;
  int32_t offset;
  int32_t length;
};
}  // namespace

OSErr SortTrackEvents(Handle list) {
  if (list == 0 || TbHandleSize(list) <= kEventEndRecordSize) return noErr;
  const uint8_t savedState = TbHandleStateGet(list);
  auto* start = static_cast<uint8_t*>(TbHandleLock(list));
  const EventBlock block = {start, start + TbHandleSize(list)};
  int32_t endOffset = 0;
  OSErr status = CheckEventList(block.start, block.end, &endOffset);

  // Count, and look for the first record out of order: most lists arrive
  // sorted and need no buffers at all.
  int32_t count = 0;
  bool sorted = true;
  int32_t previous = INT32_MIN;
  for (int32_t offset = 0; status == noErr && offset < endOffset; ++count) {
    const auto* e = reinterpret_cast<const TrackEvent*>(start + offset);
    if (e->time < previous) sorted = false;
    previous = e->time;
    offset += GetEventLength(e);
  }

  IndexEntry* index = nullptr;
  uint8_t* scratch = nullptr;
  if (status == noErr && !sorted) {
    // The floor of the checked allocators guards these two temporary blocks.
    const int64_t indexBytes = int64_t(count) * int64_t(sizeof(IndexEntry));
    if (indexBytes > INT32_MAX || GetFreeMemory() - indexBytes - endOffset <= kFreeMemoryFloor) {
      status = kErrMemFull;
    } else {
      index = static_cast<IndexEntry*>(TbPointerNew(int32_t(indexBytes)));
      scratch = static_cast<uint8_t*>(TbPointerNew(endOffset));
      if (index == nullptr || scratch == nullptr) status = kErrMemFull;
    }
  }
  if (index != nullptr && scratch != nullptr) {
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
      const auto* e = reinterpret_cast<const TrackEvent*>(start + offset);
      index[i] = {e->time, offset, GetEventLength(e)};
      offset += index[i].length;
    }
    std::stable_sort(index, index + count,
                     [](const IndexEntry& a, const IndexEntry& b) { return a.time < b.time; });
    uint8_t* out = scratch;
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(out, start + index[i].offset, size_t(index[i].length));
      out += index[i].length;
    }
    std::memcpy(start, scratch, size_t(endOffset));
  }
  TbPointerDispose(index);
  TbPointerDispose(scratch);
  TbHandleStateSet(list, savedState);
  return status;
}
