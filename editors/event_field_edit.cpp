// The typed value goes through the in-window numeric entry, which keeps it
// within the field's range (with a beep when it was not) and reports the
// key that ended it; the entry's after-end step moves the focus, so that
// the next field opens once the last entry has fully closed.
#include "editors/event_field_edit.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/engine_lock.h"
#include "core/note_names.h"
#include "editors/adjacent_notes.h"
#include "editors/event_editor_window.h"
#include "editors/event_list_rows.h"
#include "editors/track_list_edits.h"
#include "editors/value_drag.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/input/input_queues.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/section_flags.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/drawing_fonts.h"
#include "ui/numeric_entry.h"

EventEditCopy gEventEdit;

namespace {

constexpr int32_t kLongestDuration = 0xFFFF;
constexpr int32_t kBendLowest = -8192, kBendHighest = 8191;
// Time-code field maxima: hours, minutes, seconds, frames, subframes.
constexpr int32_t kSmpteMaxima[5] = {31, 59, 59, 29, 79};
constexpr int32_t kDropFrameLowest = 2, kDropFrameFormat = 2, kMinutesPerDropCycle = 10;

bool Smpte() { return gDocHeader.eventListDisplay != 0; }
int16_t LastTimeColumn() { return Smpte() ? kColumnSubframes : kColumnClock; }

TrackEvent* Head() { return reinterpret_cast<TrackEvent*>(gEventEdit.event); }
ShortEvent* Short() { return reinterpret_cast<ShortEvent*>(gEventEdit.event); }
NoteEvent* Note() { return reinterpret_cast<NoteEvent*>(gEventEdit.event); }
SubsectionEvent* Sub() { return reinterpret_cast<SubsectionEvent*>(gEventEdit.event); }
uint8_t Kind() { return gEventEdit.isEnd ? 0 : uint8_t(Head()->status & 0xF0); }

// A note's or poly after touch's pitch is typed as a note name ("C#4",
// "Eb-1") or as a number.
bool IsPitchField(int16_t column) {
  return column == kColumnValue1 && (Kind() == kEventKindNote || Kind() == kEventKindPolyPressure);
}
// A controller's value sits past its name when the name is shown.
bool IsControllerValueField(int16_t column) {
  return Kind() == kEventKindController && (column == kColumnValue2 || column == kColumnLength);
}

void SplitTime(int32_t tick) { SplitTimeFields(tick, gEventEdit.time); }

void ReadMeterAt(int32_t tick) { ReadMeterFieldsAt(tick, &gEventEdit.beatsPerBar, &gEventEdit.clocksPerBeat); }

int32_t ClampToField(int16_t column, int32_t value) {
  const EventFieldRange range = EventFieldRangeOf(column);
  return std::clamp(value, range.minimum, range.maximum);
}

void EntryCommitted();
int32_t EntryEnded();
void NoteNameTyped(int16_t) { DrawNumericEntry(); }

// Opens the numeric entry over the copy's field.
void OpenEntry(int16_t column) {
  gEventEdit.column = column;
  // Without the window (or with the row out of view) the entry takes
  // keys all the same; there is only no field to draw it in.
  Rect cell{};
  TbPort* port = EventEditorPort();
  if (!EventCellRect(ShownRowOfOffset(gEventEdit.offset), column, &cell)) port = nullptr;
  const EventFieldRange range = EventFieldRangeOf(column);
  OpenInWindowEntry(port, cell, range.minimum, range.maximum, range.digits, EntryCommitted);
  gNumericEntry.afterEnd = EntryEnded;
  SetNumericEntryValue(EventFieldValue(column));
  if (IsPitchField(column)) {
    const int16_t spelling = Kind() == kEventKindNote ? int16_t((Head()->flags & kSpellingMask) >> kSpellingShift) : 0;
    TakeNoteNameInEntry(int16_t(Short()->data1 & kMidiDataMask), spelling);
  }
}

uint8_t EndKey() { return uint8_t((gNumericEntry.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift); }

// The entry's value into the copy, unless Escape ended it.
void EntryCommitted() {
  gEventEdit.lastKey = EndKey();
  if (gEventEdit.lastKey == kCharEscape) return;
  if (!IsPitchField(gEventEdit.column)) {
    StoreEventField(gEventEdit.column, gNumericEntry.value);
    return;
  }
  int32_t pitch = 0;
  int16_t spelling = 0;
  if (!ReadNoteNameFromEntry(&pitch, &spelling)) return;
  StoreEventField(gEventEdit.column, pitch);
  if (Kind() == kEventKindNote) Head()->flags = uint8_t(Head()->flags | (spelling << kSpellingShift & kSpellingMask));
}
int32_t EntryEnded() {
  MoveEventFieldFocus(gEventEdit.lastKey, (gEventRecord.modifiers & kModifierShift) != 0);
  return 0;
}

// The copy written over the event, or moved to its new time; the track end
// follows a note that now ends later and a track that lost its last event.
void WriteBack() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || gEventEdit.offset < 0 || gEventEdit.offset >= block.end - block.start) return;
  auto* at = reinterpret_cast<TrackEvent*>(block.start + gEventEdit.offset);
  const int32_t time = gEventEdit.timeChanged ? EventEditTime() : at->time;
  OpenTrackListEdit();
  if (gEventEdit.isEnd) {
    // The end record stays where it is, the last of the list: the time
    // typed moves the track's end to the start of its bar, never before
    // the last event's end.
    const int32_t lastEvent = GetEventsEndTick(gCurrentTrack->eventList, 0);
    UnlockTrackEnd();
    const int32_t barStart = BarToTicks(TicksToBarFloor(time));
    if (barStart > lastEvent) {
      SetTrackEndTick(barStart);
      UpdateSectionEndBar();
      gEditors.RedrawTrackViews(true);
    } else {
      SetTrackEndRoundedToBar(lastEvent, true);
    }
  } else if (!gEventEdit.timeChanged || time == at->time) {
    std::memcpy(at, gEventEdit.event, size_t(std::min(gEventEdit.size, kLongEventSize)));
  } else {
    // Deleting leaves the block its size, with room at its end for the
    // record again at its new place.
    Head()->time = time;
    uint8_t record[kLongEventSize];
    std::memcpy(record, gEventEdit.event, sizeof record);
    gCurrentEvent = at;
    const int32_t size = gEventEdit.size;
    const auto* old = reinterpret_cast<const NoteEvent*>(gEventEdit.saved);
    const int32_t oldLast = Kind() == kEventKindNote ? old->time + std::max<int32_t>(old->duration, 1) - 1 : old->time;
    // A SysEx record keeps its message: only its head was copied.
    std::vector<uint8_t> whole(reinterpret_cast<uint8_t*>(at), reinterpret_cast<uint8_t*>(at) + size);
    std::memcpy(whole.data(), record, size_t(std::min(size, kLongEventSize)));
    DeleteCurrentEvent();
    if (InsertEventBytes(time, whole.data(), size) == noErr) gEventEdit.offset = gInsertedEventOffset;
    ShrinkTrackEndIfPast(oldLast);
  }
  if (Kind() == kEventKindNote) {
    const EngineEditScope edit;
    ExtendTrackEnd(time + std::max<int32_t>(Note()->duration, 1) - 1);
  }
  CloseTrackListEdit();
  SetUndoKindDrag();
  gDocumentDirty = 1;
  gEditors.MarkEditorSlotsDirty();
}

