// Marker-list blocks walked and edited by offset. Every read of a marker is
// preceded by a check that it lies inside the block, so a damaged list from
// a document can be scanned, refused and reported, never overrun.
#include "model/markers_list.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/section_blocks.h"
#include "model/tempo_map.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// Also reads the count at offset 0, so one scan serves big-endian document blocks and blocks in
// memory order.
int32_t TimeAt(const uint8_t* block, int32_t offset, bool fileOrder) {
  return fileOrder ? static_cast<int32_t>(ReadBE32(block + offset)) : LoadField<int32_t>(block, offset);
}

// Whether offset is the start of one of the first `markers` markers.
bool IsMarkerOffset(const uint8_t* block, int32_t size, int32_t markers, int32_t offset) {
  // The walk stops before the terminator, so the end offset is refused like one that falls inside
  // a marker.
  int32_t at = kMarkerListHeaderSize;
  for (int32_t i = 0; i < markers; ++i) {
    if (at == offset) return true;
    at += MarkerSizeInBlock(block, size, at);
  }
  return false;
}

// Writes the marker bytes of the template (padding included) at d.
void WriteMarker(uint8_t* d, const Marker* t) {
  const uint8_t* name = MarkerName(t);
  if (t->kind == kMarkerKindShort) {
    std::memcpy(d, t, kShortMarkerFixedSize - 1);
    std::memcpy(d + kShortMarkerFixedSize - 1, name, size_t(name[0]) + 1);
  } else {
    Marker fixed;
    std::memcpy(&fixed, t, kFullMarkerFixedSize - 1);
    // A zero real time counts as not given and is derived from the tick. The local copy takes the
    // change, leaving the caller's template as it was.
    if (fixed.realTime == 0) fixed.realTime = TicksToSubframes(fixed.time);
    std::memcpy(d, &fixed, kFullMarkerFixedSize - 1);
    std::memcpy(d + kFullMarkerFixedSize - 1, name, size_t(name[0]) + 1);
  }
  // The fixed size already counts the name's length byte, so only the characters are added.
  const int32_t used = (t->kind == kMarkerKindShort ? kShortMarkerFixedSize : kFullMarkerFixedSize) + name[0];
  if (used & 1) d[used] = 0;
}

// Works in memory order only, so a block still in file order must not come here.
void AddToCount(uint8_t* block, int32_t delta) {
  StoreField<int32_t>(block, 0, LoadField<int32_t>(block, 0) + delta);
}

// Opens `count` bytes at offset; the memory alert is shown and the block
// left alone when it cannot grow.
OSErr OpenGap(Handle list, int32_t offset, int32_t count) {
  const OSErr err = HandleInsertBytes(list, offset, count, true);
  if (err != noErr) ReportOutOfMemory(err);
  return err;
}
}  // namespace

const uint8_t* MarkerName(const Marker* marker) {
  return marker->kind == kMarkerKindShort ? reinterpret_cast<const ShortMarker*>(marker)->name : marker->name;
}

// Rounds up to an even size: a fixed part and name of 13 bytes take 14, and 14 stay 14.
int32_t MarkerSize(const Marker* marker) {
  const int32_t fixed = marker->kind == kMarkerKindShort ? kShortMarkerFixedSize : kFullMarkerFixedSize;
  return (fixed + MarkerName(marker)[0] + 1) & ~1;
}

int32_t MarkerSizeInBlock(const uint8_t* block, int32_t size, int32_t offset) {
  // The short form is the smaller demand, enough to read the kind byte. The full form is checked
  // again below, before its length byte is read.
  if (block == nullptr || offset < kMarkerListHeaderSize || offset + kShortMarkerFixedSize > size) return 0;
  const int32_t fixed = block[offset + 4] == kMarkerKindShort ? kShortMarkerFixedSize : kFullMarkerFixedSize;
  if (offset + fixed > size) return 0;
  const int32_t total = (fixed + block[offset + fixed - 1] + 1) & ~1;
  // Summed in 64 bits so that an offset near the 32-bit limit cannot wrap past the check.
  if (int64_t(offset) + total + kMarkerTimeSize > size) return 0;
  return total;
}

