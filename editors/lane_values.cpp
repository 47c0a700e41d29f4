// The data lanes' values: collected from the track or the automation list,
// drawn as a step line, drawn over with the mouse and written back.
#include "editors/lane_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/user_feedback.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "editors/conductor_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_window_hooks.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/lane_value_mapping.h"
#include "editors/lane_value_scale.h"
#include "editors/note_lanes.h"
#include "editors/scheme_drawing.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/midi_bytes.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

LaneValuePixelBuffer gLaneValues;
int16_t gDataLaneTool = kDataToolPencil;

namespace {

// The maxima by value index; index 13 and above use the last.
constexpr uint16_t kLaneMaxima[] = {16384, 128, 128, 128, 128, 128, 2400, 1, 32769, 128, 16384, 32769, 128, 128};
constexpr int16_t kValueIndexOffset = 2;
constexpr int16_t kValuePen = 2;

// The MIDI status kind a lane shows (0: none), and whether it also names a
// controller or key by its first data byte.
uint8_t LaneEventKind(uint8_t laneKind) {
  switch (laneKind) {
    case kLanePitchBend: return kEventKindPitchBend;
    case kLaneController: return kEventKindController;
    case kLaneAfterTouch: return kEventKindChannelPressure;
    case kLaneProgramChange: return kEventKindProgram;
    case kLanePolyAfterTouch: return kEventKindPolyPressure;
    default: return 0;
  }
}
bool NamesByFirstByte(uint8_t eventKind) {
  return eventKind == kEventKindController || eventKind == kEventKindPolyPressure;
}
bool IsConductorLaneKind(uint8_t laneKind) { return laneKind == kLaneTempo || laneKind == kLaneMasterVolume; }

// What a lane's events are: their kind and the controller or key.
struct LaneEventMatch {
  uint8_t kind;
  int16_t parameter;
};
bool IsLaneEvent(const TrackEvent* event, const void* context) {
  const auto* match = static_cast<const LaneEventMatch*>(context);
  if ((event->status & 0xF0) != match->kind) return false;
  return !NamesByFirstByte(match->kind) || reinterpret_cast<const ShortEvent*>(event)->data1 == match->parameter;
}
uint16_t LaneEventValue(const ShortEvent* event, uint8_t kind) {
  switch (kind) {
    case kEventKindPitchBend: return uint16_t(event->data2 * kMidiDataRange + event->data1);
    case kEventKindController:
    case kEventKindPolyPressure: return event->data2;
    default: return event->data1;
  }
}

Track* SlotTrackOf(const EditorTrackSlot& entry) {
  return entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
}

void CollectTrackValues(const Track* track, uint8_t laneKind, int16_t parameter) {
  if (track == nullptr || track->eventList == 0) return;
  const LaneEventMatch match{LaneEventKind(laneKind), parameter};
  const EventBlock block = EventBlockOf(track->eventList);
  uint16_t held = kLaneNoValue;
  uint8_t heldChannel = 0;
  int32_t from = 0;
  for (uint8_t* at = block.start; TrackEvent* event = StepBlockEvent(block, &at);) {
    if (IsLaneEvent(event, &match)) {
      const int32_t column = ClocksToEditorX(event->time, gViewStartTick) - gLaneValues.left;
      HoldLaneValue(&from, column, held, heldChannel);
      held = LaneEventValue(reinterpret_cast<const ShortEvent*>(event), match.kind);
      heldChannel = uint8_t(event->status & 0x0F);
    }
  }
  HoldLaneValue(&from, int32_t(gLaneValues.values.size()), held, heldChannel);
}

// Each note's velocity in its first column; notes that start in one column
// show their average there.
void CollectVelocityValues(const Track* track) {
  if (track == nullptr || track->eventList == 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  const size_t width = gLaneValues.values.size();
  std::vector<int32_t> sums(width, 0), counts(width, 0);
  for (uint8_t* at = block.start; TrackEvent* event = StepBlockEvent(block, &at);) {
    if ((event->status & 0xF0) == kEventKindNote) {
      const int32_t column = ClocksToEditorX(event->time, gViewStartTick) - gLaneValues.left;
      if (column >= 0 && size_t(column) < width) {
        sums[size_t(column)] += reinterpret_cast<const NoteEvent*>(event)->velocity;
        ++counts[size_t(column)];
        gLaneValues.channels[size_t(column)] = uint8_t(event->status & 0x0F);
      }
    }
  }
  for (size_t c = 0; c < width; ++c) {
    if (counts[c] > 0) gLaneValues.values[c] = uint16_t(sums[c] / counts[c]);
  }
}

// An automation time (frames at the owner's rate) as a lane x.
int32_t FramesToLaneX(uint32_t frames, float rate) {
  if (EditorAxisCountsSamples()) return MsToEditorX(frames);
  ConductorState state{};
  return ClocksToEditorX(SamplesToClocks(&state, gCurrentSection, frames, rate), gViewStartTick);
}
// A lane x as an automation time at the owner's rate.
int64_t LaneXToFrames(int32_t x, float rate) {
  if (EditorAxisCountsSamples()) return EditorXToMs(x);
  return ClocksToMs(EditorXToClocks(x, true), gCurrentSection, rate);
}

// The rate the owner's automation times count at; a record that never
// took one counts at the device's.
float OwnerRate(const AudioChannelData* owner) {
  return owner->sampleRate > 0.0f ? owner->sampleRate : gAudioEngine.AudioDeviceSampleRate();
}

void CollectAutomationValues(int16_t slot, uint8_t laneKind) {
  AutomationEvent key{};
  const AudioChannelData* owner = AudioChannelDataOf(GetAutomationListSlot(slot));
  const Handle list = GetAutomationList(slot);
  if (owner == nullptr || list == 0 || MakeLaneAutomationKey(slot, &key) != noErr) return;
  int32_t size = 0;
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
  const double maximum = LaneMaximum(laneKind);
  uint16_t held = kLaneNoValue;
  int32_t from = 0;
  for (int32_t i = 0; i < size / kAutomationEventSize && events[i].time < kAutomationScanLimit; ++i) {
    if (!AutomationEventsMatch(events[i], key)) continue;
    HoldLaneValue(&from, FramesToLaneX(events[i].time, OwnerRate(owner)) - gLaneValues.left, held, 0);
    if (laneKind == kLaneEffect) {
      held = uint16_t(std::lround(std::clamp(double(events[i].value), 0.0, 1.0) * maximum));
    } else {
      held = IsPanLaneKind(laneKind) ? events[i].pan : events[i].volume;
    }
  }
  HoldLaneValue(&from, int32_t(gLaneValues.values.size()), held, 0);
}

// A sorted event list (with its end record) of one event per column of
// left..right whose value differs from the column's before it.
Handle BuildLaneEvents(int32_t left, int32_t right, uint8_t kind, int16_t parameter, uint8_t trackChannel) {
  std::vector<uint8_t> bytes;
  for (int32_t c = left; c <= right; ++c) {
    const uint16_t value = gLaneValues.values[size_t(c)];
    if (value == kLaneNoValue || value == LaneValueBefore(c)) continue;
    ShortEvent event{LaneColumnTick(c), 0, uint8_t(kind | (trackChannel & 0x0F)), 0, 0};
    switch (kind) {
      case kEventKindPitchBend:
        event.data1 = uint8_t(value & kMidiDataMask);
        event.data2 = uint8_t(value >> kMidiDataBits);
        break;
      case kEventKindController:
      case kEventKindPolyPressure:
        event.data1 = uint8_t(parameter);
        event.data2 = uint8_t(value);
        break;
      default:
        event.data1 = uint8_t(value);
        event.data2 = kMidiDataRange;
        break;
    }
    const auto* raw = reinterpret_cast<const uint8_t*>(&event);
    bytes.insert(bytes.end(), raw, raw + kShortEventSize);
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle list = 0;
  return TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())) == noErr ? list : 0;
}

// The drawing to write, for the undoable operation.
struct PendingLaneEdit {
  int16_t slot;
  int32_t left, right;  // columns
  OSErr status;
};
PendingLaneEdit gPendingLaneEdit{};

void WriteLaneEventsFromBuffer() {
  PendingLaneEdit& edit = gPendingLaneEdit;
  const EditorTrackSlot entry = EditorSlotEntry(edit.slot);
  const uint8_t kind = LaneEventKind(entry.laneKind);
  const Handle events = BuildLaneEvents(edit.left, edit.right, kind, entry.parameter, gCurrentTrack->channel);
  if (events == 0) {
    edit.status = kErrMemFull;
    return;
  }
  const LaneEventMatch match{kind, entry.parameter};
  BeginTrackEdit();
  const int32_t end = LaneColumnTick(edit.right + 1);
  edit.status = MergeEventsReplacing(LaneColumnTick(edit.left), end, events, IsLaneEvent, &match);
  // A drawing past the track's end takes the end along.
  if (edit.status == noErr) ExtendTrackEnd(end);
  EndTrackEdit();
  TbHandleDispose(events);
}

// The lane's automation list rewritten over the drawn columns: their
// range cut, then write(list, key, frame, value) for each column whose
// value differs from the one before; the first failure stops, and the
// owner keeps its list unless every point went in.
template <typename Write>
void RewriteLaneAutomation(Write write) {
  PendingLaneEdit& edit = gPendingLaneEdit;
  AutomationEvent key{};
  const Handle owner = GetOrCreateAutomationTarget(edit.slot);
  if (owner == 0 || MakeLaneAutomationKey(edit.slot, &key) != noErr) {
    edit.status = kErrMemFull;
    return;
  }
  const float rate = OwnerRate(AudioChannelDataOf(owner));
  Handle list = 0;
  const Handle current = GetAutomationList(edit.slot);
  if (current != 0 && TbHandleDuplicate(current, &list) != noErr) {
    edit.status = kErrMemFull;
    return;
  }
  const int32_t x = gLaneValues.left;
  CutLaneAutomation(edit.slot, list, LaneXToFrames(x + edit.left, rate), LaneXToFrames(x + edit.right + 1, rate),
                    false);
  OSErr status = noErr;
  for (int32_t c = edit.left; c <= edit.right && status == noErr; ++c) {
    const uint16_t value = gLaneValues.values[size_t(c)];
    if (value == kLaneNoValue || value == LaneValueBefore(c)) continue;
    status = write(&list, key, LaneXToFrames(x + c, rate), value);
  }
  if (status != noErr) {
    // Nothing half-written: the owner keeps its list.
    if (list != 0) TbHandleDispose(list);
    edit.status = status;
    return;
  }
  edit.status = ReplaceChannelAutomation(owner, list);
}

// An effect parameter's lane: a parameter event per change, its value the
// column's share of the lane's range (on the parameter's steps).
void WriteEffectAutomationFromBuffer() {
  const double maximum = LaneMaximum(gLaneValues.laneKind);
  const int32_t steps = EffectParameterSteps(gPendingLaneEdit.slot);
  RewriteLaneAutomation([&](Handle* list, const AutomationEvent& key, int64_t frame, uint16_t value) {
    AutomationEvent event = key;
    event.time = uint32_t(frame);
    event.value = ParameterValueOfStep(value, maximum, steps);
    return InsertAutomationEvent(list, event, kAutomationOverwrite);
  });
}

// A volume, pan, send volume or send pan lane: a mixer point per change,
// the value in the volume field or the pan field.
void WriteMixerAutomationFromBuffer() {
  const bool pan = IsPanLaneKind(gLaneValues.laneKind);
  RewriteLaneAutomation([&](Handle* list, const AutomationEvent& key, int64_t frame, uint16_t value) {
    return AddAutomationPoint(list, pan ? 0 : value, frame, pan ? value : 0, key.kind, key.index);
  });
}

// Each note starting in the drawn columns takes the column's value. A
// velocity of 0 would make the note a note-off: the least is 1.
void SetVelocitiesFromBuffer() {
  PendingLaneEdit& edit = gPendingLaneEdit;
  Track* track = gCurrentTrack;
  if (track == nullptr || track->eventList == 0) return;
  BeginTrackEdit();
  const EventBlock block = EventBlockOf(track->eventList);
  for (uint8_t* at = block.start; TrackEvent* event = StepBlockEvent(block, &at);) {
    const int32_t column = ClocksToEditorX(event->time, gViewStartTick) - gLaneValues.left;
    if ((event->status & 0xF0) == kEventKindNote && column >= edit.left && column <= edit.right) {
      const uint16_t value = gLaneValues.values[size_t(column)];
      if (value != kLaneNoValue) {
        reinterpret_cast<NoteEvent*>(event)->velocity = uint8_t(std::clamp<int32_t>(value, 1, kMidiDataMask));
      }
    }
  }
  EndTrackEdit();
}

void ApplyPendingLaneEdit() {
  const uint8_t kind = gLaneValues.laneKind;
  const PendingLaneEdit& edit = gPendingLaneEdit;
  if (kind == kLaneEffect) {
    WriteEffectAutomationFromBuffer();
  } else if (IsAutomationLaneKind(kind)) {
    WriteMixerAutomationFromBuffer();
  } else if (kind == kLaneAverageVelocity) {
    SetVelocitiesFromBuffer();
  } else if (kind == kLaneTempo) {
    gPendingLaneEdit.status = WriteTempoFromBuffer(edit.left, edit.right);
  } else if (kind == kLaneMasterVolume) {
    gPendingLaneEdit.status = WriteMasterVolumeFromBuffer(edit.left, edit.right);
  } else {
    WriteLaneEventsFromBuffer();
  }
}

// The velocity lane's values as bars up from the lane's bottom, one per
// run of columns of one value.
void StrokeVelocityBars(int16_t slot) {
  const Rect scale = SetLaneScaleRect(slot);
  const double maximum = LaneMaximum(gLaneValues.laneKind);
  SetSchemeForeColor(kEditorTextColor);
  const size_t width = gLaneValues.values.size();
  for (size_t c = 0; c < width;) {
    const uint16_t value = gLaneValues.values[c];
    size_t run = c + 1;
    while (run < width && gLaneValues.values[run] == value) ++run;
    if (value != kLaneNoValue) {
      const int16_t top = int16_t(ValueToLaneY(value, maximum, scale));
      const Rect bar{top, int16_t(gLaneValues.left + int32_t(c)), scale.bottom,
                     int16_t(gLaneValues.left + int32_t(run))};
      TbRectPaint(&bar);
    }
    c = run;
  }
}

// The buffer as a step line in the pane (the velocity lane as bars).
void StrokeLaneValues(int16_t slot) {
  if (gLaneValues.laneKind == kLaneAverageVelocity) {
    StrokeVelocityBars(slot);
    return;
  }
  const Rect scale = SetLaneScaleRect(slot);
  const double maximum = LaneMaximum(gLaneValues.laneKind);
  SetSchemeForeColor(kEditorTextColor);
  TbPenSize(kValuePen, kValuePen);
  int32_t previousY = -1;
  for (size_t c = 0; c < gLaneValues.values.size(); ++c) {
    const uint16_t value = gLaneValues.values[c];
    if (value == kLaneNoValue) {
      previousY = -1;
      continue;
    }
    const int16_t x = int16_t(gLaneValues.left + int32_t(c));
    const int16_t y = int16_t(std::min<int32_t>(ValueToLaneY(value, maximum, scale), scale.bottom - kValuePen));
    if (previousY < 0) TbPenMoveTo(x, y);
    else if (previousY != y) TbPenLineTo(x, y);
    TbPenLineTo(x, y);
    previousY = y;
  }
  TbPenSize(1, 1);
}

}  // namespace