bool Changed() {
  return std::memcmp(gEventEdit.event, gEventEdit.saved, sizeof gEventEdit.event) != 0 || gEventEdit.timeChanged;
}

void EndEdit() {
  gEventEdit.offset = -1;
  InvalidateEventListCache();
  RedrawEventEditor();
}

// Commits the row and opens the field of `column` (or the nearest
// editable one before it) in shown row `row`, wrapping past either end.
void ContinueAt(int32_t row, int16_t column, bool lastField) {
  const int32_t count = CountShownEvents();
  if (row > count) row = 0;
  if (row < 0) row = count;
  CommitEventEdit();
  const int32_t offset = ShownEventOffset(row);
  if (offset < 0) return;
  const EventBlock block = CurrentTrackEventBlock();
  int16_t columns[kEventListColumnCount];
  const int16_t n = SetupEventRowFields(reinterpret_cast<TrackEvent*>(block.start + offset), columns);
  if (n == 0) return;
  int16_t chosen = lastField ? columns[n - 1] : columns[0];
  if (column > 0) {
    for (int16_t i = 0; i < n; ++i)
      if (columns[i] <= column) chosen = columns[i];
  }
  RevealEventRow(row);
  BeginEventFieldEdit(row, chosen);
}

// '[' and ']': the row written back, the previous or next note selected
// (from the selection's start, as the keys do in every editor) and the
// edit goes on in the same column of that note's row.
void ContinueAtAdjacentNote(int32_t direction, bool extend) {
  const int16_t column = gEventEdit.column;
  CommitEventEdit();
  gCurrentEvent = nullptr;
  SelectAdjacentNote(direction, extend);
  const EventBlock block = CurrentTrackEventBlock();
  if (gCurrentEvent == nullptr || block.start == nullptr) return;
  const auto offset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  InvalidateEventListCache();
  const int32_t row = ShownRowOfOffset(offset);
  if (row < 0) return;
  RevealEventRow(row);
  BeginEventFieldEdit(row, column);
}

}  // namespace

