/*
 * Places lyric markers in the current section's list, either by adding a run of new ones or by
 * moving existing ones onto note onsets. Adding merges the new markers with the old list in a
 * separate buffer and writes the block back in one go, so the list stays sorted without a sort.
 * Aligning first collects the onsets of the current track, then walks the markers with a cursor
 * into them, and sorts at the end because moved markers may pass others.
 */
#include "model/lyric_markers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// The onsets of the current track's notes, in time order: notes struck
// together are one onset, so a chord never takes several syllables. A
// damaged record ends the walk.
std::vector<int32_t> CurrentTrackNoteTimes() {
  std::vector<int32_t> times;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return times;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    const int32_t time = e->time;
    // The events come in time order, so comparing with the last onset is enough to drop the other
    // notes of a chord.
    if ((e->status & 0xF0) == kEventKindNote && (times.empty() || times.back() != time)) times.push_back(time);
    e = EventAfter(e, length);
  }
  return times;
}

// Separators between characters: a trailing blank or "-" only ends the
// syllable and holds no note of its own.
int32_t InnerSeparators(const uint8_t* name) {
  int32_t length = name[0];
  while (length > 0 && (name[length] == ' ' || name[length] == '-')) --length;
  int32_t count = 0;
  // Byte 0 of the name is its length, so characters start at 1. In "glo-ri-" the last dash is
  // already cut off and one separator counts.
  for (int32_t i = 1; i <= length; ++i) {
    if (name[i] == ' ' || name[i] == '-') ++count;
  }
  return count;
}

// What one marker's callback hands to the next: the running marker index, the cursor into the
// onsets and the tick last given out.
struct AlignWalk {
  int32_t from;
  int32_t index;
  const std::vector<int32_t>* notes;
  size_t next;
  int32_t previous;
  bool first;
};

int32_t AlignOneMarker(void* data, Marker* marker) {
  auto* walk = static_cast<AlignWalk*>(data);
  // The index advances for markers of every kind, so from is a position in the whole list and not
  // among the lyrics.
  if (walk->index++ < walk->from || marker->kind != kMarkerKindLyric) return 0;
  int32_t tick = marker->time;
  if (walk->first) {
    walk->next = size_t(std::lower_bound(walk->notes->begin(), walk->notes->end(), tick) - walk->notes->begin());
  }
  if (walk->next < walk->notes->size()) {
    tick = (*walk->notes)[walk->next];
    // With onsets at 1, 481 and 961, "a-men" on tick 1 also holds 481, and the next syllable goes
    // to 961.
    walk->next += 1 + size_t(InnerSeparators(MarkerName(marker)));
  } else if (!walk->first) {
    // The step is at least one tick, and the result stays below kMarkerEndTime. A first marker
    // with no note at or after it keeps its own tick.
    tick = int32_t(std::min<int64_t>(int64_t(walk->previous) + std::max(gDocClocksPerQuarter, 1), kMarkerEndTime - 1));
  }
  marker->time = tick;
  marker->realTime = TicksToSubframes(tick);
  walk->previous = tick;
  walk->first = false;
  return 0;
}

}  // namespace

OSErr AddLyricMarkers(const std::vector<std::string>& names, int32_t firstTick, int32_t* firstIndex) {
  *firstIndex = -1;
  const Handle list = gCurrentSection != nullptr ? gCurrentSection->markerList : 0;
  if (list == 0) return kErrParam;
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(list));
  const int32_t size = TbHandleSize(list);
  std::vector<uint8_t> merged(block, block + kMarkerListHeaderSize);
  int32_t offset = kMarkerListHeaderSize;
  int32_t copied = 0;
  int32_t added = 0;
  for (const std::string& name : names) {
    const int64_t wide = int64_t(firstTick) + added;
    if (wide >= kMarkerEndTime) break;
    const auto tick = int32_t(wide);
    // Taking old markers up to and including this tick puts the new one behind those that share
    // it.
    while (copied < scan.markers && LoadField<int32_t>(block, size_t(offset)) <= tick) {
      const int32_t markerSize = MarkerSizeInBlock(block, size, offset);
      merged.insert(merged.end(), block + offset, block + offset + markerSize);
      offset += markerSize;
      ++copied;
    }
    Marker marker = {};
    marker.time = tick;
    marker.kind = kMarkerKindLyric;
    marker.realTime = TicksToSubframes(tick);
    marker.name[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(marker.name + 1, name.data(), marker.name[0]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&marker);
    merged.insert(merged.end(), bytes, bytes + MarkerSize(&marker));
    // Before the first addition, the number of old markers copied equals the new marker's index.
    if (*firstIndex < 0) *firstIndex = copied;
    ++added;
  }
  merged.insert(merged.end(), block + offset, block + size);
  StoreField<int32_t>(merged.data(), 0, scan.markers + added);
  // The list itself is untouched until this resize succeeds; the handle is then dereferenced again
  // because the block may have moved.
  if (const OSErr status = SetHandleSizeChecked(list, int32_t(merged.size())); status != noErr) {
    *firstIndex = -1;
    ReportOutOfMemory(status);
    return status;
  }
  std::memcpy(TbHandleDeref(list), merged.data(), merged.size());
  return noErr;
}

void AlignLyricMarkers(int32_t from) {
  if (from < 0 || from >= GetMarkerCount()) return;
  const std::vector<int32_t> notes = CurrentTrackNoteTimes();
  AlignWalk walk = {from, 0, &notes, 0, 0, true};
  ForEachMarker(AlignOneMarker, &walk);
  SortMarkers();
}
