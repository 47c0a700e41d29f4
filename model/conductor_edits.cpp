// Range edits of the conductor list. Events are addressed by index while the
// list changes under a walk: a put may grow (and move) the block, so no
// address is kept across one.
#include "model/conductor_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/user_feedback.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/selection_range.h"

namespace {

// Deletes, shifts, scales and rewrites conductor events of the current section over a range of
// ticks. Deletions and volume edits read the gConductorEditStart and gConductorEditEnd globals,
// while shifts and scaling read the selection globals. New events go through the put calls of the
// list module, which find their place by time; edits that change times in place may need a sort
// afterwards. Time signatures that may have left a bar start are then handled by
// SnapTimeSignaturesToBars, which uses gConductorState to carry each meter to the put and gives
// the caller's meter back at the end.
constexpr int32_t kMasterVolumeLane = 15;

int32_t RangeStart() { return gConductorEditStart; }
// An open end is pulled back one tick, so a set or ramp does not put an event at the time of the
// end record.
int32_t RangeEnd() { return gConductorEditEnd == kConductorEndTime ? kLastTick : gConductorEditEnd; }

// The event at index i, or null past the first type-0 record.
ConductorEvent* EventAt(int32_t i) {
  // Each call walks from the current list address, so a caller's index stays usable after a put
  // has moved the block.
  ConductorEvent* e = GetConductorList(gCurrentSection);
  for (int32_t k = 0; k < i; ++k, ++e) {
    if (e->type == kConductorEnd) return nullptr;
  }
  return e->type == kConductorEnd ? nullptr : e;
}

int32_t IndexOf(const ConductorEvent* e) { return int32_t(e - GetConductorList(gCurrentSection)); }

int32_t ClampVolume(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 127)); }

void DeleteRangeOfType(uint8_t type, int32_t start, int32_t end) {
  ConductorEvent* e = GetConductorList(gCurrentSection);
  while (e->type != kConductorEnd) {
    if (e->type == type && e->time >= start && e->time <= end) {
      DeleteConductorEvent(e);  // the next event moves into its place
    } else {
      ++e;
    }
  }
}

// The first bar start at or after the tick by the meters before it; -1 when
// a meter has no length or the bar lies beyond the tick range.
int32_t BarStartAtOrAfter(int32_t tick) {
  // The walk works on copies, here and in scratch below, so gConductorState keeps its meter.
  ConductorState state = gConductorState;
  ConductorEvent* e = FirstTimeSignatureEvent(gCurrentSection, &state);
  int64_t from = 1;
  int64_t bars = 0;
  // A time signature at the tick itself is left out: its place is judged by the meter before it,
  // not by its own.
  for (; e->type != kConductorEnd && e->time < tick; e = NextTimeSignatureEvent(e)) {
    if (state.clocksPerBar <= 0) return -1;
    bars += (e->time - from) / state.clocksPerBar;
    ApplyConductorEvent(e, &state);
    from = e->time;
  }
  if (state.clocksPerBar <= 0) return -1;
  int64_t span = tick - from;
  // Rounds up to a bar start. With 96 clocks per bar from tick 1, tick 150 has a span of 149, so 1
  // + 1 = 2 bars and tick 193; tick 193 has a span of 192, exactly 2 bars, and stays.
  bars += span / state.clocksPerBar + (span % state.clocksPerBar != 0 ? 1 : 0);
  if (bars > INT32_MAX) return -1;
  ConductorState scratch = gConductorState;
  return BarToTicksInSection(&scratch, gCurrentSection, int32_t(bars));
}

}  // namespace

void DeleteConductorEventsInRange(uint8_t type) { DeleteRangeOfType(type, RangeStart(), RangeEnd()); }

void DeleteTempoEventsInRange() {
  gAudioFilesHooks.RelocateAudioAfterTempoChange();
  DeleteConductorEventsInRange(kConductorTempo);
}

void DeleteConductorTypeInSpan(uint8_t type, int32_t start, int32_t end) {
  const int32_t savedStart = gConductorEditStart, savedEnd = gConductorEditEnd;
  gConductorEditStart = start;
  // The span leaves out its end but the edit range includes it: 1 to 97 becomes 1 to 96.
  gConductorEditEnd = end - 1;
  if (type == kConductorTempo) {
    DeleteTempoEventsInRange();
  } else {
    DeleteConductorEventsInRange(type);
  }
  gConductorEditStart = savedStart;
  gConductorEditEnd = savedEnd;
}