namespace {

bool FieldEntryOpen() {
  return IsEventFieldEditOpen() && gNumericEntry.flags != 0 && gNumericEntry.commit == EntryCommitted;
}

// A pitch given by a key or a drag: the entry, whose text is a name, is
// dropped unread and opens again on the new pitch, spelled by the key.
void SetEditedPitch(int32_t pitch) {
  gNumericEntry.afterEnd = nullptr;
  gNumericEntry.flags = 0;
  StoreEventField(gEventEdit.column, std::clamp(pitch, 0, int32_t(kMidiDataMask)));
  OpenEntry(gEventEdit.column);
}

int32_t gDraggedFieldValue = 0;
void FieldValueDragged(float value) {
  const auto v = int32_t(value);
  if (v == gDraggedFieldValue || !FieldEntryOpen()) return;
  gDraggedFieldValue = v;
  if (IsPitchField(gEventEdit.column)) {
    SetEditedPitch(v);
    return;
  }
  SetNumericEntryValue(v);
}

}  // namespace

bool TransposeEditedPitch(int32_t step) {
  if (!FieldEntryOpen() || !IsPitchField(gEventEdit.column)) return false;
  SetEditedPitch(int32_t(Short()->data1 & kMidiDataMask) - step);
  return true;
}

bool TakePitchFromMidiInput() {
  if (!FieldEntryOpen() || !IsPitchField(gEventEdit.column)) return false;
  int32_t played = -1;
  // Everything received is read: what came after the first note is not
  // left for a later pass to take.
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    while (const InputEvent* e = ReadInputQueue(queue)) {
      if (played < 0 && (e->status & kStatusKindMask) == kEventKindNote && e->data2 != 0) played = e->data1;
    }
  }
  if (played >= 0) SetEditedPitch(played & kMidiDataMask);
  return true;
}

void DragEventFieldValue() {
  if (!FieldEntryOpen()) return;
  Rect cell{};
  if (!EventCellRect(ShownRowOfOffset(gEventEdit.offset), gEventEdit.column, &cell)) return;
  const EventFieldRange range = EventFieldRangeOf(gEventEdit.column);
  gDraggedFieldValue = EventFieldValue(gEventEdit.column);
  gScratchRect = cell;
  TrackHiddenCursorDrag(nullptr, float(range.minimum), float(range.maximum), float(gDraggedFieldValue),
                        FieldValueDragged);
}

