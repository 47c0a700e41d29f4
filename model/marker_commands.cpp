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
