#include "model/marker_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

int32_t SeparatorsIn(const uint8_t* name) {
  return int32_t(std::count_if(name + 1, name + 1 + name[0], [](uint8_t c) { return c == '-' || c == ' '; }));
}

// The distinct note onsets of the current track, in time order; empty for
// a track without events or with a damaged list.
std::vector<int32_t> NoteOnsets() {
  std::vector<int32_t> onsets;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return onsets;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindNote && (onsets.empty() || onsets.back() != e->time))
      onsets.push_back(int32_t(e->time));
    e = EventAfter(e, length);
  }
  return onsets;
}

}  // namespace

Marker MarkerTemplateOf(const Marker* marker) {
  Marker t{};
  if (marker->kind != kMarkerKindShort) {
    std::memcpy(&t, marker, std::min<size_t>(size_t(MarkerSize(marker)), sizeof t));
  } else {
    t.time = marker->time;
    const uint8_t* name = MarkerName(marker);
    std::memcpy(t.name, name, size_t(name[0]) + 1);
    t.realTime = TicksToSubframes(t.time);
  }
  return t;
}

OSErr MoveMarkerToTime(int32_t index, int32_t time) {
  if (index < 0 || index >= GetMarkerCount()) return kErrParam;
  if (!RunUndoable(SetUndoKindDrag)) return kErrMemFull;
  GetMarker(index)->time = time;
  SortMarkers();
  gDocumentDirty = 1;
  RefreshMarkerViews();
  UpdateSectionEndBar();
  return noErr;
}

OSErr PasteMarkers(Handle list, int32_t from, int32_t to, bool byRange, bool replace) {
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  // The source is copied out first: it may be the very list pasted into.
  std::vector<Marker> taken;
  for (int32_t n = 0; n < scan.markers; ++n) {
    const auto* m = reinterpret_cast<const Marker*>(static_cast<const uint8_t*>(TbHandleDeref(list)) +
                                                    MarkerOffsetInList(list, scan, n));
    const bool take = byRange ? (m->time >= from && m->time < to)
                              : (m->kind != kMarkerKindShort && (m->flags & kMarkerSelected) != 0);
    if (take) taken.push_back(MarkerTemplateOf(m));
  }
  const int32_t start = gSelectionStartTick;
  if (!replace) ShiftMarkersInRange(start, int32_t(std::min<int64_t>(int64_t(start) + (to - from), kMarkerEndTime)), 0);
  OSErr status = noErr;
  for (Marker& t : taken) {
    t.time = int32_t(std::clamp<int64_t>(int64_t(start) + (int64_t(t.time) - from), 1, kMarkerEndTime - 1));
    t.kind = kMarkerKindMarker;
    t.realTime = 0;  // follows the new tick
    status = InsertMarker(&t, nullptr, -1);
    if (status != noErr) break;
  }
  gDocumentDirty = 1;
  RefreshMarkerViews();
  return status;
}

void AlignLyricMarkers(int32_t from) {
  const int32_t count = GetMarkerCount();
  if (from < 0 || from >= count) return;
  const std::vector<int32_t> onsets = NoteOnsets();
  const int32_t step = gDocClocksPerQuarter > 0 ? gDocClocksPerQuarter : 1;
  int32_t previous = GetMarker(from)->time;
  size_t next = 0;
  bool first = true;
  for (int32_t i = from; i < count; ++i) {
    Marker* m = GetMarker(i);
    if (m->kind != kMarkerKindLyric) continue;
    while (next < onsets.size() && onsets[next] < previous) ++next;
    if (next < onsets.size()) {
      m->time = onsets[next];
      next += size_t(1 + SeparatorsIn(m->name));
    } else if (!first) {
      m->time = int32_t(std::min<int64_t>(int64_t(previous) + step, kMarkerEndTime - 1));
    }
    m->realTime = TicksToSubframes(m->time);
    previous = m->time;
    first = false;
  }
  SortMarkers();
  gDocumentDirty = 1;
  RefreshMarkerViews();
}