void TakeNoteNameInEntry(int16_t pitch, int16_t spelling) {
  // Letters are no step keys here: every character is text, read back as a
  // name when the entry ends.
  NumericEntryState& e = gNumericEntry;
  e.typingMode = kEntryNotTyping;
  e.firstKey = NoteNameTyped;
  e.maxTextLength = kNoteNameCharacters;
  FormatNoteName(e.text, pitch, spelling);
  DrawNumericEntry();
}

bool ReadNoteNameFromEntry(int32_t* pitch, int16_t* spelling) {
  // The name shown and left untouched (or wiped out) changes nothing, its
  // spelling included.
  const NumericEntryState& e = gNumericEntry;
  if ((e.flags & kNumericEntryReplaceText) != 0 || e.text[0] == 0) return false;
  *pitch = ParseNoteName(e.text, spelling);
  return true;
}

bool IsTimeFieldColumn(int16_t column) { return column >= kColumnBar && column <= LastTimeColumn(); }

void SplitTimeFields(int32_t tick, int32_t* t) {
  if (Smpte()) {
    SmpteFields f{};
    SubframesToSmpteByFormat(TicksToSubframes(std::max(tick, 1)) + gTimecodeOffset.load(), &f);
    t[0] = f.hours, t[1] = f.minutes, t[2] = f.seconds, t[3] = f.frames, t[4] = f.subframes;
    return;
  }
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(std::max(tick, 1), &bar, &beat, &clock);
  t[0] = bar + 1, t[1] = beat + 1, t[2] = clock;
}

int32_t TimeFieldsToTick(const int32_t* t) {
  if (Smpte()) {
    const SmpteTime fields = {uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3])};
    return std::max(SubframesToTicks(SmpteToSubframes(&fields, t[4]) - gTimecodeOffset.load()), 1);
  }
  return std::max(BarBeatClockToTicks(t[0] - 1, t[1] - 1, t[2]), 1);
}

void ReadMeterFieldsAt(int32_t tick, int32_t* beatsPerBar, int32_t* clocksPerBeat) {
  GetCurrentConductorStateAt(std::max(tick, 1));
  *beatsPerBar = std::max<int32_t>(gConductorState.beatsPerBar, 1);
  *clocksPerBeat = std::max<int32_t>(gConductorState.clocksPerBeat, 1);
}

EventFieldRange TimeFieldRange(int16_t column, const int32_t* t, int32_t beatsPerBar, int32_t clocksPerBeat) {
  const int index = column - kColumnBar;
  if (Smpte()) {
    int32_t lowest = 0;
    // Frames 0 and 1 do not exist in a drop-frame minute not divisible by 10.
    if (index == 3 && gSmpteFormat == kDropFrameFormat && t[2] == 0 && t[1] % kMinutesPerDropCycle != 0)
      lowest = kDropFrameLowest;
    return {lowest, kSmpteMaxima[index], 2};
  }
  if (index == 0) return {1, kLastEventListBar, 4};
  if (index == 1) return {1, beatsPerBar, 2};
  return {0, clocksPerBeat, 3};
}

int16_t SetupEventRowFields(const TrackEvent* event, int16_t* columns) {
  int16_t n = 0;
  for (int16_t c = kColumnBar; c <= LastTimeColumn(); ++c) columns[n++] = c;
  if (event->time == 0) return n;
  auto add = [&](std::initializer_list<int16_t> list) {
    for (int16_t c : list) columns[n++] = c;
  };
  switch (event->status & 0xF0) {
    case kEventKindNote: add({kColumnChannel, kColumnValue1, kColumnValue2, kColumnValue3, kColumnLength}); break;
    case kEventKindPolyPressure: add({kColumnChannel, kColumnValue1, kColumnValue2}); break;
    case kEventKindController:
      add({kColumnChannel, kColumnValue1, ControllerValueColumn(reinterpret_cast<const ShortEvent*>(event)->data1)});
      break;
    case kEventKindProgram:
    case kEventKindChannelPressure:
    case kEventKindPitchBend: add({kColumnChannel, kColumnValue1}); break;
    case kEventKindSubsection: add({kColumnLength}); break;
    default: break;
  }
  return n;
}