int16_t GetLaneValueIndex(uint8_t laneKind) {
  if (laneKind == kLaneDrumBars || laneKind == kLaneDrumPolyrhythms) return int16_t(kLaneNotes - kValueIndexOffset);
  return int16_t(laneKind - kValueIndexOffset);
}

uint16_t LaneMaximum(uint8_t laneKind) {
  constexpr int16_t kLast = int16_t(sizeof kLaneMaxima / sizeof kLaneMaxima[0]) - 1;
  const int16_t index = GetLaneValueIndex(laneKind);
  return index < 0 ? 0 : kLaneMaxima[std::min(index, kLast)];
}

int16_t DataToolOfPaletteButton(int16_t button) {
  switch (button) {
    case kDataToolArrow:
    case kDataToolPencil:
    case kDataToolCurveSteep:
    case kDataToolCurveFlat:
    case kDataToolLine: return button;
    default: return kNoDataTool;
  }
}

bool CurrentPaneTakesDataTools() { return IsValueLaneKind(EditorSlotEntry(gCurrentEditorTrackSlot).laneKind); }

bool IsValueLaneKind(uint8_t laneKind) {
  return LaneEventKind(laneKind) != 0 || IsAutomationLaneKind(laneKind) || IsConductorLaneKind(laneKind) ||
         laneKind == kLaneAverageVelocity;
}

