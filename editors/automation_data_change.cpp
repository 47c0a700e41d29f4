// The change builds a new list from a copy of the lane's and hands it over
// whole (ReplaceChannelAutomation), so a failure leaves the playing list as it
// was and the engine never walks a half-written one.
#include "editors/automation_data_change.h"

#include <algorithm>
#include <cmath>

#include "commands/continuous_data.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "midi/playback/edit_while_playing.h"
#include "platform/memory.h"
#include "ui/editor_slot_state.h"

namespace {

// Turns a percentage into a factor: a volume of 80 scaled by 50 becomes 80 * 50 * 0.01 = 40.
constexpr double kAutomationPercent = 0.01;

// The functions handed to the undo wrappers take no arguments, so the request travels to them in
// this record and their outcome comes back in status. ChangeAutomationData fills it whole before
// each run, so nothing is left over from the previous change.
struct PendingAutomationChange {
  int16_t slot;
  uint8_t laneKind;
  int16_t mode;
  double from, to;
  OSErr status;
};
PendingAutomationChange gAutomationChange{};

bool IsEffectAutomationLane(uint8_t laneKind) { return laneKind == kLaneEffect; }

// Effect events store a real number from 0 to 1, whatever resolution the lane is drawn at, so
// LaneMaximum does not apply to them.
double AutomationLaneTop(uint8_t laneKind) {
  if (IsEffectAutomationLane(laneKind)) return 1.0;
  if (IsPanLaneKind(laneKind) || laneKind == kLaneMasterVolume) return kMidiDataMask;
  return LaneMaximum(laneKind);
}

// Reads the same field that SetAutomationValue writes for a lane kind; the two must keep choosing
// alike, or an edit would read one field and change another.
double AutomationValueOf(const AutomationEvent& e, uint8_t laneKind) {
  if (IsEffectAutomationLane(laneKind)) return e.value;
  return IsPanLaneKind(laneKind) ? e.pan : e.volume;
}

// The value kept within the lane; volume and pan are whole positions,
// rounded half away from zero.
double BoundedAutomationValue(double value, uint8_t laneKind) {
  // std::clamp lets a NaN through, and rounding one gives no defined integer. Infinities are
  // caught here too and become 0, not the lane's top.
  if (!std::isfinite(value)) value = 0.0;
  value = std::clamp(value, 0.0, AutomationLaneTop(laneKind));
  return IsEffectAutomationLane(laneKind) ? value : double(std::lround(value));
}

// Bounding comes before the casts to uint16_t, where a negative number would wrap to a large one:
// -30 added to a volume of 20 gives -10, stored as 0.
void SetAutomationValue(AutomationEvent* e, double value, uint8_t laneKind) {
  value = BoundedAutomationValue(value, laneKind);
  if (IsEffectAutomationLane(laneKind)) {
    e->value = float(value);
  } else if (IsPanLaneKind(laneKind)) {
    e->pan = uint16_t(value);
  } else {
    e->volume = uint16_t(value);
  }
}

// The list's events as an array (its terminator left out).
AutomationEvent* AutomationEventsOf(Handle list, int32_t* count) {
  // The returned pointer leads into the handle's block, so it must not be kept across an
  // insertion, which may move memory. A list of 0 gives null and a count of 0.
  int32_t size = 0;
  auto* events = list != 0 ? static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size)) : nullptr;
  *count = 0;
  // The block's size bounds the walk as well as the terminator, so a list without a terminator is
  // not read past its end.
  while (events != nullptr && *count < size / kAutomationEventSize && events[*count].time < kAutomationScanLimit)
    ++*count;
  return events;
}

// The value of the last matching event before the time; false when none.
bool AutomationValueBefore(Handle list, const AutomationEvent& key, int64_t time, uint8_t laneKind, double* value) {
  int32_t count = 0;
  const AutomationEvent* events = AutomationEventsOf(list, &count);
  bool found = false;
  // Stops at the first event at or after the time, which relies on the list being in time order.
  // Later matches replace earlier ones, and *value keeps the caller's number when nothing matches.
  for (int32_t i = 0; i < count && int64_t(events[i].time) < time; ++i) {
    if (!AutomationEventsMatch(events[i], key)) continue;
    *value = AutomationValueOf(events[i], laneKind);
    found = true;
  }
  return found;
}

