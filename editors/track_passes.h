// Which of a looping track's events a pane shows where: the note lanes and
// the drum lanes draw a track's repeats the same way, its own first pass
// plainly and every repeat after it as a ghost. User-interface thread only.
#pragma once
#include <algorithm>
#include <cstdint>

#include "model/loops.h"

// The events of ticks from .. to - 1 shown `offset` ticks later; a ghost
// when they repeat the track's own.
struct TrackPass {
  int32_t from;
  int32_t to;
  int32_t offset;
  bool ghost;
};

// Calls show(pass) for every pass that reaches the view from viewStart to
// rightLimit, left to right. A track with a loop list plays as its loops
// say: each loop's first pass is the track's own events, its further
// passes repeat them over what the list holds there, which does not play;
// outside the loops the track's own events play. Without a list a track
// looping as a whole (loopLength > 0) repeats its ticks 0 .. loopLength - 1
// from the repeat holding the view start. show returns false once it went
// past the right limit, which ends the walk. False when the track shows no
// repeats at all (nothing was called).
template <typename Show>
bool ForEachTrackPass(const LoopRecordView& loops, int32_t loopLength, int32_t viewStart, int32_t rightLimit,
                      Show show) {
  if (loops.count > 0) {
    int32_t ownFrom = 0;
    for (int32_t i = 0; i < loops.count; ++i) {
      const LoopEntry& entry = loops.entries[i];
      const int32_t length = entry.end - entry.start;
      if (length <= 0 || entry.end < ownFrom) continue;
      if (!show(TrackPass{ownFrom, entry.end, 0, false})) return true;
      // Where its repeats end, from its count (0: never).
      const int64_t spanEnd =
          entry.count == 0 ? int64_t(INT32_MAX) : int64_t(entry.start) + int64_t(length) * entry.count;
      // The repeat holding the view start comes first.
      const int64_t first = std::max<int64_t>(1, (int64_t(viewStart) - entry.start) / length);
      for (int64_t offset = first * length; entry.start + offset < spanEnd; offset += length) {
        if (entry.start + offset > rightLimit) return true;
        const auto passEnd = int32_t(std::min<int64_t>(entry.end, spanEnd - offset));
        if (!show(TrackPass{entry.start, passEnd, int32_t(offset), true})) return true;
      }
      if (spanEnd >= INT32_MAX) return true;
      ownFrom = int32_t(spanEnd);
    }
    show(TrackPass{ownFrom, INT32_MAX, 0, false});
    return true;
  }
  if (loopLength <= 0) return false;
  for (int32_t offset = loopLength * (std::max(viewStart, 0) / loopLength); offset <= rightLimit;
       offset += loopLength) {
    if (!show(TrackPass{0, loopLength, offset, offset >= loopLength})) break;
    if (offset > INT32_MAX - loopLength) break;
  }
  return true;
}
