// Editing an Event Editor row in place: the event is copied with its byte
// offset and its time split into fields; typed values change only the copy,
// each kept within its field's range; Tab and the arrow keys move between
// fields and rows (a row left is written back), Escape puts the event back
// as it was, any other ending key writes it back. Each event written back
// is one undo step. User-interface thread only.
#pragma once
#include <cstdint>

#include "editors/event_list_rows.h"
#include "model/track_event.h"
#include "platform/types.h"

constexpr int kTimeFieldCount = 5;

// The copy being edited and the event as it was.
struct EventEditCopy {
  int32_t offset = -1;  // in the list; -1: no edit
  uint8_t event[kLongEventSize] = {};
  uint8_t saved[kLongEventSize] = {};
  int32_t size = 0;  // of the edited record
  bool isEnd = false;
  int32_t time[kTimeFieldCount] = {};  // bar, beat, clock (1-based) or h, m, s, frames, subframes
  int32_t beatsPerBar = 1, clocksPerBeat = 1;
  int16_t column = 0;  // the field being edited
  uint8_t lastKey = 0;  // the key that ended its entry
  bool timeChanged = false;  // a time field was given another value
};
extern EventEditCopy gEventEdit;

// A field's range and width in digits.
struct EventFieldRange {
  int32_t minimum;
  int32_t maximum;
  int16_t digits;
};

// The time fields both lists edit: a tick split into bar, beat and clock
// (from 1) or into the time code's five fields, and back; the meter at a
// tick; a time field's range.
void SplitTimeFields(int32_t tick, int32_t* fields);
int32_t TimeFieldsToTick(const int32_t* fields);
void ReadMeterFieldsAt(int32_t tick, int32_t* beatsPerBar, int32_t* clocksPerBeat);
EventFieldRange TimeFieldRange(int16_t column, const int32_t* fields, int32_t beatsPerBar, int32_t clocksPerBeat);
bool IsTimeFieldColumn(int16_t column);

// A pitch typed as a note name ("C#4", "Eb-1") or a number: the open entry
// takes every character as text and first shows the pitch's name; when it
// ends, the pitch and the spelling typed, false when nothing was typed.
void TakeNoteNameInEntry(int16_t pitch, int16_t spelling);
bool ReadNoteNameFromEntry(int32_t* pitch, int16_t* spelling);

// The editable columns of a row in Tab order (at most kEventListColumnCount),
// their number returned.
int16_t SetupEventRowFields(const TrackEvent* event, int16_t* columns);
// The range of a field of the copy.
EventFieldRange EventFieldRangeOf(int16_t column);
// The value a field of the copy shows.
int32_t EventFieldValue(int16_t column);
// Stores a value into the copy's field (clamped to the field).
void StoreEventField(int16_t column, int32_t value);
// The time the copy's fields give.
int32_t EventEditTime();

// Starts editing the field in that column of shown row `row` (the
// nearest editable field at or before it). False when the row has no
// field there (a SysEx row's values and a subsection's name open their
// dialogs instead).
bool BeginEventFieldEdit(int32_t row, int16_t column);
// Writes the copy back (one undo step when anything changed) and ends the
// edit; the list follows an event that moved in time.
void CommitEventEdit();
// Puts the saved event back and ends the edit.
void CancelEventEdit();
bool IsEventFieldEditOpen();
// Moves to another field by the key that ended the last entry: Tab and
// the arrows along the fields and rows, '[' and ']' to the previous or
// next note (shift extends the selection to it).
void MoveEventFieldFocus(uint8_t key, bool shift);
// The transpose keys while a note's or poly after touch's pitch is being
// typed: the edited pitch moves by the step (a positive step lowers it, as
// the transpose command's does, kept within 0..127), is spelled by the key
// again, and the field opens anew on it. False when no pitch field is open.
bool TransposeEditedPitch(int32_t step);
// While a note's or poly after touch's pitch is being typed the list reads
// the MIDI inputs itself: the first note played (a note-on with a
// velocity) since the last look becomes the pitch, spelled by the key
// again, and the field opens anew on it; the rest of what came is
// dropped. False, nothing read, when no pitch field is open.
bool TakePitchFromMidiInput();
// A press on the field just opened: while the button stays down, a drag up
// or down steps its value within the field's range (a pitch shown by name
// again), as every number of the program takes a drag; then the field
// takes typing as before. The row must be in view.
void DragEventFieldValue();
