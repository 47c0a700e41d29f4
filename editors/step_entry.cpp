/*
 * Enters notes step by step at the selection start and takes them back again.
 * StepEntryFromMidiInputs inserts each pressed key through EnterStepNote at the same tick, and
 * AdvanceStepEntry moves on once all keys are up. Notes and rests are logged in gEnteredSteps
 * under the current gStepCount, which lets StepEntryBackspace remove a whole chord as one step.
 */
#include "editors/step_entry.h"

#include <array>
#include <cmath>
#include <vector>

#include "editors/editor_follow.h"
#include "editors/editor_panes.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/step_entry_values.h"
#include "editors/track_list_edits.h"
#include "midi/input/input_queues.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "ui/drawing_ports.h"
#include "ui/window_records.h"

uint16_t gStepCount = 0;

namespace {

constexpr int32_t kKeyCount = 128;
// Presses are counted per key, not flagged: the same key held on two inputs needs two releases.
std::array<uint8_t, kKeyCount> gHeldKeys{};
bool gChordPending = false;
std::vector<EnteredStep> gEnteredSteps;

// What the undoable operations work on (they take no arguments).
struct PendingNote {
  int32_t tick;
  uint8_t pitch, velocity;
  OSErr status;
} gPendingNote{};
uint16_t gRemovedStep = 0;

void InvalidateEditor() {
  if (GraphicEditorShown()) InvalidateWindowContent(gGraphicEditorWindow);
  gEditors.MarkEditorSlotsDirty();
}

void InsertPendingNote() {
  SetCurrentUndoKind(kUndoKindInsert);
  gPendingNote.status =
      InsertNoteEvent(gPendingNote.tick, gPendingNote.pitch, gPendingNote.velocity, CurrentPageSwing(), -1);
}

// Works from the back of the log and stops at the first entry of another step. Rests have status 0
// and delete nothing, but they still move the entry point back to their tick.
void RemoveLastStepNotes() {
  while (!gEnteredSteps.empty() && gEnteredSteps.back().step == gRemovedStep) {
    const NoteEvent removed = gEnteredSteps.back().event;
    gEnteredSteps.pop_back();
    SetRangeTicks(removed.time, removed.time);
    if (removed.status == 0) continue;
    if (FindNoteInCurrentTrack(removed.time, removed.pitch) != nullptr) DeleteCurrentEvent();
  }
  RecalcTrackEndUnderEngineLock();
}

void RemoveStepNotes() { EditCurrentTrackList(RemoveLastStepNotes); }

void RemoveStepNotesUndoably() {
  SetCurrentUndoKind(kUndoKindDelete);
  RemoveStepNotes();
}

}  // namespace

void AdvanceStepEntry() {
  const int32_t position = gSelectionStartTick;
  // The fraction lost by whole ticks is carried over: with a grid of 106.5 the first step moves
  // 106 ticks and keeps 0.5, the next moves 107 and keeps 0.
  const float step = GridLengthAt(position, CurrentPageSwing()) + gStepRemainder;
  const int32_t next = position + int32_t(step);
  gStepRemainder = step - std::floor(step);
  SetRangeTicks(next, next);
  EnsureSelectionStartVisible();
  ++gStepCount;
  EditCurrentTrackList(DeselectTrackEvents);
  InvalidateEditor();
}

void InsertStepRest() {
  NoteEvent rest{};
  rest.time = gSelectionStartTick;
  // Logged before advancing, since AdvanceStepEntry raises gStepCount.
  gEnteredSteps.push_back({rest, gStepCount});
  AdvanceStepEntry();
}

OSErr EnterStepNote(uint8_t pitch, uint8_t velocity) {
  if (gCurrentTrack == nullptr) return kErrParam;
  // A note left no length inserts nothing: no undo step for it.
  if (NoteLengthToInsert(gSelectionStartTick, CurrentPageSwing(), -1) == 0) return kErrParam;
  gPendingNote = {gSelectionStartTick, pitch, velocity, kErrParam};
  if (RunUndoableCurrentTrack(InsertPendingNote) == 0) return kErrMemFull;
  if (gPendingNote.status != noErr) return gPendingNote.status;
  NoteEvent entered{};
  entered.time = gPendingNote.tick;
  entered.status = kEventKindNote;
  entered.pitch = pitch;
  entered.velocity = velocity;
  // gStepCount does not change here, so further notes of a chord get the same step number and
  // tick.
  gEnteredSteps.push_back({entered, gStepCount});
  gDocumentDirty = 1;
  InvalidateEditor();
  return noErr;
}

void StepEntryBackspace() {
  if (gEnteredSteps.empty() || gStepCount == 0) return;
  gRemovedStep = uint16_t(gStepCount - 1);
  bool hasNotes = false;
  for (const EnteredStep& s : gEnteredSteps)
    if (s.step == gRemovedStep && s.event.status != 0) hasNotes = true;
  // A step without notes changes no events, so it is taken back without an undo step. If the
  // undoable removal fails, the step count stays as it was.
  if (hasNotes) {
    if (RunUndoableCurrentTrack(RemoveStepNotesUndoably) == 0) return;
    gDocumentDirty = 1;
  } else {
    RemoveStepNotes();
  }
  gStepCount = gRemovedStep;
  gStepRemainder = 0.0f;
  InvalidateEditor();
}

// The pending flag allows one advance per chord: with C and E held, releasing C does nothing and
// releasing E moves on.
void FinishChordIfReleased() {
  if (!gChordPending) return;
  for (uint8_t held : gHeldKeys)
    if (held != 0) return;
  gChordPending = false;
  AdvanceStepEntry();
}

void StepEntryFromMidiInputs() {
  FinishChordIfReleased();
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    while (const InputEvent* e = ReadInputQueue(queue)) {
      const uint8_t kind = uint8_t(e->status & kStatusKindMask);
      const uint8_t key = uint8_t(e->data1 % kKeyCount);
      if (kind == kEventKindNote && e->data2 > 0) {
        if (gHeldKeys[key] < UINT8_MAX) ++gHeldKeys[key];
        gChordPending = true;
        // The result is ignored: a note that could not be inserted still leaves the chord pending,
        // so its release advances the entry point.
        EnterStepNote(key, e->data2);
      } else if (kind == kNoteOffStatus || kind == kEventKindNote) {
        if (gHeldKeys[key] > 0) --gHeldKeys[key];
        FinishChordIfReleased();
      }
    }
  }
}

// Reads the queues empty first, so that presses already waiting are not entered later as notes.
void ResetHeldKeys() {
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    while (ReadInputQueue(queue) != nullptr) {
    }
  gChordPending = false;
  gHeldKeys.fill(0);
}

// Forgets the log only: the notes stay in the track, but backspace can no longer reach them.
void ResetStepEntry() {
  gEnteredSteps.clear();
  gStepCount = 0;
  gStepRemainder = 0.0f;
}

// The pointer leads into the vector's own storage, so adding or removing a step can invalidate it.
const EnteredStep* EnteredSteps(int32_t* count) {
  *count = int32_t(gEnteredSteps.size());
  return gEnteredSteps.data();
}
