// The Program dialog: the edited program change is read from the items on
// OK, Delete or Duplicate and written in one undo step.
#include "windows/program_edit_dialog.h"

#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_wrappers.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/modal_dialogs.h"
#include "windows/event_dialog_fields.h"
#include "windows/note_edit_dialog.h"

namespace {


// What the dialog edits and what it asks for.
struct ProgramEdit {
  int32_t offset;  // of the edited event in the track's list
  int32_t time;
  uint8_t channel;  // 0..15
  uint8_t program;
  int32_t action;   // the item that ended the dialog
};
ProgramEdit gProgramEdit{};

void FillProgramDialog(HWND dialog) {
  ShowStartItems(dialog, kProgramBarItem, gProgramEdit.time);
  SetDlgItemInt(dialog, kProgramChannelItem, UINT(gProgramEdit.channel + kFirstShownChannel), false);
  SetDlgItemInt(dialog, kProgramNumberItem, UINT(gProgramEdit.program), false);
}

// Every item read within its range; a beep when one was not.
void ReadProgramDialog(HWND dialog) {
  bool clamped = false;
  gProgramEdit.time = ReadStartItems(dialog, kProgramBarItem, &clamped);
  gProgramEdit.channel =
      uint8_t(ReadClampedItem(dialog, kProgramChannelItem, kFirstShownChannel, kMidiChannelCount, &clamped) - kFirstShownChannel);
  gProgramEdit.program = uint8_t(ReadClampedItem(dialog, kProgramNumberItem, 0, kMidiDataMask, &clamped));
  if (clamped) SignalBeep(kClampedValueBeep);
}

void ApplyProgramEdit() {
  const ProgramEdit& edit = gProgramEdit;
  BeginTrackEdit();
  OSErr status = noErr;
  if (edit.action != kProgramDuplicateItem) RemoveTrackEventAt(edit.offset, kShortEventSize);
  if (edit.action != kProgramDeleteItem) {
    // A program change's second byte 128 says it carries no bank.
    status = InsertShortEvent(edit.time, kEventKindProgram, edit.channel, edit.program, kMidiDataRange);
    if (status == noErr) ExtendTrackEnd(edit.time);
  }
  EndTrackEdit();
  FinishEventDialogEdit(edit.action, status);
}

}  // namespace

// The wheel steps the fields as in the Note Edit dialog, whose numbers
// the start and channel fields share.
static_assert(kProgramBarItem == kNoteBarItem && kProgramBeatItem == kNoteBeatItem &&
              kProgramClockItem == kNoteClockItem && kProgramChannelItem == kNoteChannelItem);

intptr_t ProgramDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillProgramDialog(dialog);
    return 1;
  }
  if (StepFocusedNoteEditItem(dialog, message, wParam, lParam)) return 1;
  if (message != WM_COMMAND) return 0;
  return EventDialogCommand(dialog, LOWORD(wParam), ReadProgramDialog, &gProgramEdit.action);
}

int32_t OpenProgramEditDialog() {
  const EventBlock block = CurrentTrackEventBlock();
  auto* at = reinterpret_cast<uint8_t*>(gCurrentEvent);
  if (block.start == nullptr || at < block.start || at + kShortEventSize > block.end ||
      (gCurrentEvent->status & 0xF0) != kEventKindProgram) {
    return kItemCancel;
  }
  const auto* event = reinterpret_cast<const ShortEvent*>(gCurrentEvent);
  gProgramEdit = {int32_t(at - block.start), event->time, uint8_t(event->status & 0x0F), event->data1, kItemCancel};
  const int32_t item = RunModalDialog(kProgramDialog, ProgramDialogProc, nullptr);
  if (item != kItemCancel) RunUndoableCurrentTrack(ApplyProgramEdit);
  return item;
}
