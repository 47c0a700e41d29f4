// Step entry in the graphic editor: notes played on a MIDI keyboard (or
// clicked on the keyboard strip) go in at the insertion point, the
// selection start, which then advances by the current note value; the
// notes of a chord land on one step, which advances once every key is up;
// a rest only advances; Backspace takes the last step back out. Rests are
// kept in the list of entered steps only, never as events in the track.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"

// The steps entered in the current run, each a note or a rest (a record of
// status 0) with the step it belongs to.
struct EnteredStep {
  NoteEvent event;
  uint16_t step;
};
extern uint16_t gStepCount;

// The insertion point moved on by the grid length plus the remainder the
// steps so far left over (so tuplet lengths never drift), made visible;
// the step count grows by one.
void AdvanceStepEntry();
// A rest: the step is recorded (nothing enters the track) and the point
// advances.
void InsertStepRest();
// A note of the current track at the insertion point, as one undoable
// step, recorded as part of the current step; the point does not move.
OSErr EnterStepNote(uint8_t pitch, uint8_t velocity);
// Takes the notes of the last step out of the track (one undoable step)
// and puts the insertion point back where that step began.
void StepEntryBackspace();
// Drains the MIDI inputs: each note-on enters a note and marks a chord
// pending; when every held key is up the step advances.
void StepEntryFromMidiInputs();
void FinishChordIfReleased();
// Forgets held keys and a pending chord, dropping what waits in the inputs.
void ResetHeldKeys();
// Forgets the entered steps (a new run starts).
void ResetStepEntry();
// The steps entered so far, oldest first.
const EnteredStep* EnteredSteps(int32_t* count);
