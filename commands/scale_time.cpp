#include "commands/scale_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/tempo_changes.h"
#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/song_position.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

namespace {

constexpr int32_t kLongestSubsection = 0xFFFFFF;
constexpr int32_t kSubsectionLowBits = 16;
constexpr uint8_t kSubsectionMarker = 1;
// Every conductor event type: time signatures, tempos, keys, master volume.
constexpr uint32_t kAllConductorTypes = (1u << kConductorTimeSignature) | (1u << kConductorTempo) |
                                        (1u << kConductorKeySignature) | (1u << kConductorMasterVolume);

int32_t ScaledLength(int32_t length, double factor, int32_t longest) {
  return int32_t(std::clamp(std::trunc(length * factor), 1.0, double(longest)));
}

bool EveryTrackSelected() {
  const int32_t count = gCurrentSection->trackCount;
  for (int32_t i = 0; i < count; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t != nullptr && !IsTrackSelected(t)) return false;
  }
  return count > 0;
}

void ScaleTrackTime(void* data) {
  const double factor = *static_cast<const double*>(data);
  const int32_t endBefore = gCurrentTrack->endTick;
  ScaleEventTimes(factor);
  const int32_t last = endBefore - 1;
  if (gSelectionStartTick < last && last < gSelectionEndTick) {
    const double scaled = std::trunc((last - gSelectionStartTick) * factor + gSelectionStartTick);
    SetTrackEndRoundedToBar(int32_t(std::clamp(scaled, 1.0, double(INT32_MAX - 1))), false);
  } else {
    RecalcTrackEnd(true);
  }
}

}  // namespace

void ScaleEventTimes(double factor) {
  const int32_t start = gSelectionStartTick;
  ForEachEventInRange([&](TrackEvent* e, int32_t time) {
    if (gEventWalkFilter2()) {
      e->time = int32_t(std::clamp(std::trunc((time - start) * factor + start), 1.0, double(INT32_MAX - 1)));
      if (gEventKind == kEventKindNote) {
        auto* note = reinterpret_cast<NoteEvent*>(e);
        if (note->duration != 0) note->duration = uint16_t(ScaledLength(note->duration, factor, kLongestNoteDuration));
      } else if (gEventKind == kEventKindSubsection) {
        auto* sub = reinterpret_cast<SubsectionEvent*>(e);
        const int32_t scaled = ScaledLength(SubsectionEventLength(e), factor, kLongestSubsection);
        sub->lengthLow = uint16_t(scaled);
        sub->lengthHigh = uint8_t(scaled >> kSubsectionLowBits);
        sub->marker = kSubsectionMarker;
      }
    }
  });
  SortTrackEvents(gCurrentTrack->eventList);
}

void ScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor) {
  if (denominator == 0 || gCurrentSection == nullptr) return;
  double factor = double(numerator) / double(denominator);
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  ForEachSelectedTrackWithEvents(ScaleTrackTime, &factor);
  if (EveryTrackSelected()) {
    ScaleMarkerTimes(factor);
    if (scaleConductor) ScaleConductorTimes(kAllConductorTypes, factor);
  }
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void SetUndoKindScaleTime() { SetCurrentUndoKind(kUndoKindScaleTime); }

void RunScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor) {
  if (!RequireTimeSelection()) return;
  if (RunUndoable(SetUndoKindScaleTime) == 0) return;
  ScaleTime(numerator, denominator, scaleConductor);
}

