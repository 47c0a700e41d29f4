// What the graphic editor's presses open in the window layer above the
// editors: the Note Edit dialog on the note a double click hit, the marker
// dialog on a marker of the strip or on a new one, and the current track's
// context menu, output popup and insert-plug-in menu from a pane's header,
// the in-place rename of a pane's track,
// the Favorite Controllers dialog from a controller lane's popup, and the
// Region Edit dialog on the region a double click in an audio lane hit,
// the track's number of measures dragged in a pane's measures box, the
// volume and pan of the output a track plays through, the drag of the
// selection out of the editor, and the Keyboard window's velocity, which
// the keys of the key column play with.
// The windows fill gEditorWindows at start-up; until then the defaults
// answer (editors/standin_editor_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct EditorWindowHooks {
  // The Note Edit dialog on gCurrentEvent of the current track; the item
  // that ended it.
  int32_t (*OpenNoteEditDialog)();
  // The Program dialog on gCurrentEvent (a program change) of the current
  // track; the item that ended it.
  int32_t (*OpenProgramEditDialog)();
  // The marker dialog for the marker of the index (existing) or for a new
  // marker at the time.
  void (*EditMarker)(int32_t time, int32_t index, bool existing);
  // The current track's context menu; true when its Rename was chosen.
  bool (*RunTrackContextMenu)();
  // The current track's name edited in place over gScratchRect (the
  // current port's), as the Tracks window renames it; the key that ended
  // the edit (ui/in_place_edit.h's kEditEnd values).
  int16_t (*RenameTrackInPlace)();
  // The current track's output popup over gScratchRect (the current
  // port's); true when the track's outputs changed.
  bool (*RunTrackOutputPopup)();
  // The insert-plug-in menu of the track's rack, shift passed on.
  void (*RunTrackInsertPluginMenu)(int32_t track, bool shift);
  // The Favorite Controllers dialog.
  void (*RunFavoriteControllersDialog)();
  // The Region Edit dialog on the current track's region that holds the
  // frame (at the track's rate); the item that ended it, -1 when no region
  // lies there.
  int32_t (*OpenRegionEditDialog)(int64_t frame);
  // The Tracks window's drag of the current track's number of measures,
  // over the control in gScratchRect (the current port's).
  void (*DragTrackBars)();
  // A main output's volume (or, with pan, its pan) set to a value 0..127
  // as the mixer's strip sets it: its group, the engine and its MIDI
  // follow, and the mixer shows it.
  void (*SetOutputLevel)(int32_t output, bool pan, int32_t value);
  // Drags the editor's selection out of the editor with a picture of the
  // area (the editor port's) as its image; returns once it was dropped
  // (a drop on the editor lands through DropEditorSelection) or cancelled.
  void (*RunSelectionDrag)(const Rect* area);
  // The Keyboard window's key velocity (1-127).
  uint8_t (*KeyboardVelocity)();
};
extern EditorWindowHooks gEditorWindows;
