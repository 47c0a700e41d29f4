#include "commands/tempo_changes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/arithmetic.h"
#include "core/number_formatting.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

namespace {

// Tempos from `from` to `to` set one sixteenth apart from the range start
// and the last tempo at the range's last tick. Each is put with
// SetTempoIfChanged: the first point equals the tempo at the start when
// the song already plays `from` there, and is then not written again. So
// a change from 100.0 to 120.0 over one 4/4 bar at 384 clocks per quarter
// writes 16 events after a bar at 100.0 (15 steps after the start and the
// last tick), and 17 after a bar at another tempo.
void SetGradualTempo(int32_t start, int32_t end, int32_t from, int32_t to) {
  if (from == to) {
    SetTempoIfChanged(from, start);
    return;
  }
  const int32_t delta = to > from ? to - from + 1 : to - from - 1;
  const int32_t last = std::min(gCurrentSection->sectionLength, end) - 1;
  const int32_t span = last - start;
  const int32_t step = gDocClocksPerQuarter / kSixteenthsPerQuarter;
  for (int32_t p = 0; step > 0 && p < span; p += step) {
    const int32_t tempo = ClampWithBeep(kMinTempo, kMaxTempo, int32_t(int64_t(p) * delta / span) + from);
    SetTempoIfChanged(tempo, std::min(start + p, last));
  }
  SetTempoIfChanged(ClampWithBeep(kMinTempo, kMaxTempo, to), std::max(last, start));
}

struct TempoPoint {
  int32_t tick;
  int32_t tempo;
};

// A tick's length at a tempo, in the tempo table's units.
double TickLength(int32_t tempo) { return TempoTableEntry(tempo) / gFixedOne; }

// The tempo in force at the range start, then every tempo event inside it.
std::vector<TempoPoint> CollectTempoPoints(int32_t start, int32_t end) {
  std::vector<TempoPoint> points{{start, std::clamp(TempoInForceAt(start), kMinTempo, kMaxTempo)}};
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd;
       e = NextConductorEvent(e)) {
    const int32_t time = e->time;
    if (e->type == kConductorTempo && time > start && time < end) {
      points.push_back({time, std::clamp(int32_t(e->value), kMinTempo, kMaxTempo)});
    }
  }
  std::sort(points.begin(), points.end(), [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
  return points;
}

int32_t SegmentTicks(const std::vector<TempoPoint>& points, size_t i, int32_t end) {
  return (i + 1 < points.size() ? points[i + 1].tick : end) - points[i].tick;
}

std::vector<TempoPoint> FitTempoPointsToDuration(const std::vector<TempoPoint>& points, int32_t end, double ratio) {
  // The time still to place, old and new, in the table's units.
  double remainingOld = 0.0;
  for (size_t i = 0; i < points.size(); ++i) remainingOld += TickLength(points[i].tempo) * SegmentTicks(points, i, end);
  double remainingNew = remainingOld * ratio;
  std::vector<TempoPoint> fitted;
  for (size_t p = 0; p < points.size(); ++p) {
    const int32_t u = SegmentTicks(points, p, end);
    if (u <= 0) continue;
    const double present = TickLength(points[p].tempo) * u;
    const double wanted = remainingOld > 0.0 ? present * remainingNew / remainingOld : present;
    const double perTick = wanted / u;
    // Entries shrink as tempos grow: i ends at the first tempo whose tick
    // is shorter than asked, i - 1 is the last one not shorter.
    int32_t i = std::clamp(points[p].tempo, kMinTempo, kMaxTempo);
    while (i > kMinTempo && TickLength(i) < perTick) --i;
    while (i <= kMaxTempo && TickLength(i) >= perTick) ++i;
    const int32_t chosen = std::max(i - 1, kMinTempo);
    const int32_t faster = std::clamp(i, kMinTempo, kMaxTempo);
    fitted.push_back({points[p].tick, chosen});
    double actual = TickLength(chosen) * u;
    const double over = actual - wanted;
    if (int64_t(over) != 0 && TickLength(faster) != TickLength(chosen)) {
      const int32_t g = std::max(0, int32_t(u - over / (TickLength(chosen) - TickLength(faster))));
      if (g < u) {
        fitted.push_back({points[p].tick + g, faster});
        actual = TickLength(chosen) * g + TickLength(faster) * (u - g);
      }
    }
    remainingNew -= actual;
    remainingOld -= present;
  }
  return fitted;
}

}  // namespace

double RangeSubframes(int32_t start, int32_t end) {
  return double(TicksToSubframes(end)) - double(TicksToSubframes(start));
}

bool ScaleTemposToDuration(int32_t start, int32_t end, double oldDuration, double newDuration) {
  if (gCurrentSection == nullptr || end <= start || !(oldDuration > 0.0) || !(newDuration > 0.0)) return false;
  const std::vector<TempoPoint> fitted =
      FitTempoPointsToDuration(CollectTempoPoints(start, end), end, newDuration / oldDuration);
  gConductorEditStart = start;
  gConductorEditEnd = end - 1;
  DeleteTempoEventsInRange();
  for (const TempoPoint& point : fitted) SetTempoIfChanged(point.tempo, point.tick);
  return true;
}

int32_t TempoInForceAt(int32_t tick) {
  ConductorState state{};
  GetConductorStateAt(tick, gCurrentSection, &state);
  return state.tempo;
}

OSErr SetTempoIfChanged(int32_t tempo, int32_t tick) {
  if (tempo == TempoInForceAt(tick)) return noErr;
  if (tick <= 1) {
    gCurrentSection->defaultTempo = int16_t(tempo);
    NoteConductorListChanged();
    return noErr;
  }
  return SetTempoAt(tick, tempo);
}

void RefreshAfterConductorChange(int32_t tick) {
  UpdateSectionEndFromConductor(tick);
  UpdateMarkerTimes(true);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void ApplyTempoChange(const TempoChange& c) {
  if (gCurrentSection == nullptr || c.end <= c.start) return;
  const bool reachesSectionEnd = c.end >= gCurrentSection->sectionLength;
  const int32_t after = TempoInForceAt(c.end);
  if (c.fit) {
    // The fit reads the range's tempos before it replaces them.
    ScaleTemposToDuration(c.start, c.end, RangeSubframes(c.start, c.end), c.targetSubframes);
  } else {
    gConductorEditStart = c.start;
    gConductorEditEnd = c.end - 1;
    DeleteTempoEventsInRange();
    if (c.gradual) {
      SetGradualTempo(c.start, c.end, c.from, c.to);
    } else {
      SetTempoIfChanged(ClampWithBeep(kMinTempo, kMaxTempo, c.from), c.start);
    }
  }
  if (!reachesSectionEnd) SetTempoIfChanged(after, c.end);
  SetTempoScale(kTempoScaleUnity);
  RefreshAfterConductorChange(c.end);
}

void RunTempoChange(TempoChange change) {
  if (change.end <= change.start) {
    change.start = 1;
    change.end = std::max(gCurrentSection->sectionLength, 2);
  }
  if (RunUndoable(SetUndoKindTempo) == 0) return;
  ApplyTempoChange(change);
}

void PreviewTransportTempo(int32_t tempo) {
  const int32_t inForce = TempoInForceAt(gSongPosition.tick);
  if (inForce <= 0) return;
  SetTempoScale(std::clamp<int32_t>(MulDivRounded(tempo, kTempoScaleUnity, inForce), 1, UINT16_MAX));
}

bool SetTempoOverRange(int32_t tempo) {
  if (gCurrentSection == nullptr) return false;
  const int32_t start = gSelectionEndTick > gSelectionStartTick ? gSelectionStartTick : 1;
  if (RunUndoable(SetUndoKindTempo) == 0) return false;
  SetTempoIfChanged(std::clamp(tempo, kMinTempo, kMaxTempo), start);
  SetTempoScale(kTempoScaleUnity);
  RefreshAfterConductorChange(start);
  return true;
}
