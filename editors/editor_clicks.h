// What a mouse press in the graphic editor does: in the marker strip it
// drags or edits a marker; on a pane's header row it runs the part under
// it; in a lane the pane becomes current with its track and the lane's
// tool takes the press; in the ruler the arrow selects bars or beats; on
// the header band it runs the band's buttons and fields; the box left of
// the ruler adds a pane. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/toolbox_windows.h"

// The tools of note lanes, by their palette index.
enum EditorTool : int16_t {
  kToolArrow = 0,
  kToolPencil = 1,
  kToolStepEntry = 2,
  kToolForceps = 3,
  kToolVelocity = 4,
  kToolBarMove = 5,
  kToolSpray = 6,
  kToolCurve = 7,
  kToolZoomIn = 8,
  kToolLine = 9,
};
// The note lanes' tool.
extern int16_t gNoteFilterMode;

// Chooses a note lane's tool: the arrow and the pencil forget held
// step-entry keys and what waits in the inputs; step entry starts a new
// run of steps.
void SelectTool(int16_t index);
// What choosing a tool changes beside it: the velocity tool shows the
// velocity stalks (the others what the menu sets), and tools that select
// no pitches forget the pitch range.
void ApplyToolSideEffects(int16_t index);
// A press on the note in gCurrentEvent: Control, or a double click on the
// note the last press hit, opens the Note Edit dialog on it; Command alone
// flips its selection; anything else drags it.
void ClickOnNote(uint16_t modifiers);
// The arrow's press in a note lane or the ruler: a note is clicked, empty
// lane space or the ruler starts a selection drag, a press in the key
// column plays its keys (ClickPitchKeyboard). False for a press in the
// ruler left of the time origin, which nothing takes.
bool ArrowToolClick(uint16_t modifiers);
// The velocity tool's press: a note is clicked, a velocity stalk dragged;
// false when it met neither.
bool ClickInLane(uint16_t modifiers);
// The window's press routine.
void HandleGraphicEditorClick(const EventRecord* click);
// True while the editor follows a press (its drags run within the press
// routine); the song chain waits meanwhile.
bool EditorTracksMouse();
// Whether the press the editor follows is the second of a double click.
bool EditorPressIsDoubleClick();
