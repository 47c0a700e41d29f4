// The Looping Options dialog's new loop.
#include "windows/looping_options_dialog.h"

#include <algorithm>

#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/modal_dialogs.h"
#include "windows/event_dialog_fields.h"

namespace {

constexpr int16_t kClampBeep = 1;
constexpr int32_t kFirstTick = 1;

LoopParameters gNewLoop{};
bool gInsertDeleteTime = false;

// The span a new loop starts from: the edit range, or the whole section.
void ProposedSpan(int32_t* from, int32_t* to) {
  const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : kFirstTick;
  const bool range = gSelectionEndTick > gSelectionStartTick;
  *from = range ? gSelectionStartTick : kFirstTick;
  *to = range ? gSelectionEndTick : length;
}

void FillLoopingDialog(HWND dialog) {
  int32_t from = 0, to = 0;
  ProposedSpan(&from, &to);
  ShowStartItems(dialog, kLoopFromItem, from);
  ShowStartItems(dialog, kLoopToItem, to);
  const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : kFirstTick;
  SetDlgItemInt(dialog, kLoopCountItem, UINT(ProposedLoopPasses(from, to, length)), false);
  CheckDlgButton(dialog, kLoopTimesRadio, 1);
  CheckDlgButton(dialog, kLoopEndlessRadio, 0);
  CheckDlgButton(dialog, kLoopInsertTimeItem, gInsertDeleteTime ? 1 : 0);
}

// The span and count as typed; false (with a beep) when the span is empty.
bool ReadLoopingDialog(HWND dialog) {
  bool clamped = false;
  gNewLoop.start = std::max(ReadStartItems(dialog, kLoopFromItem, &clamped), kFirstTick);
  gNewLoop.end = std::max(ReadStartItems(dialog, kLoopToItem, &clamped), kFirstTick);
  gNewLoop.count = IsDlgButtonChecked(dialog, kLoopEndlessRadio) != 0
                       ? 0
                       : ReadClampedItem(dialog, kLoopCountItem, 1, kMostLoopPasses, &clamped);
  gInsertDeleteTime = IsDlgButtonChecked(dialog, kLoopInsertTimeItem) != 0;
  if (clamped) SignalBeep(kClampBeep);
  if (gNewLoop.end > gNewLoop.start) return true;
  // A loop of no length would repeat nothing for ever.
  SignalBeep(kClampBeep);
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
  const int32_t item = RunModalDialog(kLoopingOptionsDialog, LoopingOptionsDialogProc, nullptr);
  if (item == kItemOk) RunUndoable(AddNewLoop);
  return item;
}