void HoldLaneValue(int32_t* from, int32_t to, uint16_t value, uint8_t channel) {
  const int32_t width = int32_t(gLaneValues.values.size());
  for (int32_t c = std::max(*from, 0); c < std::min(to, width); ++c) {
    gLaneValues.values[size_t(c)] = value;
    gLaneValues.channels[size_t(c)] = channel;
  }
  *from = std::max(*from, to);
}

int32_t LaneColumnTick(int32_t column) { return EditorXToClocks(gLaneValues.left + column, true); }

uint16_t LaneValueBefore(int32_t column) {
  return column > 0 ? gLaneValues.values[size_t(column - 1)] : kLaneNoValue;
}

void CollectLaneValues(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  const Rect lane = EditorLaneRect(slot);
  const size_t width = size_t(std::max(0, lane.right - lane.left));
  gLaneValues.slot = slot;
  gLaneValues.laneKind = entry.laneKind;
  gLaneValues.parameter = entry.parameter;
  gLaneValues.viewStart = gViewStartTick;
  gLaneValues.left = lane.left;
  const Track* track = SlotTrackOf(entry);
  gLaneValues.track = track != nullptr ? entry.trackNumber : -1;
  gLaneValues.values.assign(width, kLaneNoValue);
  gLaneValues.channels.assign(width, 0);
  if (IsAutomationLaneKind(entry.laneKind)) {
    CollectAutomationValues(slot, entry.laneKind);
  } else if (entry.laneKind == kLaneAverageVelocity) {
    CollectVelocityValues(track);
  } else if (IsConductorLaneKind(entry.laneKind)) {
    CollectConductorValues(entry.laneKind);
  } else if (LaneEventKind(entry.laneKind) != 0) {
    CollectTrackValues(track, entry.laneKind, entry.parameter);
  }
}