namespace {

// A tempo and the tick it starts at, while a range's tempos are fitted.
struct TempoPoint {
  int32_t tick;
  int32_t tempo;
};

// The tempo in force at the range start, then each tempo event inside it.
std::vector<TempoPoint> CollectTempoPoints(int32_t start, int32_t end) {
  std::vector<TempoPoint> points{{start, std::clamp(TempoInForceAt(start), kMinTempo, kMaxTempo)}};
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd;
       e = NextConductorEvent(e)) {
    const int32_t time = e->time;
    if (e->type == kConductorTempo && time > start && time < end)
      points.push_back(TempoPoint{time, std::clamp(int32_t(e->value), kMinTempo, kMaxTempo)});
  }
  std::sort(points.begin(), points.end(), [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
  return points;
}

// Subframes one tick lasts at a tempo.
double PerTick(int32_t tempo) { return double(TempoTableEntry(tempo)) / gFixedOne; }

// The fastest tempo whose tick lasts at least `wanted` subframes (the
// table falls as the tempo rises), within 120..4500.
int32_t FastestTempoNoShorterThan(double wanted) {
  int32_t i = kMinTempo;
  while (i <= kMaxTempo && PerTick(i) >= wanted) ++i;
  return std::max(i - 1, kMinTempo);
}

}  // namespace

bool ScaleTemposToDuration(double oldDuration, double newDuration) {
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  if (gCurrentSection == nullptr || end <= start || !(oldDuration > 0.0) || !(newDuration > 0.0)) return false;
  std::vector<TempoPoint> points = CollectTempoPoints(start, end);
  std::vector<TempoPoint> fitted;
  double remainingOld = oldDuration, remainingNew = newDuration;
  for (size_t k = 0; k < points.size(); ++k) {
    const int32_t tick = points[k].tick;
    const int32_t u = (k + 1 < points.size() ? points[k + 1].tick : end) - tick;
    if (u <= 0) continue;
    const double present = PerTick(points[k].tempo) * u;
    const double wanted = remainingOld > 0.0 ? present * remainingNew / remainingOld : present;
    const int32_t slower = FastestTempoNoShorterThan(wanted / u);
    fitted.push_back(TempoPoint{tick, slower});
    double actual = PerTick(slower) * u;
    // A part of the stretch at the next faster tempo takes up what the
    // slower one overshoots.
    const double over = actual - wanted;
    const int32_t faster = std::clamp(slower + 1, kMinTempo, kMaxTempo);
    const double step = PerTick(slower) - PerTick(faster);
    if (int64_t(over) != 0 && step > 0.0) {
      const int32_t g = std::max(0, int32_t(u - over / step));
      if (g < u) {
        fitted.push_back(TempoPoint{tick + g, faster});
        actual = PerTick(slower) * g + PerTick(faster) * (u - g);
      }
    }
    remainingNew -= actual;
    remainingOld -= present;
  }
  gConductorEditStart = start;
  gConductorEditEnd = end - 1;
  DeleteTempoEventsInRange();
  for (const TempoPoint& p : fitted) SetTempoIfChanged(p.tempo, p.tick);
  return true;
}

void ScaleTimeKeepingDuration(int32_t numerator, int32_t denominator, uint8_t actions) {
  if ((actions & kScaleTimeSwapRatio) != 0) std::swap(numerator, denominator);
  if (denominator == 0 || numerator <= 0 || denominator < 0 || gCurrentSection == nullptr) return;
  const double factor = double(numerator) / double(denominator);
  const int32_t start = gSelectionStartTick;
  ScaleTime(numerator, denominator, false);
  // The tempo map moves with the material.
  if (EveryTrackSelected()) ScaleConductorTimes(1u << kConductorTempo, factor);
  const double scaledEnd = std::trunc((gSelectionEndTick - start) * factor + start);
  SetRangeTicks(start, int32_t(std::clamp(scaledEnd, double(start), double(INT32_MAX - 1))));
  if ((actions & kScaleTimeKeepDuration) == 0) return;
  const int32_t end = gSelectionEndTick;
  const bool reachesSectionEnd = end >= gCurrentSection->sectionLength;
  const int32_t after = TempoInForceAt(end);
  const double old = double(TicksToSubframes(end)) - double(TicksToSubframes(start));
  BeginConductorEdit();
  ScaleTemposToDuration(old, old * denominator / numerator);
  if (!reachesSectionEnd) SetTempoIfChanged(after, end);
  EndConductorEdit(start);
  SetTempoScale(kTempoScaleUnity);
  UpdateSectionEndFromConductor(end);
  UpdateMarkerTimes(true);
  LocateSongPosition(start);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}
