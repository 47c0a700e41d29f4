#include "model/lyric_markers.h"

#include <algorithm>
#include <vector>

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/track_event.h"

namespace {

// The times of the current track's notes, in list order (which is time
// order); a damaged record ends the walk.
std::vector<int32_t> CurrentTrackNoteTimes() {
  std::vector<int32_t> times;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return times;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) times.push_back(int32_t{e->time});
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
  for (int32_t i = 1; i <= length; ++i) {
    if (name[i] == ' ' || name[i] == '-') ++count;
  }
  return count;
}

}  // namespace

void AlignLyricMarkers(int32_t from) {
  const int32_t count = GetMarkerCount();
  if (from < 0 || from >= count) return;
  const std::vector<int32_t> notes = CurrentTrackNoteTimes();
  int32_t previous = GetMarker(from)->time;
  size_t next = size_t(std::lower_bound(notes.begin(), notes.end(), previous) - notes.begin());
  bool first = true;
  for (int32_t i = from; i < count; ++i) {
    Marker* marker = GetMarker(i);
    if (marker->kind != kMarkerKindLyric) continue;
    int32_t tick = marker->time;
    if (next < notes.size()) {
      tick = notes[next];
      next += 1 + size_t(InnerSeparators(MarkerName(marker)));
    } else if (!first) {
      tick = int32_t(std::min<int64_t>(int64_t(previous) + gClocksPerSixteenth, kMarkerEndTime - 1));
    }
    marker->time = tick;
    marker->realTime = TicksToSubframes(tick);
    previous = tick;
    first = false;
  }
  SortMarkers();
}