void DrawLaneValues(int16_t slot) {
  if (!IsValueLaneKind(EditorSlotEntry(slot).laneKind)) return;
  CollectLaneValues(slot);
  StrokeLaneValues(slot);
}

bool HitProgramChangePoint(int16_t slot, Point where) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.laneKind != kLaneProgramChange) return false;
  const Track* track = SlotTrackOf(entry);
  if (track == nullptr || track->eventList == 0) return false;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return false;
  const Rect scale = SetLaneScaleRect(slot);
  const double maximum = LaneMaximum(entry.laneKind);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & kStatusKindMask) == kEventKindProgram) {
      const int32_t x = ClocksToEditorX(e->time, gViewStartTick);
      const int32_t y = ValueToLaneY(reinterpret_cast<const ShortEvent*>(e)->data1, maximum, scale);
      if (std::abs(where.h - x) <= kProgramPointHalf && std::abs(where.v - y) <= kProgramPointHalf) {
        gCurrentEvent = e;
        return true;
      }
    }
    e = EventAfter(e, length);
  }
  return false;
}

bool LaneToolClick(int16_t slot, Point where, uint16_t modifiers) {
  const Rect lane = EditorLaneRect(slot);
  if (!IsValueLaneKind(EditorSlotEntry(slot).laneKind) || !TbPointInRect(where, &lane)) return false;
  if (gDataLaneTool == kDataToolArrow && HitProgramChangePoint(slot, where)) {
    SelectTrackNumber(EditorSlotEntry(slot).trackNumber);
    gEditorWindows.OpenProgramEditDialog();
    RedrawEditor();
    return true;
  }
  switch (gDataLaneTool) {
    case kDataToolPencil:
      // Shift constrains the pencil to a line.
      DrawLaneValuesWithMouse(slot, where,
                              (modifiers & kModifierShift) != 0 ? LaneStroke::kLine : LaneStroke::kFreehand);
      return true;
    case kDataToolLine: DrawLaneValuesWithMouse(slot, where, LaneStroke::kLine); return true;
    case kDataToolCurveSteep: DrawLaneCurveWithMouse(slot, where, false); return true;
    case kDataToolCurveFlat: DrawLaneCurveWithMouse(slot, where, true); return true;
    default: return false;
  }
}