// The key supplies everything but time and value, so the new event matches the lane it was made
// for. The handle goes by address because a lane without automation starts from a list of 0.
OSErr InsertAutomationValue(Handle* list, const AutomationEvent& key, int64_t time, double value, uint8_t laneKind) {
  AutomationEvent event = key;
  event.time = uint32_t(time);
  SetAutomationValue(&event, value, laneKind);
  return InsertAutomationEvent(list, event, kAutomationOverwrite);
}

// Set and ramp: the selection's events give way to the new ones.
OSErr ReplaceAutomationRange(Handle* list, const AutomationEvent& key, int64_t start, int64_t end, double rate) {
  const PendingAutomationChange& c = gAutomationChange;
  double atEnd = 0.0, from = c.from;
  // Both lookups must come before the cut, which removes the very events they may find.
  const bool endKnown = AutomationValueBefore(*list, key, end, c.laneKind, &atEnd);
  // Searching before start + 1 lets an event exactly at the start count: with start 1000, one at
  // frame 1000 is found. With no earlier event the lane's top stands in.
  if (from < 0.0 && !AutomationValueBefore(*list, key, start + 1, c.laneKind, &from))
    from = AutomationLaneTop(c.laneKind);
  CutAutomationRange(*list, start, end, key);
  if (c.mode == kContinuousSet) {
    if (const OSErr status = InsertAutomationValue(list, key, start, from, c.laneKind); status != noErr) return status;
    // Without this event the set value would stay in effect after the selection. When no event
    // came before the end, there is no value to bring back.
    return endKnown ? InsertAutomationValue(list, key, end, atEnd, c.laneKind) : noErr;
  }
  // At 44100 frames a second the step is 220.5, cut to 220 frames. The minimum of 1 keeps the loop
  // advancing at very low rates.
  const int64_t step = std::max<int64_t>(int64_t(rate * kAutomationRampStepSeconds), 1);
  // Below every lane value, so the first pass is sure to write an event.
  double previous = -1.0;
  for (int64_t p = start;; p += step) {
    // With start 0, end 1000 and a step of 220, the passes fall on 0, 220, 440, 660, 880 and 999.
    const int64_t at = std::min(p, end - 1);
    // The last event, at the range's last frame, is the ramp's end value.
    const double part = double(at - start) / double(std::max<int64_t>(end - 1 - start, 1));
    const double value = BoundedAutomationValue(from + (c.to - from) * part, c.laneKind);
    // Rounding makes neighbouring steps equal on volume and pan lanes: a ramp from 0 to 2 writes
    // three events at most, however long it is.
    if (value != previous) {
      if (const OSErr status = InsertAutomationValue(list, key, at, value, c.laneKind); status != noErr) return status;
      previous = value;
    }
    if (p >= end - 1) return noErr;
  }
}

// Add and scale: the selection's events change in place.
void RewriteAutomationRange(Handle list, const AutomationEvent& key, int64_t start, int64_t end) {
  const PendingAutomationChange& c = gAutomationChange;
  int32_t count = 0;
  AutomationEvent* events = AutomationEventsOf(list, &count);
  for (int32_t i = 0; i < count; ++i) {
    AutomationEvent& e = events[i];
    // The range is half open, so an event at the end frame keeps its value. Times are not changed,
    // so the list stays in order.
    if (int64_t(e.time) < start || int64_t(e.time) >= end || !AutomationEventsMatch(e, key)) continue;
    const double value = AutomationValueOf(e, c.laneKind);
    // Here a negative amount is a plain number, not a request for the value at the start: -10
    // lowers each event by ten. An effect value of 0.5 scaled by 150 becomes 0.75.
    SetAutomationValue(&e, c.mode == kContinuousAdd ? value + c.from : value * c.from * kAutomationPercent, c.laneKind);
  }
}

