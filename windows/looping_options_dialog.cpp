// The Looping Options dialog: a new loop, or an existing one's count.
#include "windows/looping_options_dialog.h"

#include <algorithm>

#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "windows/event_dialog_fields.h"

namespace {

constexpr int32_t kFirstTick = 1;

LoopParameters gNewLoop{};
bool gInsertDeleteTime = false;
// The current track's loop the dialog edits; kNewLoop for a new one.
constexpr int32_t kNewLoop = -1;
int32_t gEditedLoop = kNewLoop;
constexpr int32_t kSpanItemCount = 3;  // bar, beat, clock

// The edited loop's entry, or null.
const LoopEntry* EditedLoopEntry() {
  if (gEditedLoop == kNewLoop || gCurrentTrack == nullptr) return nullptr;
  const LoopRecordView view = ViewLoopRecord(gCurrentTrack->loopRecord);
  return gEditedLoop < view.count ? &view.entries[gEditedLoop] : nullptr;
}

// The span a new loop starts from: the edit range, or the whole section.
void ProposedSpan(int32_t* from, int32_t* to) {
  const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : kFirstTick;
  const bool range = gSelectionEndTick > gSelectionStartTick;
  *from = range ? gSelectionStartTick : kFirstTick;
  *to = range ? gSelectionEndTick : length;
}

void FillLoopingDialog(HWND dialog) {
  int32_t from = 0, to = 0, count = 0;
  const LoopEntry* entry = EditedLoopEntry();
  if (entry != nullptr) {
    from = entry->start;
    to = entry->end;
    count = entry->count;
    // An existing loop keeps its span: only its count changes here.
    for (int32_t i = 0; i < kSpanItemCount; ++i) {
      EnableWindow(GetDlgItem(dialog, kLoopFromItem + i), false);
      EnableWindow(GetDlgItem(dialog, kLoopToItem + i), false);
    }
  } else {
    ProposedSpan(&from, &to);
    const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : kFirstTick;
    count = ProposedLoopPasses(from, to, length);
  }
  ShowStartItems(dialog, kLoopFromItem, from);
  ShowStartItems(dialog, kLoopToItem, to);
  // An endless loop proposes one pass should it be counted again.
  SetDlgItemInt(dialog, kLoopCountItem, UINT(std::max(count, 1)), false);
  CheckDlgButton(dialog, kLoopTimesRadio, count > 0 ? 1 : 0);
  CheckDlgButton(dialog, kLoopEndlessRadio, count > 0 ? 0 : 1);
  CheckDlgButton(dialog, kLoopInsertTimeItem, gInsertDeleteTime ? 1 : 0);
}

// The span and count as typed; false (with a beep) when the span is empty.
bool ReadLoopingDialog(HWND dialog) {
  bool clamped = false;
  if (const LoopEntry* entry = EditedLoopEntry()) {
    gNewLoop.start = entry->start;
    gNewLoop.end = entry->end;
  } else {
    gNewLoop.start = std::max(ReadStartItems(dialog, kLoopFromItem, &clamped), kFirstTick);
    gNewLoop.end = std::max(ReadStartItems(dialog, kLoopToItem, &clamped), kFirstTick);
  }
  gNewLoop.count = IsDlgButtonChecked(dialog, kLoopEndlessRadio) != 0
                       ? 0
                       : ReadClampedItem(dialog, kLoopCountItem, 1, kMostLoopPasses, &clamped);
  gInsertDeleteTime = IsDlgButtonChecked(dialog, kLoopInsertTimeItem) != 0;
  if (clamped) SignalBeep(kClampedValueBeep);
  if (gNewLoop.end > gNewLoop.start) return true;
  // A loop of no length would repeat nothing for ever.
  SignalBeep(kClampedValueBeep);
  return false;
}

int32_t AddLoopToTrack(void*, Track* track) {
  if (AddLoopEntry(&gNewLoop, track) != 0) gWalkAbort = 1;
  return 0;
}

void AddNewLoop() {
  StopPlaybackForEdit(0);
  ForEachTrackRecord(AddLoopToTrack, nullptr, true);
  SetUndoKindInsert();
  gEditors.MarkEditorSlotsDirty();
}

// The edited loop takes the new count; with Insert / Delete Time the
// track's events after the loop move by the change of its played length.
void ReplaceEditedLoop() {
  StopPlaybackForEdit(0);
  SetLoopEntry(gNewLoop.end, gNewLoop.start, gNewLoop.count, gEditedLoop, gInsertDeleteTime);
  SetUndoKindInsert();
  gEditors.MarkEditorSlotsDirty();
}

}  // namespace

int32_t ProposedLoopPasses(int32_t from, int32_t to, int32_t sectionLength) {
  if (to <= from) return 1;
  return std::clamp((sectionLength - from) / (to - from), 1, kMostLoopPasses);
}

intptr_t LoopingOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillLoopingDialog(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kLoopTimesRadio:
    case kLoopEndlessRadio:
      CheckDlgButton(dialog, kLoopTimesRadio, item == kLoopTimesRadio ? 1 : 0);
      CheckDlgButton(dialog, kLoopEndlessRadio, item == kLoopEndlessRadio ? 1 : 0);
      break;
    case kItemOk:
      if (ReadLoopingDialog(dialog)) EndDialog(dialog, item);
      break;
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
}

int32_t RunNewLoopDialog() {
  gEditedLoop = kNewLoop;
  const int32_t item = RunModalDialog(kLoopingOptionsDialog, LoopingOptionsDialogProc, nullptr);
  if (item == kItemOk) RunUndoable(AddNewLoop);
  return item;
}

int32_t RunLoopDialogForLoop(int32_t loop) {
  if (gCurrentTrack == nullptr || loop < 0 || loop >= ViewLoopRecord(gCurrentTrack->loopRecord).count) {
    return kItemCancel;
  }
  gEditedLoop = loop;
  const int32_t item = RunModalDialog(kLoopingOptionsDialog, LoopingOptionsDialogProc, nullptr);
  if (item == kItemOk) {
    RunUndoableCurrentTrack(ReplaceEditedLoop);
    gDocumentDirty = 1;
  }
  gEditedLoop = kNewLoop;
  return item;
}
