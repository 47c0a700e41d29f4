// Undo step names and the Edit menu's Undo and Redo texts.
#include "model/undo_menu.h"

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"

// Builds the Undo and Redo item texts from a prefix, the name of a step's kind and a shortcut
// text, all through SetItemText. SetCurrentUndoKind stores a kind in the current record and
// rewrites the Undo item at once; the SetUndoKind... functions call it with a fixed kind.
uint8_t gUndoShortcutText[16] = {};
uint8_t gRedoShortcutText[16] = {};

namespace {

// prefix + the kind's name (none for a negative kind) + shortcut, as the
// item's text.
void SetItemText(int16_t item, int16_t prefix, int32_t kind, ConstStringPtr shortcut) {
  Str255 text;
  // GetUndoPrefix hands out the shared gPascalScratch, so the prefix is copied before anything is
  // appended; kind 6 then adds entry 7 of the names.
  CopyPascalString(GetUndoPrefix(prefix), text);
  if (kind >= 0) AppendIndexedString(kUndoNameList, int16_t(kind), text);
  AppendPString(text, shortcut);
  gUserInterface.SetMenuItemPString(uint32_t(kEditMenu), item, text);
}

}  // namespace

StringPtr GetUndoPrefix(int16_t n) {
  // The entry is appended, so text left from an earlier use has to go first.
  gPascalScratch[0] = 0;
  return AppendIndexedString(kUndoPrefixList, n, gPascalScratch);
}

void SetUndoMenuText(const UndoRecord* record) {
  // Without a record the item falls back to the bare prefix and shortcut.
  SetItemText(kEditUndoItem, kUndoPrefix, record ? record->kind : kUndoKindNone, gUndoShortcutText);
}

void UpdateUndoRedoMenus() {
  SetUndoMenuText(GetCurrentUndoRecord());
  // With current equal to head no step is undone, and the Redo item keeps its text. Otherwise slot
  // current holds the step to redo: at current 3 and head 5, Undo names slot 2 and Redo slot 3.
  if (gUndoStore == nullptr || gUndoStore->current == gUndoStore->head) return;
  SetItemText(kEditRedoItem, kRedoPrefix, UndoSlot(gUndoStore->current)->kind, gRedoShortcutText);
}

void ResetUndoMenuTexts() {
  SetItemText(kEditUndoItem, kUndoPrefix, kUndoKindNone, gUndoShortcutText);
  SetItemText(kEditRedoItem, kRedoPrefix, kUndoKindNone, gRedoShortcutText);
}

void SetCurrentUndoKind(int32_t kind) {
  UndoRecord* record = GetCurrentUndoRecord();
  if (record == nullptr) return;
  record->kind = kind;
  SetUndoMenuText(record);
}

void SetUndoKindNameEdit() { SetCurrentUndoKind(kUndoKindNameEdit); }
void SetUndoKindRecord() { SetCurrentUndoKind(kUndoKindRecord); }
void SetUndoKindClear() { SetCurrentUndoKind(kUndoKindClear); }
void SetUndoKindTranspose() { SetCurrentUndoKind(kUndoKindTranspose); }
void SetUndoKindDelete() { SetCurrentUndoKind(kUndoKindDelete); }
void SetUndoKindInsert() { SetCurrentUndoKind(kUndoKindInsert); }
void SetUndoKindContinuous() { SetCurrentUndoKind(kUndoKindContinuous); }
void SetUndoKindPitchBend() { SetCurrentUndoKind(kUndoKindPitchBend); }
void SetUndoKindTempo() { SetCurrentUndoKind(kUndoKindTempo); }
void SetUndoKindSignatures() { SetCurrentUndoKind(kUndoKindSignatures); }
void SetUndoKindDrag() { SetCurrentUndoKind(kUndoKindDrag); }
void SetUndoKindGrow() { SetCurrentUndoKind(kUndoKindGrow); }
void SetUndoKindChangePorts() { SetCurrentUndoKind(kUndoKindChangePorts); }
void SetUndoKindCadrille() { SetCurrentUndoKind(kUndoKindCadrille); }
void SetUndoKindInsertPlugin() { SetCurrentUndoKind(kUndoKindInsertPlugin); }
void SetUndoKindMarkerEdit() { SetCurrentUndoKind(kUndoKindMarkerEdit); }