void ApplyAutomationChange() {
  PendingAutomationChange& c = gAutomationChange;
  AutomationEvent key{};
  const Handle owner = GetOrCreateAutomationTarget(c.slot);
  const AudioChannelData* record = AudioChannelDataOf(owner);
  if (record == nullptr || MakeLaneAutomationKey(c.slot, &key) != noErr) {
    c.status = owner == 0 ? kErrMemFull : kErrParam;
    return;
  }
  // Event times are frames at the record's own rate, so the selection must be converted at that
  // rate; the device's rate serves when the record names none.
  const double rate = record->sampleRate > 0.0f ? record->sampleRate : gAudioEngine.AudioDeviceSampleRate();
  const int64_t start = ClocksToMs(gSelectionStartTick, gCurrentSection, rate);
  const int64_t end = ClocksToMs(gSelectionEndTick, gCurrentSection, rate);
  // Stays 0 when the lane had no list: adding and scaling then find no events, while set and ramp
  // build the list by inserting.
  Handle list = 0;
  const Handle current = GetAutomationList(c.slot);
  if (current != 0 && TbHandleDuplicate(current, &list) != noErr) {
    c.status = kErrMemFull;
    return;
  }
  OSErr status = noErr;
  if (c.mode == kContinuousAdd || c.mode == kContinuousPercent) {
    RewriteAutomationRange(list, key, start, end);
  } else {
    status = ReplaceAutomationRange(&list, key, start, end, rate);
  }
  // The half-edited copy is still owned here and is disposed of; returning before the hand-over
  // keeps the channel's own list in place.
  if (status != noErr) {
    if (list != 0) TbHandleDispose(list);
    c.status = status;
    return;
  }
  c.status = ReplaceChannelAutomation(owner, list);
  SetUndoKindContinuous();
  gDocumentDirty = 1;
}

// The master-volume lane's values are the conductor list's master-volume
// events, changed by the conductor's own rules over the range's ticks.
void ApplyMasterVolumeChange() {
  PendingAutomationChange& c = gAutomationChange;
  SetUndoKindContinuous();
  // The selection's end is exclusive, so the last tick to change is one less: a selection from 0
  // to 1920 gives 1919.
  const int32_t start = gSelectionStartTick, last = gSelectionEndTick - 1;
  double from = c.from;
  if (from < 0.0) {
    // The lookup leaves its answer in gConductorState, so the volume is read straight after it.
    GetCurrentConductorStateAt(start);
    from = gConductorState.masterVolume;
  }
  // Every amount is filled in whatever the mode. Offset and percentage stay unbounded because they
  // are amounts to apply, not positions in the lane.
  MasterVolumeEdit edit{};
  edit.offset = from;
  edit.percentage = from;
  edit.value = int32_t(BoundedAutomationValue(from, c.laneKind));
  edit.startValue = edit.value;
  edit.endValue = int32_t(BoundedAutomationValue(c.to, c.laneKind));
  gConductorEditStart = start;
  gConductorEditEnd = last;
  BeginConductorEdit();
  c.status = EditMasterVolumeInRange(&edit, c.mode);
  EndConductorEdit(start);
  gDocumentDirty = 1;
}

}  // namespace

bool IsCurrentLaneAutomated() {
  const int16_t slot = gCurrentEditorTrackSlot;
  // The slot is checked before its entry is read, as there may be no current pane.
  if (slot < 0 || slot >= gEditorTrackSlotCount) return false;
  const uint8_t laneKind = EditorSlotEntry(slot).laneKind;
  return IsAutomationLaneKind(laneKind) || laneKind == kLaneMasterVolume;
}

double CurrentLaneAutomationMaximum() {
  return IsCurrentLaneAutomated() ? AutomationLaneTop(EditorSlotEntry(gCurrentEditorTrackSlot).laneKind) : 0.0;
}

OSErr ChangeAutomationData(int16_t mode, double from, double to) {
  if (!IsCurrentLaneAutomated() || gCurrentSection == nullptr || mode < kContinuousSet || mode > kContinuousRamp)
    return kErrParam;
  // An empty selection has no events to change.
  if (gSelectionEndTick <= gSelectionStartTick) return noErr;
  const int16_t slot = gCurrentEditorTrackSlot;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  // Must be stored before a wrapper runs, since the apply functions read their whole request from
  // it.
  gAutomationChange = {slot, entry.laneKind, mode, from, to, noErr};
  uint8_t taken = 0;
  if (entry.laneKind == kLaneMasterVolume) {
    // The section holds the conductor's events.
    taken = RunUndoable(ApplyMasterVolumeChange);
  } else if (entry.slotKind == kSlotTrack) {
    // The current-track wrapper works on the selected track, so the pane's track has to be
    // selected first.
    SelectTrackNumber(entry.trackNumber);
    taken = RunUndoableCurrentTrack(ApplyAutomationChange);
  } else {
    taken = RunUndoableKeepLocators(ApplyAutomationChange);
  }
  gEditors.MarkEditorSlotsDirty();
  // A wrapper that returns 0 is reported as a memory failure ahead of the stored status, which may
  // still be the noErr set above.
  return taken == 0 ? kErrMemFull : gAutomationChange.status;
}