void DrawLaneCurveWithMouse(int16_t slot, Point where, bool flatAtPress) {
  DrawLaneValuesWithMouse(slot, where, flatAtPress ? LaneStroke::kCurveFlat : LaneStroke::kCurveSteep);
}

namespace {

// What a drawing writes: a value into a column of gLaneValues.
using LanePut = std::function<void(int32_t column, uint16_t value)>;

// A straight stroke from one column's value to another's, each column
// between taking its share of the rise (rounded towards the first value).
void PutLaneSegment(int32_t fromColumn, int32_t fromValue, int32_t toColumn, int32_t toValue, const LanePut& put) {
  const int32_t n = std::abs(toColumn - fromColumn);
  const int32_t step = toColumn >= fromColumn ? 1 : -1;
  const int32_t rise = toValue - fromValue;
  for (int32_t i = 0; i <= n; ++i) put(fromColumn + i * step, uint16_t(fromValue + rise * i / std::max(n, 1)));
}

// A curve tool's quarter ellipse from the press column's value to the
// pointer's (ArcPoints), its points joined by straight strokes; a column
// two strokes cross keeps the later one's value.
void PutLaneCurve(LaneStroke stroke, int32_t fromColumn, int32_t fromValue, int32_t toColumn, int32_t toValue,
                  const LanePut& put) {
  constexpr int32_t kRightwards[] = {90, 270}, kLeftwards[] = {270, 90};  // steep, flat
  const bool rightwards = toColumn >= fromColumn;
  const bool flat = stroke == LaneStroke::kCurveFlat;
  const int32_t start = (rightwards ? kRightwards : kLeftwards)[flat ? 1 : 0];
  // The steep quarter is centred level with the press point, below or
  // above the end, and leaves the press point upright; the flat one is
  // centred below or above the press point, level with the end, and leaves
  // it level. The quarter's points are joined by straight strokes, each
  // over the columns it crosses.
  const int32_t centreColumn = flat ? fromColumn : toColumn, centreValue = flat ? toValue : fromValue;
  const int32_t rx = std::abs(toColumn - fromColumn), ry = rightwards ? toValue - fromValue : fromValue - toValue;
  int32_t lastColumn = 0, lastValue = 0;
  ArcPoints(centreColumn, centreValue, rx, ry, start, [&](int32_t column, int32_t value, bool following) {
    // A stroke within one column leaves the column at its end's value.
    if (following && column != lastColumn) {
      PutLaneSegment(lastColumn, lastValue, column, value, put);
    } else {
      put(column, uint16_t(value));
    }
    lastColumn = column;
    lastValue = value;
  });
}

}  // namespace