EventFieldRange EventFieldRangeOf(int16_t column) {
  if (IsTimeFieldColumn(column))
    return TimeFieldRange(column, gEventEdit.time, gEventEdit.beatsPerBar, gEventEdit.clocksPerBeat);
  const uint8_t kind = Kind();
  switch (column) {
    case kColumnChannel: return {1, kMidiChannelCount, 2};
    case kColumnValue1:
      if (kind == kEventKindPitchBend) return {kBendLowest, kBendHighest, 6};
      if (kind == kEventKindProgram) {
        const int32_t o = ShownProgramOffset();
        return {o, o + kMidiDataMask, 3};
      }
      return {0, kMidiDataMask, 3};
    case kColumnValue2:
    case kColumnValue3: return {0, kMidiDataMask, 3};
    case kColumnLength:
      if (IsControllerValueField(column)) return {0, kMidiDataMask, 3};
      if (kind == kEventKindSubsection) return {0, kLongestSubsectionLength, 8};
      return {0, kLongestDuration, 5};
    default: return {0, 0, 1};
  }
}

int32_t EventFieldValue(int16_t column) {
  if (IsTimeFieldColumn(column)) return gEventEdit.time[column - kColumnBar];
  const uint8_t kind = Kind();
  switch (column) {
    case kColumnChannel: return (Head()->status & 0x0F) + 1;
    case kColumnValue1:
      if (kind == kEventKindPitchBend) return PitchBendValue(Short()->data1, Short()->data2);
      if (kind == kEventKindProgram) return Short()->data1 + ShownProgramOffset();
      return Short()->data1 & kMidiDataMask;
    case kColumnValue2: return Short()->data2 & kMidiDataMask;
    case kColumnValue3: return Note()->releaseVelocity;
    case kColumnLength:
      if (IsControllerValueField(column)) return Short()->data2 & kMidiDataMask;
      if (kind == kEventKindSubsection) return SubsectionEventLength(Head());
      return Note()->duration;
    default: return 0;
  }
}

void StoreEventField(int16_t column, int32_t value) {
  value = ClampToField(column, value);
  if (IsTimeFieldColumn(column)) {
    int32_t& field = gEventEdit.time[column - kColumnBar];
    if (field != value) gEventEdit.timeChanged = true;
    field = value;
    return;
  }
  const uint8_t kind = Kind();
  switch (column) {
    case kColumnChannel: Head()->status = uint8_t((Head()->status & 0xF0) | (value - 1)); break;
    case kColumnValue1:
      if (kind == kEventKindPitchBend) {
        PitchBendBytes(value, &Short()->data1, &Short()->data2);
      } else if (kind == kEventKindProgram) {
        Short()->data1 = uint8_t(value - ShownProgramOffset());
      } else {
        Short()->data1 = uint8_t(value);
        // A typed pitch is spelled by the key again.
        if (kind == kEventKindNote) Head()->flags = uint8_t(Head()->flags & ~kSpellingMask);
      }
      break;
    case kColumnValue2:
      // A note's velocity keeps the flag in its top bit.
      Short()->data2 = uint8_t(kind == kEventKindNote ? (Short()->data2 & kVelocityFlag) | value : value);
      break;
    case kColumnValue3: Note()->releaseVelocity = uint8_t(value); break;
    case kColumnLength:
      if (IsControllerValueField(column)) {
        Short()->data2 = uint8_t(value);
      } else if (kind == kEventKindSubsection) {
        SetSubsectionEventLength(Sub(), value);
      } else {
        Note()->duration = uint16_t(value);
      }
      break;
    default: break;
  }
}

int32_t EventEditTime() { return TimeFieldsToTick(gEventEdit.time); }