OSErr EditMasterVolumeInRange(const MasterVolumeEdit* edit, int32_t mode) {
  int32_t start = RangeStart();
  int32_t end = RangeEnd();
  switch (mode) {
    case kMasterVolumeSet:
      DeleteRangeOfType(kConductorMasterVolume, start, end);
      // The shared edit range shrinks to its start, where the one event goes; callers find it
      // changed.
      gConductorEditEnd = gConductorEditStart;
      return SetMasterVolumeAt(edit->value, start);
    case kMasterVolumeOffset:
    case kMasterVolumePercent: {
      for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
        if (e->type != kConductorMasterVolume || e->time < start || e->time > end) continue;
        int64_t v = e->value;
        if (mode == kMasterVolumeOffset) {
          v = int64_t(double(v) + edit->offset);
        } else {
          int64_t product = int64_t(double(v) * edit->percentage);
          // Rounds halves away from zero, hence the sign test: 101 at 50 percent gives 5050, then
          // 5100 / 100 = 51. A negative result is clamped to 0 below.
          v = (product + (product < 0 ? -50 : 50)) / 100;
        }
        e->value = uint16_t(ClampVolume(v));
      }
      // Values change in place and times do not, so no sort is needed, but the cached tempo maps
      // must still learn of it.
      NoteConductorListChanged();
      return noErr;
    }
    case kMasterVolumeRamp: {
      DeleteRangeOfType(kConductorMasterVolume, start, end);
      int32_t steps = std::abs(edit->endValue - edit->startValue);
      int32_t direction = edit->endValue >= edit->startValue ? 1 : -1;
      int64_t previous = -1;
      for (int32_t k = 0; k < steps; ++k) {
        // One event per volume step, spread evenly: 0 to 4 over ticks 1 to 9 puts 0, 1, 2, 3 at 1,
        // 3, 5, 7 and the end value at 9. The product needs 64 bits. Equal values give 0 steps,
        // and the loop with its division is not entered.
        int64_t tick = start + int64_t(k) * (int64_t(end) - start) / steps;
        // With more steps than ticks several steps share a tick; the first one keeps it.
        if (tick == previous) continue;
        OSErr status = SetMasterVolumeAt(edit->startValue + k * direction, int32_t(tick));
        if (status != noErr) return status;
        previous = tick;
      }
      UpdateSectionEndFromConductor(end);
      if (previous != end) return SetMasterVolumeAt(edit->endValue, end);
      return noErr;
    }
    default:
      return kErrParam;
  }
}

void ShiftConductorEvents(int32_t delta) {
  int32_t start = gSelectionStartTick;
  int32_t end = gSelectionEndTick;
  bool keepMeter = false;
  bool keepTempo = false;
  bool keepKey = false;
  ConductorState kept{};
  if (delta <= 0) {
    // Read before the deletion below, which may remove the very events that set these values.
    GetConductorStateAt(start + 1, gCurrentSection, &kept);
    keepMeter = keepTempo = keepKey = true;
  }
  ConductorEvent* e = GetConductorList(gCurrentSection);
  while (e->type != kConductorEnd) {
    if (delta <= 0 && e->time >= start && e->time < end) {
      // Deletion slides the next event into this place without moving the block, so e must not
      // advance.
      DeleteConductorEvent(e);
      continue;
    }
    if (e->time >= start) {
      int64_t moved = std::clamp<int64_t>(int64_t(e->time) + delta, 1, kLastTick);
      e->time = int32_t(moved);
      // An event that lands on the start sets its own value there, so the kept one must not
      // replace it. With start 97 and delta -96, an event at 193 does this.
      if (moved == start) {
        if (e->type == kConductorTimeSignature) keepMeter = false;
        if (e->type == kConductorTempo) keepTempo = false;
        if (e->type == kConductorKeySignature) keepKey = false;
      }
    }
    ++e;
  }
  NoteConductorListChanged();
  if (delta <= 0) {
    ConductorState& now = gConductorState;
    if (keepMeter && (kept.beatsPerBar != now.beatsPerBar || kept.clocksPerBeat != now.clocksPerBeat ||
                      kept.clocksPerBar != now.clocksPerBar)) {
      // SetTimeSignatureAt writes from gConductorState, so the kept meter is loaded there first.
      now.beatsPerBar = kept.beatsPerBar;
      now.clocksPerBeat = kept.clocksPerBeat;
      now.clocksPerBar = kept.clocksPerBar;
      SetTimeSignatureAt(start);
    }
    if (keepTempo && kept.tempo != now.tempo) {
      // SetTempoAt puts an event even at tick 1, unlike the meter and key calls, so the header
      // default is written here.
      if (start == 1) {
        gCurrentSection->defaultTempo = uint16_t(kept.tempo);
        NoteConductorListChanged();
      } else {
        SetTempoAt(start, kept.tempo);
      }
    }
    if (keepKey && kept.key != now.key) {
      now.key = kept.key;
      SetKeySignatureAt(start);
    }
  }
  SnapTimeSignaturesToBars();
}

