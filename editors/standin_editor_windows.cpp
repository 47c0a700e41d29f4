// STAND-IN(windows): the editor's dialogs and menus until the window layer
// fills gEditorWindows at start-up: nothing opens, so a double click on a
// note, a program change, a marker or an audio region, the header's menus,
// a pane's track rename, a track pane's measures box and the output's
// volume and pan boxes change nothing,
// the selection is never dragged out of the editor, and the key column
// plays at the Keyboard window's starting velocity.
#include "core/hook_slots.h"
#include "editors/editor_window_hooks.h"
#include "generators/generator_settings.h"
#include "ui/in_place_edit.h"

namespace {

int32_t NoNoteEditDialog() { return 0; }
void NoMarkerDialog(int32_t, int32_t, bool) {}
bool NoMenu() { return false; }
int16_t NoRename() { return kEditEndOther; }
void NoPluginMenu(int32_t, bool) {}
int32_t NoRegionEditDialog(int64_t) { return -1; }
void NoDialog() {}
void NoOutputLevel(int32_t, bool, int32_t) {}
void NoSelectionDrag(const Rect*) {}
uint8_t StartingKeyboardVelocity() { return uint8_t(kStartingKeyboardVelocity); }

constexpr auto kEditorWindowSlots = [](auto&& slot) {
  slot("OpenNoteEditDialog", &EditorWindowHooks::OpenNoteEditDialog, NoNoteEditDialog);
  slot("OpenProgramEditDialog", &EditorWindowHooks::OpenProgramEditDialog, NoNoteEditDialog);
  slot("EditMarker", &EditorWindowHooks::EditMarker, NoMarkerDialog);
  slot("RunTrackContextMenu", &EditorWindowHooks::RunTrackContextMenu, NoMenu);
  slot("RenameTrackInPlace", &EditorWindowHooks::RenameTrackInPlace, NoRename);
  slot("RunTrackOutputPopup", &EditorWindowHooks::RunTrackOutputPopup, NoMenu);
  slot("RunTrackInsertPluginMenu", &EditorWindowHooks::RunTrackInsertPluginMenu, NoPluginMenu);
  slot("RunFavoriteControllersDialog", &EditorWindowHooks::RunFavoriteControllersDialog, NoDialog);
  slot("OpenRegionEditDialog", &EditorWindowHooks::OpenRegionEditDialog, NoRegionEditDialog);
  slot("DragTrackBars", &EditorWindowHooks::DragTrackBars, NoDialog);
  slot("SetOutputLevel", &EditorWindowHooks::SetOutputLevel, NoOutputLevel);
  slot("RunSelectionDrag", &EditorWindowHooks::RunSelectionDrag, NoSelectionDrag);
  slot("KeyboardVelocity", &EditorWindowHooks::KeyboardVelocity, StartingKeyboardVelocity);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(EditorWindowHooks, gEditorWindows, kEditorWindowSlots);
