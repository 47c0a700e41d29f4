// What the graphic editor's clicks open in the window layer above the
// editors: the Note Edit dialog on the note a double click hit, and the
// marker dialog on a marker of the strip or on a new one. The windows fill
// gEditorDialogs at start-up; until then the defaults answer
// (editors/standin_editor_dialogs.cpp).
#pragma once
#include <cstdint>

struct EditorDialogHooks {
  // The Note Edit dialog on gCurrentEvent of the current track; the item
  // that ended it.
  int32_t (*OpenNoteEditDialog)();
  // The marker dialog for the marker of the index (existing) or for a new
  // marker at the time.
  void (*EditMarker)(int32_t time, int32_t index, bool existing);
};
extern EditorDialogHooks gEditorDialogs;
