// The Program dialog: the edited program change is read from the items on
// OK, Delete or Duplicate and written in one undo step.
#include "windows/program_edit_dialog.h"

#include <algorithm>
#include <string>

#include "core/user_feedback.h"
#include "editors/note_edit_times.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/modal_dialogs.h"

namespace {

constexpr int16_t kClampBeep = 1;
constexpr int32_t kFirstChannel = 1;
constexpr int32_t kMaxFieldText = 32;

// What the dialog edits and what it asks for.
struct ProgramEdit {
  int32_t offset;  // of the edited event in the track's list
  int32_t time;
  uint8_t channel;  // 0..15
  uint8_t program;
  int32_t action;   // the item that ended the dialog
};
ProgramEdit gProgramEdit{};

std::string ItemText(HWND dialog, int32_t item) {
  char text[kMaxFieldText];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

// The meter of the bar typed: its beats and clocks a beat.
NoteEditMeter MeterOfBar(int32_t bar) {
  ConductorState state{};
  int32_t b = 0, beat = 0, clock = 0;
  TicksToBarBeatClockInSection(gCurrentSection, &state, BarBeatClockToTicks(std::max(bar, 1) - 1, 0, 0), &b, &beat,
                               &clock);
  return {std::max(state.beatsPerBar, 1), std::max(state.clocksPerBeat, 1)};
}

void FillProgramDialog(HWND dialog) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(gProgramEdit.time, &bar, &beat, &clock);
  SetDlgItemInt(dialog, kProgramBarItem, UINT(bar + 1), false);
  SetDlgItemInt(dialog, kProgramBeatItem, UINT(beat + 1), false);
  SetDlgItemInt(dialog, kProgramClockItem, UINT(clock), false);
  SetDlgItemInt(dialog, kProgramChannelItem, UINT(gProgramEdit.channel + kFirstChannel), false);
  SetDlgItemInt(dialog, kProgramNumberItem, UINT(gProgramEdit.program), false);
}

// Every item read within its range; a beep when one was not.
void ReadProgramDialog(HWND dialog) {
  bool clamped = false;
  const std::string bar = ItemText(dialog, kProgramBarItem);
  const NoteEditMeter meter = MeterOfBar(std::atoi(bar.c_str()));
  const BarBeatClockFields start = ReadNoteEditStart(bar.c_str(), ItemText(dialog, kProgramBeatItem).c_str(),
                                                     ItemText(dialog, kProgramClockItem).c_str(), meter, &clamped);
  gProgramEdit.time = BarBeatClockToTicks(start.bar - 1, start.beat - 1, start.clock);
  const int32_t channel = GetDialogItemNumber(dialog, kProgramChannelItem);
  const int32_t program = GetDialogItemNumber(dialog, kProgramNumberItem);
  const int32_t keptChannel = std::clamp(channel, kFirstChannel, kMidiChannelCount);
  const int32_t keptProgram = std::clamp(program, 0, kMidiDataMask);
  clamped |= keptChannel != channel || keptProgram != program;
  gProgramEdit.channel = uint8_t(keptChannel - kFirstChannel);
  gProgramEdit.program = uint8_t(keptProgram);
  if (clamped) SignalBeep(kClampBeep);
}

// The edited event taken out of the list, which shrinks by its size.
void RemoveEditedEvent() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || gProgramEdit.offset + kShortEventSize > block.end - block.start) return;
  gCurrentEvent = reinterpret_cast<TrackEvent*>(block.start + gProgramEdit.offset);
  DeleteCurrentEvent();
  TbHandleResize(gCurrentTrack->eventList, TbHandleSize(gCurrentTrack->eventList) - kShortEventSize);
  CacheTrackEventBytes(nullptr);
}

void ApplyProgramEdit() {
  const ProgramEdit& edit = gProgramEdit;
  BeginTrackEdit();
  OSErr status = noErr;
  if (edit.action != kProgramDuplicateItem) RemoveEditedEvent();
  if (edit.action != kProgramDeleteItem) {
    // A program change's second byte 128 says it carries no bank.
    status = InsertShortEvent(edit.time, kEventKindProgram, edit.channel, edit.program, kMidiDataRange);
    if (status == noErr) ExtendTrackEnd(edit.time);
  }
  EndTrackEdit();
  if (edit.action == kProgramDeleteItem) {
    SetUndoKindDelete();
  } else {
    SetUndoKindDrag();
  }
  gEditors.MarkEditorSlotsDirty();
  if (status != noErr) ReportError(status);
}

}  // namespace

intptr_t ProgramDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillProgramDialog(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kItemOk:
    case kProgramDeleteItem:
    case kProgramDuplicateItem:
      ReadProgramDialog(dialog);
      gProgramEdit.action = item;
      EndDialog(dialog, item);
      break;
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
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
