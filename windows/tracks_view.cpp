// The tracks window's scroll state. With no window yet, the scroll bar is a
// plain value with its range.
#include "windows/tracks_view.h"

#include <algorithm>

namespace {
int32_t gTracksScrollValue = 0;
int32_t gTracksScrollMaximum = 0;
}  // namespace

int32_t gTracksFirstTick = 1;

void InvalidateTracksWindow() {}

int32_t GetTracksScrollValue() { return gTracksScrollValue; }

void SetTracksScrollValue(int32_t bars) { gTracksScrollValue = std::clamp(bars, 0, gTracksScrollMaximum); }

void SetTracksScrollRange(int32_t maximumBars) {
  gTracksScrollMaximum = std::max(maximumBars, 0);
  SetTracksScrollValue(gTracksScrollValue);
}
