// The current section's marker list: reading, inserting, deleting, sorting
// and the selection of markers. Markers are found by walking the scanned
// list from its start, so a stale or foreign address is never stepped from.
#include "model/markers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/markers_list.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Each call takes the current section's list anew, scans it to learn how many markers are sound,
// and works in byte offsets until it needs an address. Lookups that find nothing return a shared
// end record instead of null, so a caller can always read a time and a kind from the result.
// Inserting and deleting turn an address into an offset and pass it to the list routines; after
// either, addresses fetched earlier must be looked up again. The selection functions are built on
// the count and the lookup by index.
int32_t gMarkersCurrentRow = 0;

namespace {
Marker gEndRecord;

// Cleared on each call because callers receive a writable pointer, and anything stored through it
// would otherwise show up in the next failed lookup.
Marker* EndRecord() {
  std::memset(&gEndRecord, 0, sizeof gEndRecord);
  gEndRecord.time = kMarkerEndTime;
  return &gEndRecord;
}

Handle CurrentList() { return gCurrentSection ? gCurrentSection->markerList : 0; }

uint8_t* ListBytes(Handle list) { return static_cast<uint8_t*>(TbHandleDeref(list)); }

// The offset of a marker address in the list, or -1 when it is not in the
// block.
int32_t OffsetOf(Handle list, const Marker* marker) {
  const auto* block = ListBytes(list);
  if (block == nullptr || marker == nullptr) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(marker);
  // This proves only that the address lies within the block, not that a marker starts there;
  // NextMarker settles that by comparing offsets during its walk.
  if (p < block || p >= block + TbHandleSize(list)) return -1;
  return int32_t(p - block);
}

// The short form holds its name's length where the full form has flags, so without the kind test a
// name of 128 characters (0x80) would read as selected.
bool IsSelected(const Marker* m) { return m->kind != kMarkerKindShort && (m->flags & kMarkerSelected); }

}  // namespace

int32_t GetMarkerCount() {
  const Handle list = CurrentList();
  return list ? ScanMarkerList(list).markers : 0;
}

Marker* GetMarker(int32_t n) {
  const Handle list = CurrentList();
  if (list == 0) return EndRecord();
  const MarkerListScan scan = ScanMarkerList(list);
  // In a damaged list the entry after the last sound marker is not a terminator: if the count says
  // 5 but only 3 walk cleanly, index 3 must give the end record.
  if (n == scan.markers && scan.status != noErr) return EndRecord();
  const int32_t offset = MarkerOffsetInList(list, scan, n);
  return offset < 0 ? EndRecord() : reinterpret_cast<Marker*>(ListBytes(list) + offset);
}

Marker* NextMarker(const Marker* marker) {
  const Handle list = CurrentList();
  const int32_t target = OffsetOf(list, marker);
  if (target < 0) return EndRecord();
  const MarkerListScan scan = ScanMarkerList(list);
  uint8_t* block = ListBytes(list);
  const int32_t size = TbHandleSize(list);
  int32_t offset = kMarkerListHeaderSize;
  for (int32_t i = 0; i < scan.markers; ++i) {
    const int32_t next = offset + MarkerSizeInBlock(block, size, offset);
    // An address inside a marker never equals a walked offset, so it falls through to the end
    // record.
    if (offset == target) {
      if (i + 1 == scan.markers && scan.status != noErr) return EndRecord();
      return reinterpret_cast<Marker*>(block + next);
    }
    offset = next;
  }
  return EndRecord();
}

int32_t ForEachMarker(MarkerCallback callback, void* data) {
  const Handle list = CurrentList();
  if (list == 0) return 0;
  const MarkerListScan scan = ScanMarkerList(list);
  int32_t offset = kMarkerListHeaderSize;
  for (int32_t i = 0; i < scan.markers; ++i) {
    // The address is taken again around each callback, as the block is relocatable; the offset
    // stays good because callbacks may not add or delete markers.
    uint8_t* block = ListBytes(list);
    const int32_t result = callback(data, reinterpret_cast<Marker*>(block + offset));
    if (result != 0) return result;
    block = ListBytes(list);
    const int32_t step = MarkerSizeInBlock(block, TbHandleSize(list), offset);
    // A zero step would visit the same marker forever.
    if (step == 0) return kErrRecordBadSize;
    offset += step;
  }
  return scan.status;
}

OSErr AddMarker(ConstStringPtr name, int32_t time, uint8_t kind, bool locked, int32_t realTime) {
  Marker t = {};
  t.time = time;
  t.kind = kind;
  // The short form has neither flags nor real time: its name starts where
  // the full form keeps its flags, so it is written where that form reads it.
  uint8_t* nameField = t.name;
  if (kind == kMarkerKindShort) {
    nameField = reinterpret_cast<ShortMarker*>(&t)->name;
  } else {
    t.flags = locked ? kMarkerLocked : 0;
    t.realTime = realTime;
  }
  // The length byte and text take at most 256 bytes; from the short form's offset 5 they end at
  // 261, within the template's 292.
  if (name) std::memcpy(nameField, name, size_t(name[0]) + 1);
  return InsertMarker(&t, nullptr, -1);
}