void ShiftConductorTypeInRange(int32_t delta, int32_t lane) {
  uint8_t type = lane == kMasterVolumeLane ? kConductorMasterVolume : kConductorTempo;
  int32_t start = gSelectionStartTick;
  int32_t end = gSelectionEndTick;
  bool moved = false;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    if (e->type != type || e->time < start || e->time >= end) continue;
    e->time = int32_t(std::clamp<int64_t>(int64_t(e->time) + delta, 1, kLastTick));
    moved = true;
  }
  // Sorting waits until the walk is over; during it, a moved record could be met twice or missed.
  if (moved) SortConductorList();
}

void ScaleConductorTimes(uint32_t typeMask, double factor) {
  int32_t start = gSelectionStartTick;
  int32_t end = gSelectionEndTick;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    // The test against 32 comes first because a shift by 32 or more is undefined for a 32-bit
    // mask.
    if (e->type >= 32 || (typeMask & (1u << e->type)) == 0 || e->time < start || e->time >= end) continue;
    double scaled = std::trunc(double(e->time - start) * factor + start);
    // Bounded before the cast, since converting a double outside the int32_t range is undefined.
    // The isfinite test also catches NaN, for which the comparison with 1.0 is false.
    e->time = scaled < 1.0 || !std::isfinite(scaled) ? kLastTick : int32_t(std::min(scaled, double(kLastTick)));
  }
  SortConductorList();
  if (typeMask & (1u << kConductorTimeSignature)) SnapTimeSignaturesToBars();
}

void SnapTimeSignaturesToBars() {
  if (gCurrentSection == nullptr) return;
  ConductorState saved = gConductorState;
  int32_t index = 0;
  for (;;) {
    ConductorEvent* e = EventAt(index);
    while (e != nullptr && e->type != kConductorTimeSignature) e = EventAt(++index);
    if (e == nullptr) break;
    gUserFeedback.AnimateBusyCursor();
    // A copy, because the put below may move the block that e points into.
    ConductorEvent event = *e;
    // A time signature at tick 1 is taken although it begins a bar: it moves into the section
    // header and leaves the list.
    int32_t barStart = event.time == 1 ? 1 : BarStartAtOrAfter(event.time);
    if (barStart < 1 || (barStart == event.time && event.time != 1)) {
      ++index;
      continue;
    }
    ApplyConductorEvent(&event, &gConductorState);
    // Written at its bar start first (never before it), then the old one goes,
    // so a failed put loses nothing.
    if (SetTimeSignatureAt(barStart) != noErr) {
      ++index;
      continue;
    }
    // The new event lies later in the list than the old one, or in the header, so index still
    // names the old one.
    DeleteConductorEvent(EventAt(index));
    // The next event has slid into this index, so it is looked at without a step.
    if (barStart == 1) continue;  // it became the header default
    ConductorEvent* placed = GetConductorList(gCurrentSection);
    while (placed->type != kConductorEnd &&
           !(placed->time == barStart && placed->type == kConductorTimeSignature)) {
      ++placed;
    }
    // Goes on behind the placed event, whose index is looked up again after the put and the
    // deletion.
    index = IndexOf(placed) + 1;
  }
  gConductorState.beatsPerBar = saved.beatsPerBar;
  gConductorState.clocksPerBeat = saved.clocksPerBeat;
  gConductorState.clocksPerBar = saved.clocksPerBar;
}

int32_t GetConductorEndTick() {
  if (gCurrentSection == nullptr) return 0;
  int32_t last = 0;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    // Takes the largest time instead of the last record's, so the result does not depend on the
    // order.
    if (e->time > last) last = e->time;
  }
  return last < INT32_MAX ? last + 1 : last;
}

void UpdateSectionEndFromConductor(int32_t tick) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  int32_t end = GetConductorEndTick();
  if (tick > end && gSelectionStartTick < gSelectionEndTick) end = tick;
  // This can lower the highest tick as well as raise it.
  section->highestTick = end;
}