bool BeginEventFieldEdit(int32_t row, int16_t column) {
  if (IsEventFieldEditOpen()) CommitEventEdit();
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return false;
  const auto* event = reinterpret_cast<const TrackEvent*>(block.start + offset);
  int16_t columns[kEventListColumnCount];
  const int16_t n = SetupEventRowFields(event, columns);
  int16_t chosen = 0;
  for (int16_t i = 0; i < n; ++i)
    if (columns[i] <= column) chosen = columns[i];
  if (chosen == 0 || (chosen != column && column > LastTimeColumn())) return false;
  gEventEdit = EventEditCopy{};
  gEventEdit.offset = offset;
  gEventEdit.isEnd = event->time == 0;
  gEventEdit.size = gEventEdit.isEnd ? kEventEndRecordSize : CheckedEventLength(event, block.end);
  if (gEventEdit.size == 0) return false;
  std::memcpy(gEventEdit.event, event, size_t(std::min(gEventEdit.size, kLongEventSize)));
  std::memcpy(gEventEdit.saved, gEventEdit.event, sizeof gEventEdit.saved);
  const int32_t tick = gEventEdit.isEnd ? std::max(GetTrackEndTick(), 1) : event->time;
  ReadMeterAt(tick);
  SplitTime(tick);
  OpenEntry(chosen);
  return true;
}

void CommitEventEdit() {
  if (!IsEventFieldEditOpen()) return;
  // An entry still open takes its value first; its end moves nothing.
  if (gNumericEntry.flags != 0 && gNumericEntry.commit == EntryCommitted) {
    gNumericEntry.afterEnd = nullptr;
    CommitNumericEntry();
  }
  const int32_t oldTime = reinterpret_cast<const TrackEvent*>(gEventEdit.saved)->time;
  const bool moved = !gEventEdit.isEnd && gEventEdit.timeChanged && EventEditTime() != oldTime;
  if (Changed() || moved) RunUndoableCurrentTrack(WriteBack);
  // The list follows an event that moved.
  if (moved) {
    InvalidateEventListCache();
    RevealEventRow(ShownRowOfOffset(gEventEdit.offset));
  }
  EndEdit();
}

void CancelEventEdit() {
  if (!IsEventFieldEditOpen()) return;
  if (gNumericEntry.flags != 0 && gNumericEntry.commit == EntryCommitted) {
    gNumericEntry.afterEnd = nullptr;
    gNumericEntry.flags = 0;
  }
  EndEdit();
}

bool IsEventFieldEditOpen() { return gEventEdit.offset >= 0; }

void MoveEventFieldFocus(uint8_t key, bool shift) {
  if (!IsEventFieldEditOpen()) return;
  const int32_t row = ShownRowOfOffset(gEventEdit.offset);
  int16_t columns[kEventListColumnCount];
  const int16_t n = SetupEventRowFields(reinterpret_cast<const TrackEvent*>(gEventEdit.event), columns);
  int16_t index = 0;
  while (index < n && columns[index] != gEventEdit.column) ++index;
  const bool forward = (key == kCharTab && !shift) || key == kCharRight;
  const bool backward = (key == kCharTab && shift) || key == kCharLeft;
  if (key == kCharEscape) {
    CancelEventEdit();
  } else if (forward && index + 1 < n) {
    OpenEntry(columns[index + 1]);
  } else if (backward && index > 0) {
    OpenEntry(columns[index - 1]);
  } else if (forward || key == kCharDown) {
    ContinueAt(row + 1, key == kCharDown ? gEventEdit.column : 0, false);
  } else if (backward || key == kCharUp) {
    ContinueAt(row - 1, key == kCharUp ? gEventEdit.column : 0, backward);
  } else if (key == kCharPreviousNote || key == kCharNextNote) {
    ContinueAtAdjacentNote(key == kCharNextNote ? 1 : -1, shift);
  } else {
    CommitEventEdit();
  }
}
