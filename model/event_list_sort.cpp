// Stable sort of an event list by time. The records are indexed once, the
// index is sorted by time and then by place (which keeps records of equal
// time in their order), and the records are rebuilt in order into a scratch
// buffer that is copied back: O(n log n) however unsorted the list. The
// index and the buffer are kept per thread and reused, so a sort asks for
// memory only when a list is longer than any it sorted before.
#include "model/event_list_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/memory_helpers.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "platform/memory.h"

namespace {
struct IndexEntry {
  int32_t time;
  int32_t offset;
  int32_t length;
};

struct SortScratch {
  std::vector<IndexEntry> index;
  std::vector<uint8_t> bytes;
};

thread_local SortScratch tScratch;

// Room for `count` entries and `bytes` bytes. The buffers only grow, so a
// sort of a list no longer than the last touches no fresh memory; false when
// memory (or the free-memory floor) refuses the growth.
bool ReserveScratch(int32_t count, int32_t bytes) {
  const size_t entries = std::max(tScratch.index.size(), size_t(count));
  const size_t scratch = std::max(tScratch.bytes.size(), size_t(bytes));
  const int64_t growth = int64_t(entries - tScratch.index.size()) * int64_t(sizeof(IndexEntry)) +
                         int64_t(scratch - tScratch.bytes.size());
  if (growth == 0) return true;
  if (GetFreeMemory() - growth <= kFreeMemoryFloor) return false;
  try {
    tScratch.index.resize(entries);
    tScratch.bytes.resize(scratch);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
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

  if (status == noErr && !sorted) {
    if (!ReserveScratch(count, endOffset)) {
      status = kErrMemFull;
    } else {
      IndexEntry* index = tScratch.index.data();
      int32_t offset = 0;
      for (int32_t i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const TrackEvent*>(start + offset);
        index[i] = {e->time, offset, GetEventLength(e)};
        offset += index[i].length;
      }
      std::sort(index, index + count, [](const IndexEntry& a, const IndexEntry& b) {
        return a.time != b.time ? a.time < b.time : a.offset < b.offset;
      });
      uint8_t* out = tScratch.bytes.data();
      for (int32_t i = 0; i < count; ++i) {
        std::memcpy(out, start + index[i].offset, size_t(index[i].length));
        out += index[i].length;
      }
      std::memcpy(start, tScratch.bytes.data(), size_t(endOffset));
      ForgetEventListIndex(list);
    }
  }
  TbHandleStateSet(list, savedState);
  return status;
}
