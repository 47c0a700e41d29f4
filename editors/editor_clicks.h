// What a mouse press in the graphic editor does: the pane under it becomes
// current with its track, and the tool of the lane takes the press.
// User-interface thread only.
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
// A press on the note in gCurrentEvent: Command alone flips its selection,
// anything else drags it.
void ClickOnNote(uint16_t modifiers);
// The arrow's press in a note lane; false when it met no note.
bool ArrowToolClick(uint16_t modifiers);
// The velocity tool's press: a note is clicked, a velocity stalk dragged;
// false when it met neither.
bool ClickInLane(uint16_t modifiers);
// The window's press routine.
void HandleGraphicEditorClick(const EventRecord* click);