void DrawLaneValuesWithMouse(int16_t slot, Point where, LaneStroke stroke) {
  const Rect lane = EditorLaneRect(slot);
  if (!IsValueLaneKind(EditorSlotEntry(slot).laneKind) || !TbPointInRect(where, &lane)) return;
  CollectLaneValues(slot);
  const Rect scale = SetLaneScaleRect(slot);
  const uint8_t kind = gLaneValues.laneKind;
  const double maximum = LaneMaximum(kind);
  const std::vector<uint16_t> before = gLaneValues.values;
  std::vector<bool> touched(before.size(), false);
  // A stepped effect parameter is drawn in its steps.
  const int32_t steps = EffectParameterSteps(slot);
  auto valueAt = [&](int16_t y) { return uint16_t(LaneYToIntValue(y, maximum, kind, scale)); };
  auto put = [&](int32_t column, uint16_t value) {
    gLaneValues.values[size_t(column)] = SnapToParameterStep(value, maximum, steps);
    gLaneValues.channels[size_t(column)] = gCurrentTrack != nullptr ? gCurrentTrack->channel : 0;
    touched[size_t(column)] = true;
  };
  const int32_t start = where.h - lane.left;
  const uint16_t startValue = valueAt(where.v);
  int32_t previous = start, low = start, high = start;
  put(start, startValue);
  DrawLaneValueReadout(slot, where, gLaneValues.values[size_t(start)]);

  // A pointer position in the lane drawn into the buffer.
  auto drawTo = [&](Point p) {
    if (!TbPointInRect(p, &lane)) return;
    const int32_t column = p.h - lane.left;
    const uint16_t value = valueAt(p.v);
    if (stroke != LaneStroke::kFreehand) {
      // The shape from the press point to the pointer replaces the last.
      for (int32_t c = low; c <= high; ++c) {
        gLaneValues.values[size_t(c)] = before[size_t(c)];
        touched[size_t(c)] = false;
      }
      if (stroke == LaneStroke::kLine) {
        PutLaneSegment(start, startValue, column, value, put);
      } else {
        PutLaneCurve(stroke, start, startValue, column, value, put);
      }
      low = std::min(start, column);
      high = std::max(start, column);
    } else {
      // From the column after the previous one: the previous keeps its value.
      const int32_t step = column >= previous ? 1 : -1;
      for (int32_t c = column == previous ? column : previous + step; c != column + step; c += step) put(c, value);
      low = std::min(low, column);
      high = std::max(high, column);
      // Program changes are drawn as flat segments: the value goes on over
      // the columns that held the same program as the one drawn over.
      if (kind == kLaneProgramChange) {
        const uint16_t old = before[size_t(column)];
        for (int32_t c = column + 1; c < int32_t(before.size()) && before[size_t(c)] == old && !touched[size_t(c)];
             ++c) {
          put(c, value);
          high = std::max(high, c);
        }
      }
    }
    previous = column;
    DrawLaneBackground(slot);
    StrokeLaneValues(slot);
    DrawLaneValueReadout(slot, p, gLaneValues.values[size_t(column)]);
  };

  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  Point last = where;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    if (gMousePoint.h == last.h && gMousePoint.v == last.v) continue;
    last = gMousePoint;
    drawTo(last);
  }
  // Where the button came up.
  UpdateMousePosition();
  if (gMousePoint.h != last.h || gMousePoint.v != last.v) drawTo(gMousePoint);
  if (window != 0) ReleaseCapture();
  for (int32_t c = low; c <= high; ++c) {
    if (!touched[size_t(c)]) gLaneValues.values[size_t(c)] = kLaneNoValue;
  }
  ApplyDrawnLaneValues(slot, int16_t(lane.left + low), int16_t(lane.left + high));
}

