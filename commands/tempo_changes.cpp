#include "commands/tempo_changes.h"

#include <algorithm>

#include "core/number_formatting.h"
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

}  // namespace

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

void ApplyTempoChange(const TempoChange& c) {
  if (gCurrentSection == nullptr || c.end <= c.start) return;
  const bool reachesSectionEnd = c.end >= gCurrentSection->sectionLength;
  const int32_t after = TempoInForceAt(c.end);
  gConductorEditStart = c.start;
  gConductorEditEnd = c.end - 1;
  DeleteTempoEventsInRange();
  if (c.gradual) {
    SetGradualTempo(c.start, c.end, c.from, c.to);
  } else {
    SetTempoIfChanged(ClampWithBeep(kMinTempo, kMaxTempo, c.from), c.start);
  }
  if (!reachesSectionEnd) SetTempoIfChanged(after, c.end);
  SetTempoScale(kTempoScaleUnity);
  UpdateSectionEndFromConductor(c.end);
  UpdateMarkerTimes(true);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void RunTempoChange(TempoChange change) {
  if (change.end <= change.start) {
    change.start = 1;
    change.end = std::max(gCurrentSection->sectionLength, 2);
  }
  if (RunUndoable(SetUndoKindTempo) == 0) return;
  ApplyTempoChange(change);
}
