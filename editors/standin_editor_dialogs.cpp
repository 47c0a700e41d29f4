// STAND-IN(windows): the editor's dialogs until the window layer fills
// gEditorDialogs at start-up: no dialog opens, so a double click on a note
// or a marker changes nothing.
#include "core/hook_slots.h"
#include "editors/editor_dialog_hooks.h"

namespace {

int32_t NoNoteEditDialog() { return 0; }
void NoMarkerDialog(int32_t, int32_t, bool) {}

constexpr auto kEditorDialogSlots = [](auto&& slot) {
  slot("OpenNoteEditDialog", &EditorDialogHooks::OpenNoteEditDialog, NoNoteEditDialog);
  slot("EditMarker", &EditorDialogHooks::EditMarker, NoMarkerDialog);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(EditorDialogHooks, gEditorDialogs, kEditorDialogSlots);
