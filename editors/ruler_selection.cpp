#include "editors/ruler_selection.h"

#include <algorithm>
#include <cmath>

#include "editors/editor_ruler.h"
#include "editors/editor_time_axis.h"
#include "model/conductor_bars.h"
#include "model/audio_records.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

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

// The current track's region table and its rate while a dragged range snaps
// to region edges; false when it does not.
bool RegionSnapping(Handle* table, float* rate) {
  if (!ShowAudioRegionsOn()) return false;
  const Handle data = GetTrackAudioHandle();
  if (data == 0 || TbHandleSize(data) < kAudioDataSize) return false;
  *rate = GetAudioDataSampleRate(data);
  *table = AudioChannelDataOf(data)->regions;
  return *table != 0 && RegionCount(*table) > 0 && *rate > 0.0f;
}

// The start moves back to the start of its region, the end (unless kept)
// on to the end of the one its last frame lies in; an end past the last
// region stays.
void SnapFramesToRegions(Handle table, int64_t* start, int64_t* end, bool keepEnd) {
  int64_t from = 0, to = 0;
  if (RegionSpanAtFrame(table, *start, &from, &to)) *start = from;
  if (!keepEnd && *end > *start && RegionSpanAtFrame(table, *end - 1, &from, &to)) *end = to;
}

int64_t RescaledFrames(int64_t frames, double from, double to) {
  return from == to ? frames : int64_t(std::llround(double(frames) * to / from));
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
  Handle table = 0;
  float rate = 0.0f;
  if (RegionSnapping(&table, &rate)) {
    int64_t from = ClocksToMs(std::max(start, 1), gCurrentSection, rate);
    int64_t to = ClocksToMs(std::max(end, 1), gCurrentSection, rate);
    SnapFramesToRegions(table, &from, &to, keepEnd);
    SetRangeFromAudioPositions(rate, from, to);
    return;
  }
  if (inRuler) {
    start = SnapTimeDownInRuler(start);
    if (!keepEnd) end = SnapTimeUpInRuler(end);
  }
  SetRangeTicks(std::max(start, 1), std::max(end, 1));
}

void SelectSamplesFromDrag(int64_t start, int64_t end, bool keepEnd) {
  if (end < start) std::swap(start, end);
  start = std::max<int64_t>(start, 0);
  end = std::max<int64_t>(end, 0);
  const double axisRate = EditorAxisSampleRate();
  Handle table = 0;
  float rate = 0.0f;
  if (!RegionSnapping(&table, &rate)) {
    SetRangeFromAudioPositions(float(axisRate), start, end);
    return;
  }
  int64_t from = RescaledFrames(start, axisRate, rate), to = RescaledFrames(end, axisRate, rate);
  SnapFramesToRegions(table, &from, &to, keepEnd);
  SetRangeFromAudioPositions(rate, from, to);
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
