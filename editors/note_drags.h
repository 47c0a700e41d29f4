// Dragging notes with the arrow: a note (when it is selected, with every
// selected note of the selected tracks) moved in time and pitch, copied
// with Option, or its end stretched with Shift. The notes follow the
// pointer on the grid, the view scrolls when the pointer rests at an edge,
// and the drag ends in one undoable step, or puts everything back when it
// is cancelled (Escape, or leaving the editor). User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

// The edge a length drag moves.
enum NoteEdge : int16_t { kNoteStartEdge = 3, kNoteEndEdge = 4 };

// A drag of the velocity stalk of the note in gCurrentEvent from the press
// in gMousePoint: each pixel up raises the velocity by 4 (down lowers it),
// for every selected note when the note is selected, within 0..127 (the
// byte's top bit kept); one undo step on release, nothing on Escape.
OSErr DragNoteVelocity();
// The velocity tool's press on a strike (or bar) of a drum pane: the
// strike's note becomes gCurrentEvent and its velocity is dragged as a
// stalk's is. False when the press is on no strike.
bool DragStrikeVelocity();
// A press on the note in gCurrentEvent (of the current pane's track) with
// the press's modifiers: Shift without Option drags its length, anything
// else moves it (Option: copies).
void NoteDragClick(uint16_t modifiers);
// The move or copy drag; noErr when the notes moved (one undo step),
// kErrDragCancelled when they were put back.
OSErr DragNotes(bool copy);
// Tracks the pointer with the cursor hidden and gives the snapped change of
// the edge of gCurrentEvent (a note, or a subsection block) in clocks; the
// readout shows the new end or start (a long note tells so). The cursor is
// shown again however the drag ends. noErr, or kErrDragCancelled on Escape
// (no change).
OSErr DragNoteEdge(int32_t* change, int16_t edge);
// The end drag applied to the clicked note, or to every selected note when
// the clicked one is selected: durations within 1..65535, long notes (0)
// kept; one undo step.
OSErr DragNoteLengthCommand();
// The current track's selected notes a change longer (shorter when
// negative), each within 1..65535, long notes (0) kept; one undo step.
OSErr ChangeSelectedNoteLengths(int32_t change);
// Every selected note of the selected tracks a change louder (softer when
// negative), each within 0..127 (the byte's top bit kept); one undo step.
OSErr ChangeSelectedTracksVelocities(int32_t change);
// Every selected note of the current track duplicated in place as one undo
// step: each copy follows its note in the list and is selected instead of
// it. kErrParam when no note is selected.
OSErr DuplicateAndDragCommand();
