// The graphic editor's selection dragged out of the editor and dropped on
// one of its panes: a press with the copy modifier inside the edit range
// starts the drag once the pointer moves; the window layer runs it with a
// picture of the selected panes' selection as its image; a drop on a pane
// moves (with Alt copies) the selected events of the selected tracks to
// that pane's track, later or earlier by as much as the pointer's time
// moved. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

// Whether a press's modifiers ask for the selection to be carried off
// rather than a new one to be drawn: Alt, with the command key held or not.
bool EditCopyModifierState(uint16_t modifiers);
// Whether the time lies inside the edit range (its end excluded).
bool IsTimeInSelection(int32_t t);
// The selection dragged out of the editor from the time pressed (the
// snapped time under the pointer): nothing on a frozen track or when no
// selected pane shows a selection. Returns once the drag ended.
void DragSelectionOut(int32_t pressedTime);
// A file the selection dragged out carries for a drop outside the program:
// its name and its bytes.
struct SelectionFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
// The files of the selected panes' selection, each named after its track:
// the first MIDI track's events of the edit range as a Standard MIDI File
// (".mid"; later MIDI tracks carry none) and each audio track's frames of
// the range as an AIFF file (".aif").
std::vector<SelectionFile> SelectionExportFiles();
// What a drag over the editor at the point (the editor port's) points
// at: the snapped time under it, or with wholeBars (a section dragged
// while the grid is off) the start of the bar under it. Within the time
// origin on the left, or this close to the lanes' right edge, the view
// scrolls one step and the editor is redrawn.
constexpr int16_t kDropScrollZone = 16;
int32_t DragOverEditor(bool wholeBars, Point where);
// Where a drop on the editor lands: the track of the pane under the pointer
// (its number; -1 when no track's pane is there, the pointer is left of
// the time axis or the editor is not shown) and the time a drag over the
// editor shows there.
struct EditorDropPlace {
  int16_t trackNumber;
  int32_t time;
};
EditorDropPlace EditorDropPlaceUnderPointer(bool wholeBars);
// Whether a drag of the selection started by DragSelectionOut is running.
bool SelectionDragRunning();
// The dragged selection put on the pane's track: the first selected track
// goes to it and the others follow it in order, the range moved by
// dropTime less the time the drag was pressed at; one undo step, Alt
// copies instead of moving. kErrNoInsertTarget when the pane shows no
// track, the tracks are of different kinds (audio and MIDI) or nothing
// would move; the status of the move when it fails.
OSErr MoveSelectionToPane(int16_t slot, int32_t dropTime);
