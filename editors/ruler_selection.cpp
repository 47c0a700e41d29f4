#include "editors/ruler_selection.h"

#include <algorithm>

#include "editors/editor_ruler.h"
#include "editors/editor_time_axis.h"
#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"

namespace {

int32_t BeatStartAt(int32_t t, int32_t beatsLater) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(t, &bar, &beat, &clock);
  return BarBeatClockToTicks(bar, beat + beatsLater, 0);
}

int32_t BarIndexAt(int32_t t) {
  int32_t bars = 0, remainder = 0;
  TicksToBarsAndRemainder(t, &bars, &remainder);
  return bars;
}

}  // namespace

int32_t RulerBarsPerStep() { return RulerLabelEvery(gEditorZoomLevel); }

bool RulerSelectsBeats(int32_t t) {
  if (RulerBarsPerStep() != 1) return false;
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(t, &bar, &beat, &clock);  // leaves the meter at t
  return double(gConductorState.clocksPerBeat) * gEditorPixelsPerClock >= kSmallestSelectableBeatPixels;
}

int32_t SnapTimeDownInRuler(int32_t t) {
  if (RulerSelectsBeats(t)) return BeatStartAt(t, 0);
  const int32_t n = RulerBarsPerStep();
  const int32_t bar = BarIndexAt(t);
  return BarToTicks(bar - bar % n);
}

int32_t SnapTimeUpInRuler(int32_t t) {
  if (RulerSelectsBeats(t)) return BeatStartAt(t, 1);
  const int32_t n = RulerBarsPerStep();
  const int32_t next = BarIndexAt(t) + 1;
  return BarToTicks((next + n - 1) / n * n);
}

void SelectFromRulerDrag(int32_t start, int32_t end, bool inRuler, bool keepEnd) {
  if (end < start) std::swap(start, end);
  if (inRuler) {
    start = SnapTimeDownInRuler(start);
    if (!keepEnd) end = SnapTimeUpInRuler(end);
  }
  SetRangeTicks(std::max(start, 1), std::max(end, 1));
}

int32_t ExtendSelectionFromRuler(int32_t t, bool extend) {
  const int32_t down = SnapTimeDownInRuler(t), up = SnapTimeUpInRuler(t);
  if (!extend) {
    SetRangeTicks(down, up);
    return down;
  }
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  // The end nearer to t moves; the other stays where the drag holds it.
  if (int64_t(t) * 2 < int64_t(start) + end) {
    SetRangeTicks(down, end);
    // The last tick inside: snapped up it gives the end again.
    return std::max(end - 1, 1);
  }
  SetRangeTicks(start, up);
  return start;
}

int32_t RulerClickSelect(int32_t t, bool extend) {
  ResetPitchRange();
  return ExtendSelectionFromRuler(t, extend);
}