OSErr InsertMarker(const Marker* markerTemplate, const Marker* existing, int32_t index) {
  const Handle list = CurrentList();
  if (list == 0) return kErrParam;
  int32_t existingOffset = -1;
  if (existing) {
    existingOffset = OffsetOf(list, existing);
    // Refused here because a negative offset passed on would mean "nothing to replace" and turn
    // the replacement into an insertion.
    if (existingOffset < 0) return kErrRecordBadSize;
  }
  return InsertMarkerInList(list, markerTemplate, existingOffset, index);
}

OSErr DeleteMarker(const Marker* marker) {
  const Handle list = CurrentList();
  if (list == 0) return kErrParam;
  const int32_t offset = OffsetOf(list, marker);
  return offset < 0 ? kErrRecordBadSize : DeleteMarkerAt(list, offset);
}

OSErr SortMarkers() {
  const Handle list = CurrentList();
  if (list == 0) return kErrParam;
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  uint8_t* block = ListBytes(list);
  const int32_t size = TbHandleSize(list);
  // Placed by a stable sort of their places, then copied once: a list that
  // is far out of order (lyrics lined up past other markers) costs n log n,
  // not n squared.
  struct Place {
    int32_t time;
    int32_t offset;
    int32_t size;
  };
  std::vector<Place> places;
  places.reserve(size_t(scan.markers));
  bool ordered = true;
  for (int32_t i = 0, offset = kMarkerListHeaderSize; i < scan.markers; ++i) {
    const Place place = {LoadField<int32_t>(block, size_t(offset)), offset, MarkerSizeInBlock(block, size, offset)};
    // Equal times count as ordered, so such a list is left untouched.
    if (!places.empty() && places.back().time > place.time) ordered = false;
    places.push_back(place);
    offset += place.size;
  }
  if (ordered) return noErr;
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.time < b.time; });
  std::vector<uint8_t> sorted(block + kMarkerListHeaderSize, block + scan.endOffset);
  size_t at = 0;
  for (const Place& place : places) {
    // Markers differ in size, so they are gathered in a buffer while the block stays intact. Times
    // 480, 0, 240 with sizes 38, 40, 42 sit at offsets 4, 42, 82 and are copied in the order 42,
    // 82, 4.
    std::memcpy(sorted.data() + at, block + place.offset, size_t(place.size));
    at += size_t(place.size);
  }
  std::memcpy(block + kMarkerListHeaderSize, sorted.data(), sorted.size());
  return noErr;
}

void RefreshMarkerViews() {
  gWindows.InvalidateTracksWindow();
  gEditors.InvalidateGraphicEditor();
  gWindows.RedrawMarkersWindow();
}

void DeleteSelectedMarkers() {
  // Runs backwards so that a deletion shifts only markers already visited.
  for (int32_t i = GetMarkerCount() - 1; i >= 0; --i) {
    const Marker* m = GetMarker(i);
    if (!IsSelected(m) || DeleteMarker(m) != noErr) continue;
    if (gMarkersCurrentRow == i && gMarkersCurrentRow > 0) --gMarkersCurrentRow;
  }
  gDocumentDirty = 1;
  RefreshMarkerViews();
}

// Both values are also inputs: the caller must set them first, and they stay as they were when
// nothing is selected.
void GetMarkerRangeOfSelected(int32_t* start, int32_t* end) {
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    const Marker* m = GetMarker(i);
    if (!IsSelected(m)) continue;
    const int32_t time = m->time;
    // Summed in 64 bits because a late marker can pass the 32-bit range: 0x7FFFFFF0 + 0x20 is then
    // capped at kMarkerEndTime.
    const int64_t markerEnd = int64_t(time) + m->length;
    *start = std::min(*start, time);
    *end = int32_t(std::min<int64_t>(std::max<int64_t>(*end, markerEnd), kMarkerEndTime));
  }
}

int32_t FirstSelectedMarker(int32_t count) {
  const int32_t n = std::min(count, GetMarkerCount());
  for (int32_t i = 0; i < n; ++i) {
    if (IsSelected(GetMarker(i))) return i;
  }
  return -1;
}

StringPtr GetMarkerLabel(int32_t index, const Marker* marker) {
  StringPtr out = gPascalScratch;
  out[0] = 0;
  auto append = [out](const uint8_t* text, int32_t length) {
    // The length byte doubles as the write position. After "12) " 251 characters remain, and a
    // longer name is cut.
    const int32_t room = 255 - out[0];
    const int32_t n = std::min(length, room);
    std::memcpy(out + 1 + out[0], text, size_t(n));
    out[0] = uint8_t(out[0] + n);
  };
  if (marker->kind == kMarkerKindShort || marker->kind == kMarkerKindMarker) {
    char digits[16];
    int32_t n = 0;
    // Digits come out lowest first: index 11 gives 12, stored as "21" and then reversed.
    for (uint32_t v = uint32_t(index) + 1; v != 0 || n == 0; v /= 10) digits[n++] = char('0' + v % 10);
    std::reverse(digits, digits + n);
    append(reinterpret_cast<const uint8_t*>(digits), n);
    append(reinterpret_cast<const uint8_t*>(") "), 2);
  }
  const uint8_t* name = MarkerName(marker);
  append(name + 1, name[0]);
  return out;
}