OSErr ApplyDrawnLaneValues(int16_t slot, int16_t left, int16_t right) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  const int32_t width = int32_t(gLaneValues.values.size());
  gPendingLaneEdit = {slot, std::max(0, left - gLaneValues.left), std::min(width - 1, right - gLaneValues.left),
                      noErr};
  if (gPendingLaneEdit.left > gPendingLaneEdit.right) return noErr;
  uint8_t taken = 0;
  if (IsConductorLaneKind(entry.laneKind)) {
    // The section's header and lists hold the conductor's events.
    taken = RunUndoable(ApplyPendingLaneEdit);
  } else if (entry.slotKind == kSlotTrack) {
    SelectTrackNumber(entry.trackNumber);
    taken = RunUndoableCurrentTrack(ApplyPendingLaneEdit);
  } else {
    taken = RunUndoableKeepLocators(ApplyPendingLaneEdit);
  }
  if (taken != 0) {
    // The Undo item names what was drawn.
    if (entry.laneKind == kLanePitchBend) {
      SetUndoKindPitchBend();
    } else if (entry.laneKind == kLaneTempo) {
      SetUndoKindTempo();
    } else {
      SetUndoKindContinuous();
    }
  }
  // The wrapper has shown why it could not take the step; a write that
  // failed inside it is shown here (the track or list is as it was).
  const OSErr status = taken == 0 ? kErrMemFull : gPendingLaneEdit.status;
  if (taken != 0 && status != noErr) ReportError(status);
  ForgetFirstVisibleEvents();
  gEditors.MarkEditorSlotsDirty();
  return status;
}

