// The event-list index. An entry is a sampled record: its offset and its
// first eight bytes (every record is at least that long), so that a sample
// is confirmed against the block before the search trusts it. The search is
// a binary search over the samples by the times the block holds now; the
// walk from the chosen sample is the ordinary bounded walk.
#include "model/event_list_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/event_list.h"

namespace {

constexpr int32_t kRecordsPerSample = 32;
// A walk from a sample past this many records means the inserts since the
// index was made have outgrown it: the list is indexed again.
constexpr int64_t kStepsBeforeRebuild = 4 * kRecordsPerSample;
constexpr int kIndexedLists = 4;
constexpr size_t kRecordHeadBytes = 8;

struct ListIndex {
  Handle list = 0;
  int32_t size = -1;      // bytes of the list the samples describe
  bool usable = false;    // false: the list was unsorted or damaged when indexed
  bool stale = false;     // the next search indexes the list again
  uint32_t lastUse = 0;
  std::vector<int32_t> offsets;  // ascending
  std::vector<uint64_t> heads;
};

thread_local ListIndex tIndexes[kIndexedLists];
thread_local uint32_t tUseCount = 0;

uint64_t HeadAt(const uint8_t* start, int32_t offset) {
  uint64_t head;
  std::memcpy(&head, start + offset, kRecordHeadBytes);
  return head;
}

int32_t TimeAt(const uint8_t* start, int32_t offset) {
  int32_t time;
  std::memcpy(&time, start + offset, sizeof time);
  return time;
}

ListIndex* Find(Handle list) {
  for (ListIndex& index : tIndexes) {
    if (index.list == list && list != 0) return &index;
  }
  return nullptr;
}

// The entry for `list`, taking the one used longest ago when it has none.
ListIndex& Take(Handle list) {
  ListIndex* index = Find(list);
  if (index == nullptr) {
    index = std::min_element(std::begin(tIndexes), std::end(tIndexes),
                             [](const ListIndex& a, const ListIndex& b) { return a.lastUse < b.lastUse; });
    index->list = list;
    index->size = -1;
  }
  index->lastUse = ++tUseCount;
  return *index;
}

void Build(ListIndex& index, uint8_t* start, const uint8_t* searchEnd) {
  index.offsets.clear();
  index.heads.clear();
  index.size = int32_t(searchEnd - start);
  index.usable = false;
  index.stale = false;
  auto* e = reinterpret_cast<TrackEvent*>(start);
  int32_t previous = INT32_MIN;
  for (int64_t n = 0;; ++n) {
    if (!EventHeadInBlock(e, searchEnd)) return;
    if (e->time == 0) break;
    if (e->time < previous) return;
    previous = e->time;
    const int32_t length = CheckedEventLength(e, searchEnd);
    if (length == 0) return;
    if (n % kRecordsPerSample == 0) {
      const auto offset = int32_t(reinterpret_cast<uint8_t*>(e) - start);
      index.offsets.push_back(offset);
      index.heads.push_back(HeadAt(start, offset));
    }
    e = EventAfter(e, length);
  }
  index.usable = true;
}

bool Confirmed(const ListIndex& index, const uint8_t* start, size_t i) {
  const int32_t offset = index.offsets[i];
  return offset >= 0 && int64_t(offset) + int64_t(kRecordHeadBytes) <= index.size &&
         HeadAt(start, offset) == index.heads[i];
}

// The sample to walk from: the last one whose time is below tick (-1: the
// list's start). False when a sample probed on the way is not confirmed.
bool SearchSamples(const ListIndex& index, const uint8_t* start, int32_t tick, int64_t* found) {
  int64_t low = -1;
  int64_t high = int64_t(index.offsets.size());
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    if (!Confirmed(index, start, size_t(middle))) return false;
    if (TimeAt(start, index.offsets[size_t(middle)]) < tick) {
      low = middle;
    } else {
      high = middle;
    }
  }
  *found = low;
  return true;
}

// FindInsertPosition from `from`, counting the records it steps over.
TrackEvent* WalkFrom(TrackEvent* from, const uint8_t* searchEnd, int32_t tick, int64_t* steps) {
  TrackEvent* e = from;
  for (;;) {
    if (!EventHeadInBlock(e, searchEnd)) return nullptr;
    if (e->time == 0 || e->time > tick) return e;
    const int32_t length = CheckedEventLength(e, searchEnd);
    if (length == 0) return nullptr;
    e = EventAfter(e, length);
    ++*steps;
  }
}

}  // namespace

TrackEvent* FindIndexedInsertPosition(Handle list, uint8_t* start, const uint8_t* searchEnd, int32_t tick) {
  auto* first = reinterpret_cast<TrackEvent*>(start);
  if (tick <= 0 || list == 0) return FindInsertPosition(first, searchEnd, tick);
  ListIndex& index = Take(list);
  if (index.stale || index.size != searchEnd - start) Build(index, start, searchEnd);
  int64_t sample = -1;
  if (index.usable && !SearchSamples(index, start, tick, &sample)) {
    Build(index, start, searchEnd);
    if (!index.usable || !SearchSamples(index, start, tick, &sample)) sample = -1;
  }
  if (!index.usable) return FindInsertPosition(first, searchEnd, tick);
  // The sample's time is below tick, so on a sorted list the place lies past
  // it: the first record after the records at or below tick.
  int64_t steps = 0;
  TrackEvent* from = sample < 0 ? first : reinterpret_cast<TrackEvent*>(start + index.offsets[size_t(sample)]);
  TrackEvent* at = WalkFrom(from, searchEnd, tick, &steps);
  if (steps > kStepsBeforeRebuild) index.stale = true;
  if (at == nullptr) {
    // Damage met from a sample: the answer is the whole walk's.
    index.stale = true;
    return FindInsertPosition(first, searchEnd, tick);
  }
  return at;
}

void NoteEventBytesInserted(Handle list, int32_t offset, int32_t size) {
  ListIndex* index = Find(list);
  if (index == nullptr) return;
  // The record that was at the offset moved up with the rest.
  auto from = std::lower_bound(index->offsets.begin(), index->offsets.end(), offset);
  for (auto i = from; i != index->offsets.end(); ++i) *i += size;
  index->size += size;
}

void NoteEventBytesDeleted(Handle list, int32_t offset, int32_t size) {
  ListIndex* index = Find(list);
  if (index == nullptr) return;
  auto from = std::lower_bound(index->offsets.begin(), index->offsets.end(), offset);
  if (from != index->offsets.end() && *from == offset) {
    index->heads.erase(index->heads.begin() + (from - index->offsets.begin()));
    from = index->offsets.erase(from);
  }
  for (auto i = from; i != index->offsets.end(); ++i) *i -= size;
}

void ForgetEventListIndex(Handle list) {
  if (ListIndex* index = Find(list)) index->size = -1;
}
