// Reading the typed times of the note dialogs.
#include "editors/note_edit_times.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/current_state.h"

namespace {

bool HoldsDecimalPoint(const char* text) { return text != nullptr && std::strchr(text, '.') != nullptr; }
double FieldValue(const char* text) { return text != nullptr ? std::strtod(text, nullptr) : 0.0; }
int32_t WholeField(const char* text) { return int32_t(std::trunc(FieldValue(text))); }

int32_t Clamp(int32_t value, int32_t low, int32_t high, bool* clamped) {
  const int32_t kept = std::clamp(value, low, std::max(low, high));
  if (kept != value) *clamped = true;
  return kept;
}

// A decimal field split into its whole part and the next field's units:
// `first` the finer field's first value (1 for a start's beat, 0 for a
// duration's beats).
void SplitFraction(double value, int32_t unitsPerWhole, int32_t first, int32_t* whole, double* finer) {
  const double integer = std::trunc(value);
  *whole = int32_t(integer);
  *finer = (value - integer) * unitsPerWhole + first;
}

// The three fields by the decimal rule, `first` counting the beats from 1
// (a start) or 0 (a duration). Single precision for durations, as typed
// lengths are kept.
BarBeatClockFields ReadFields(const char* bar, const char* beat, const char* clock, NoteEditMeter meter,
                              int32_t first) {
  BarBeatClockFields fields{WholeField(bar), WholeField(beat), WholeField(clock)};
  double finer = 0.0;
  if (HoldsDecimalPoint(bar)) {
    SplitFraction(FieldValue(bar), meter.beatsPerBar, first, &fields.bar, &finer);
    fields.beat = int32_t(std::trunc(finer));
    fields.clock = int32_t(std::trunc((finer - std::trunc(finer)) * meter.clocksPerBeat + 0.5));
  } else if (HoldsDecimalPoint(beat)) {
    const double value = FieldValue(beat);
    fields.beat = int32_t(std::trunc(value));
    fields.clock = int32_t(std::trunc((value - std::trunc(value)) * meter.clocksPerBeat + 0.5));
  }
  return fields;
}

}  // namespace

BarBeatClockFields ReadNoteEditStart(const char* bar, const char* beat, const char* clock, NoteEditMeter meter,
                                     bool* clamped) {
  BarBeatClockFields fields = ReadFields(bar, beat, clock, meter, 1);
  fields.bar = Clamp(fields.bar, 1, kNoteEditLastBar, clamped);
  fields.beat = Clamp(fields.beat, 1, meter.beatsPerBar, clamped);
  fields.clock = Clamp(fields.clock, 0, meter.clocksPerBeat, clamped);
  return fields;
}

int32_t ReadNoteEditDuration(const char* bars, const char* beats, const char* clocks, NoteEditMeter meter,
                             bool* clamped, int32_t longest) {
  // A duration's fraction of a bar counts its beats from 0: half a bar of
  // 4/4 is two beats.
  BarBeatClockFields fields = ReadFields(bars, beats, clocks, meter, 0);
  const int32_t clocksPerBar = std::max(1, meter.beatsPerBar * meter.clocksPerBeat);
  fields.bar = Clamp(fields.bar, 0, INT32_MAX, clamped);
  fields.beat = Clamp(fields.beat, 0, meter.beatsPerBar, clamped);
  fields.clock = Clamp(fields.clock, 0, meter.clocksPerBeat, clamped);
  const int64_t duration = int64_t(fields.bar) * clocksPerBar + int64_t(fields.beat) * meter.clocksPerBeat + fields.clock;
  return Clamp(int32_t(std::min<int64_t>(duration, INT32_MAX)), 0, longest, clamped);
}

NoteEditMeter NoteEditMeterAt(int32_t tick) {
  ConductorState state{};
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClockInSection(gCurrentSection, &state, std::max(tick, 1), &bar, &beat, &clock);
  return {std::max(state.beatsPerBar, 1), std::max(state.clocksPerBeat, 1)};
}

BarBeatClockFields NoteEditDurationFields(int32_t duration, NoteEditMeter meter) {
  const int32_t clocksPerBeat = std::max(1, meter.clocksPerBeat);
  const int32_t clocksPerBar = std::max(1, meter.beatsPerBar * clocksPerBeat);
  return {duration / clocksPerBar, (duration % clocksPerBar) / clocksPerBeat, duration % clocksPerBar % clocksPerBeat};
}