namespace {

// The current pane's automation list changed through a copy:
// edit(&list, rate) changes it, then the owner takes it.
template <typename Edit>
OSErr EditCurrentPaneAutomation(Handle owner, Edit edit) {
  if (owner == 0) return noErr;
  Handle list = 0;
  const Handle current = GetAutomationList(gCurrentEditorTrackSlot);
  if (current != 0 && TbHandleDuplicate(current, &list) != noErr) return kErrMemFull;
  if (const OSErr status = edit(&list, OwnerRate(AudioChannelDataOf(owner))); status != noErr) {
    if (list != 0) TbHandleDispose(list);
    return status;
  }
  return ReplaceChannelAutomation(owner, list);
}

}  // namespace

OSErr CutLaneAutomationTicks(int32_t start, int32_t end, bool everyParameter) {
  const int16_t slot = gCurrentEditorTrackSlot;
  if (GetAutomationList(slot) == 0 || end <= start) return noErr;
  return EditCurrentPaneAutomation(GetAutomationListSlot(slot), [&](Handle* list, float rate) {
    CutLaneAutomation(slot, *list, ClocksToMs(start, gCurrentSection, rate), ClocksToMs(end, gCurrentSection, rate),
                      everyParameter);
    return noErr;
  });
}

OSErr WriteEffectLaneValue(int32_t tick, float value) {
  const int16_t slot = gCurrentEditorTrackSlot;
  AutomationEvent key{};
  if (EditorSlotEntry(slot).laneKind != kLaneEffect || MakeLaneAutomationKey(slot, &key) != noErr) return noErr;
  const Handle owner = GetOrCreateAutomationTarget(slot);
  if (owner == 0) return kErrMemFull;
  return EditCurrentPaneAutomation(owner, [&](Handle* list, float rate) {
    AutomationEvent event = key;
    event.time = uint32_t(ClocksToMs(tick, gCurrentSection, rate));
    event.value = std::clamp(value, 0.0f, 1.0f);
    return InsertAutomationEvent(list, event, kAutomationOverwrite);
  });
}