MarkerListScan ScanMarkerBlock(const uint8_t* block, int32_t size, bool fileOrder, bool acceptOldEnd) {
  // The status starts as damaged, so every early return reports that until the terminator has been
  // seen.
  MarkerListScan scan = {0, kMarkerListHeaderSize, kErrRecordBadSize};
  if (block == nullptr || size < kMarkerListHeaderSize + kMarkerTimeSize) return scan;
  const int32_t count = TimeAt(block, 0, fileOrder);
  int32_t offset = kMarkerListHeaderSize;
  // A negative count never enters the loop and then fails the comparison with the markers walked.
  while (scan.markers < count) {
    // An early terminator ends the walk: with a count of 3 and two markers before it, markers is
    // 2, endOffset points at the terminator and the status stays an error.
    if (offset + kMarkerTimeSize > size || TimeAt(block, offset, fileOrder) == kMarkerEndTime) break;
    const int32_t step = MarkerSizeInBlock(block, size, offset);
    if (step == 0) break;
    offset += step;
    ++scan.markers;
  }
  scan.endOffset = offset;
  if (scan.markers != count || offset + kMarkerTimeSize > size) return scan;
  const int32_t end = TimeAt(block, offset, fileOrder);
  if (end == kMarkerEndTime || (acceptOldEnd && end == -1)) scan.status = noErr;
  return scan;
}

MarkerListScan ScanMarkerList(Handle list) {
  const auto* block = static_cast<const uint8_t*>(list ? TbHandleDeref(list) : nullptr);
  return ScanMarkerBlock(block, block ? TbHandleSize(list) : 0, false, false);
}

int32_t MarkerOffsetInList(Handle list, const MarkerListScan& scan, int32_t n) {
  if (n < 0 || n > scan.markers) return -1;
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(list));
  const int32_t size = TbHandleSize(list);
  int32_t offset = kMarkerListHeaderSize;
  // Steps are never 0 here as long as the list has not changed since the scan that counted these
  // markers.
  for (int32_t i = 0; i < n; ++i) offset += MarkerSizeInBlock(block, size, offset);
  return offset;
}

Handle NewMarkerList() {
  const Handle list = NewHandleChecked(kEmptyMarkerListSize);
  if (list) StoreField<int32_t>(TbHandleDeref(list), kMarkerListHeaderSize, kMarkerEndTime);
  return list;
}

// With an existing offset the marker is replaced where it stands, and neither count nor order
// changes even if its time does. Otherwise a new one goes in by index, or by time when index is
// negative.
OSErr InsertMarkerInList(Handle list, const Marker* markerTemplate, int32_t existingOffset, int32_t index) {
  if (list == 0) return kErrParam;
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  // The template may lie in this very block, which may move: work on a copy.
  Marker t = {};
  const int32_t fixed =
      markerTemplate->kind == kMarkerKindShort ? kShortMarkerFixedSize : kFullMarkerFixedSize;
  std::memcpy(&t, markerTemplate, size_t(fixed + MarkerName(markerTemplate)[0]));
  const int32_t newSize = MarkerSize(&t);
  auto* block = static_cast<uint8_t*>(TbHandleDeref(list));
  const int32_t size = TbHandleSize(list);

  if (existingOffset >= 0) {
    if (!IsMarkerOffset(block, size, scan.markers, existingOffset)) return kErrRecordBadSize;
    const int32_t oldSize = MarkerSizeInBlock(block, size, existingOffset);
    const int32_t tail = existingOffset + oldSize;
    // Bytes are added or removed at the marker's tail, so later markers move whole. Going from 20
    // to 24 bytes opens 4 at the old end; going from 24 to 20 removes the last 4.
    if (newSize > oldSize) {
      const OSErr err = OpenGap(list, tail, newSize - oldSize);
      if (err != noErr) return err;
    } else if (newSize < oldSize) {
      HandleDeleteBytes(list, existingOffset + newSize, oldSize - newSize);
    }
    // Resizing may have moved the block, so its address is taken again.
    WriteMarker(static_cast<uint8_t*>(TbHandleDeref(list)) + existingOffset, &t);
    return noErr;
  }

  int32_t offset = kMarkerListHeaderSize;
  for (int32_t i = 0; i < scan.markers; ++i) {
    // Equal times keep their order, the new marker going last: 20 put into 10, 20, 30 lands before
    // 30. An index beyond the last marker appends before the terminator.
    if (index >= 0 ? i >= index : t.time < LoadField<int32_t>(block, offset)) break;
    offset += MarkerSizeInBlock(block, size, offset);
  }
  const OSErr err = OpenGap(list, offset, newSize);
  if (err != noErr) return err;
  block = static_cast<uint8_t*>(TbHandleDeref(list));
  WriteMarker(block + offset, &t);
  // Raised only once the marker is written, so a failed gap leaves the list sound with its old
  // count.
  AddToCount(block, 1);
  return noErr;
}

OSErr DeleteMarkerAt(Handle list, int32_t offset) {
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(list));
  const int32_t size = TbHandleSize(list);
  // This also keeps the terminator from being deleted, since its offset is not a marker's.
  if (!IsMarkerOffset(block, size, scan.markers, offset)) return kErrRecordBadSize;
  HandleDeleteBytes(list, offset, MarkerSizeInBlock(block, size, offset));
  AddToCount(static_cast<uint8_t*>(TbHandleDeref(list)), -1);
  return noErr;
}
