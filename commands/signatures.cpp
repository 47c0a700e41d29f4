/*
 * Puts a new meter, a repeating pattern of meters or a new key into a span of bars of the current
 * section, then restores at the span's end what was in force there. Values travel through shared
 * globals: gConductorState carries the meter or key to be put, gConductorEditStart and
 * gConductorEditEnd the range to delete, so each must be set just before the call that uses it.
 * The meter is handled before the key because it can move the span's end.
 */
#include "commands/signatures.h"

#include <algorithm>

#include "commands/tempo_changes.h"
#include "core/key_signatures.h"
#include "model/conductor_bars.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

namespace {

constexpr int32_t kMaxBeatsPerBar = 64;
constexpr int32_t kMaxDenominatorPower = 6;
// A range end at or past the section's end stands for "to the end".
constexpr int32_t kOpenRangeEnd = 0x7FFFFFFE;

// Halves until 1 is left, so other values round down: 12 gives 3, the power of 8. Values of 1 or
// less give 0.
int32_t PowerOfTwoBelow(int32_t value) {
  int32_t k = 0;
  while (value > 1) {
    value >>= 1;
    ++k;
  }
  return k;
}

// All three fields must match: at 480 clocks a quarter, 3/4 and 6/8 both have bars of 1440 clocks
// but differ in their beats.
struct Meter {
  int32_t beatsPerBar;
  int32_t clocksPerBeat;
  int32_t clocksPerBar;
  bool operator==(const Meter& o) const {
    return beatsPerBar == o.beatsPerBar && clocksPerBeat == o.clocksPerBeat && clocksPerBar == o.clocksPerBar;
  }
};

// Works on its own copy and leaves gConductorState alone, so it can be called between filling that
// state and putting an event.
ConductorState StateAt(int32_t tick) {
  ConductorState state{};
  GetConductorStateAt(tick, gCurrentSection, &state);
  // Meter and key events at the tick itself count too.
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd && e->time <= tick;
       e = NextConductorEvent(e)) {
    if (e->time == tick && (e->type == kConductorTimeSignature || e->type == kConductorKeySignature)) {
      ApplyConductorEvent(e, &state);
    }
  }
  return state;
}

Meter MeterOf(const ConductorState& s) { return {s.beatsPerBar, s.clocksPerBeat, s.clocksPerBar}; }

void PutMeter(const Meter& m, int32_t tick) {
  gConductorState.beatsPerBar = m.beatsPerBar;
  gConductorState.clocksPerBeat = m.clocksPerBeat;
  gConductorState.clocksPerBar = m.clocksPerBar;
  SetMeterAt(tick);
}

// Overwrites the meter in gConductorState as a side effect.
Meter FractionMeter(int32_t numerator, int32_t denominator) {
  SetMeterFromFraction(numerator, denominator);
  return MeterOf(gConductorState);
}

}  // namespace

// Out-of-range input is clamped, not refused. With 480 clocks a quarter, 6/8 gives k = 3, 1920 / 8
// = 240 clocks a beat and 1440 a bar.
void SetMeterFromFraction(int32_t numerator, int32_t denominator) {
  const int32_t k = std::clamp(PowerOfTwoBelow(std::max(denominator, 1)), 0, kMaxDenominatorPower);
  gConductorState.beatsPerBar = std::clamp(numerator, 1, kMaxBeatsPerBar);
  gConductorState.clocksPerBeat = kQuartersPerWhole * gDocClocksPerQuarter / (1 << k);
  gConductorState.clocksPerBar = gConductorState.clocksPerBeat * gConductorState.beatsPerBar;
}

// Steps by powers of two and stops at 1 and 64: 8 with step 1 gives 16, 64 with step 1 stays 64.
int32_t StepDenominator(int32_t value, int32_t step) {
  return 1 << std::clamp(PowerOfTwoBelow(std::max(value, 1)) + step, 0, kMaxDenominatorPower);
}

bool ApplySignatureChange(const SignatureChange& c) {
  if (gCurrentSection == nullptr) return false;
  // Bars count from 1 in the change. The range stops where toBar starts, so toBar itself lies
  // outside it.
  const int32_t start = BarToTicks(std::max(c.fromBar - 1, 0));
  int32_t end = BarToTicks(std::max(c.toBar - 1, 0));
  if (start < 1 || end < start) return false;
  const bool endInside = end < gCurrentSection->sectionLength;
  if (!endInside) end = kOpenRangeEnd;
  // Taken before any deletion, since the meter and key in force at the end may come from events
  // inside the range.
  ConductorState after = StateAt(end);
  bool changed = false;
  if (c.setMeter) {
    const Meter meter = FractionMeter(c.numerator, c.denominator);
    if (endInside && meter.clocksPerBar > 0) {
      // Rounded up to whole bars of the new meter: 3840 clocks at 1440 a bar become 3 bars, 4320
      // clocks.
      const int64_t bars = (int64_t(end) - start + meter.clocksPerBar - 1) / meter.clocksPerBar;
      end = int32_t(std::min<int64_t>(start + bars * meter.clocksPerBar, kOpenRangeEnd));
      // Read again because the longer range may now swallow changes that lay after the old end.
      after = StateAt(end);
    }
    gConductorEditStart = start;
    gConductorEditEnd = end - 1;
    DeleteConductorEventsInRange(kConductorTimeSignature);
    std::vector<int32_t> pattern;
    for (int32_t n : c.pattern) {
      if (n <= 0) break;
      pattern.push_back(n);
    }
    // Compared with what is in force once the range's own meters are gone.
    Meter last = MeterOf(StateAt(start));
    if (!pattern.empty()) {
      size_t step = 0;
      for (int64_t tick = start; tick < end; ++step) {
        // The pattern repeats bar by bar, 3, 2, 3, 2 and so on, and last keeps the final bar's
        // meter for the comparison at the end.
        last = FractionMeter(pattern[step % pattern.size()], c.denominator);
        PutMeter(last, int32_t(tick));
        tick += last.clocksPerBar;
      }
    } else if (!(meter == last)) {
      last = meter;
      PutMeter(meter, start);
    }
    if (endInside && !(MeterOf(after) == last)) PutMeter(MeterOf(after), end);
    SnapTimeSignaturesToBars();
    changed = true;
  }
  if (c.setKey) {
    gConductorEditStart = start;
    gConductorEditEnd = end - 1;
    DeleteConductorEventsInRange(kConductorKeySignature);
    // The minor setting reaches the key lookup through gEditingOptions, so it is changed for that
    // one call and put back.
    const uint16_t savedOptions = gEditingOptions;
    gEditingOptions = c.minor ? uint16_t(gEditingOptions | kEditingMinorKey) : uint16_t(gEditingOptions & ~kEditingMinorKey);
    const uint8_t key = KeySignatureFromPitchClass(c.keyNote);
    gEditingOptions = savedOptions;
    if (key != StateAt(start).key) {
      gConductorState.key = key;
      SetKeySignatureAt(start);
    }
    // Compared after the new key is in, so a key event already standing at the end is not doubled.
    if (endInside && after.key != StateAt(end).key) {
      gConductorState.key = after.key;
      SetKeySignatureAt(end);
    }
    changed = true;
  }
  // An open range ends at the section's end, not past it.
  if (changed) RefreshAfterConductorChange(std::min(end, gCurrentSection->sectionLength));
  return true;
}

void RunSignatureChange(const SignatureChange& change) {
  // The undo step must precede the first edit; when it returns 0, nothing is changed.
  if (RunUndoable(SetUndoKindSignatures) == 0) return;
  ApplySignatureChange(change);
}
