#include "editors/position_readout.h"

#include <algorithm>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "editors/editor_panes.h"
#include "editors/editor_views.h"
#include "editors/lane_kinds.h"
#include "editors/note_edit_times.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "ui/editor_slot_state.h"
#include "ui/counter_text.h"

EditorReadout gEditorReadout;

namespace {

constexpr int16_t kHighestPitch = 127;

// "3:02:120": a position from bar 1, beat 1 and clock 0.
std::string PositionText(int32_t tick) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(std::max(tick, 1), &bar, &beat, &clock);
  Str255 text;
  FormatBarBeatClock(text, bar + 1, beat + 1, clock);
  return StringFromPascal(text);
}

// "0:01:000": a length in whole bars, beats and clocks of the meter in
// force where it starts.
std::string LengthText(int32_t start, int32_t length) {
  const BarBeatClockFields fields = NoteEditDurationFields(length, NoteEditMeterAt(start));
  Str255 text;
  FormatBarBeatClock(text, fields.bar, fields.beat, fields.clock);
  return StringFromPascal(text);
}

// An audio lane counts its time in samples: its position reads as time.
bool CurrentLaneIsAudio() {
  return gCurrentEditorTrackSlot >= 0 && IsAudioLaneKind(EditorSlotEntry(gCurrentEditorTrackSlot).laneKind);
}

// "1000 ms": from the song's start to the tick through the current
// section's tempo map.
std::string MillisecondsText(int32_t tick) {
  constexpr double kMillisecondsPerSecond = 1000.0;
  return std::to_string(ClocksToMs(tick, gCurrentSection, kMillisecondsPerSecond)) + " ms";
}

}  // namespace

void DrawReadoutField(int32_t start, int16_t pitch, int32_t end, int32_t value, bool suppressValue, int16_t mode,
                      std::string_view hook) {
  EditorReadout& r = gEditorReadout;
  r = EditorReadout{};
  if (value >= 0 && !suppressValue) r.value = std::to_string(value);
  int32_t position = start;
  r.message = hook;
  if (end < 0) {
    r.message = end == kReadoutLongNote ? "Long note!" : "Frozen!";
  } else if (end > 0) {
    r.value = LengthText(start, std::max(1, end - start));
    if (mode != kReadoutKeepStart) position = end;
  }
  if (pitch >= 0 && pitch <= kHighestPitch) {
    Str255 name;
    FormatNoteName(name, pitch, 0);
    r.pitch = StringFromPascal(name);
  }
  r.time = CurrentLaneIsAudio() ? MillisecondsText(position) : PositionText(position);
  RedrawEditorReadout();
}
