// Shared fields of the event dialogs.
#include "windows/event_dialog_fields.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "editors/note_edit_times.h"
#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/modal_dialogs.h"
#include "windows/program_edit_dialog.h"

namespace {

// Turns ticks and lengths into the number items of event dialogs and back, and applies the outcome
// to the current track's event list. The three-part functions work on consecutive items, the first
// one given and the others found by the offsets below, so a dialog must number them in that order.
// EventDialogCommand gathers the items while the dialog still stands. RemoveTrackEventAt and
// MoveTrackEventTo change the track, both aiming gCurrentEvent at a byte offset first, and
// FinishEventDialogEdit closes the edit.
constexpr int32_t kMaxFieldText = 32;
constexpr int32_t kBeatItemOffset = 1, kClockItemOffset = 2;

}  // namespace

std::string DialogItemString(HWND dialog, int32_t item) {
  char text[kMaxFieldText];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

void ShowStartItems(HWND dialog, int32_t barItem, int32_t tick) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(tick, &bar, &beat, &clock);
  SetDlgItemInt(dialog, barItem, UINT(bar + 1), false);
  SetDlgItemInt(dialog, barItem + kBeatItemOffset, UINT(beat + 1), false);
  SetDlgItemInt(dialog, barItem + kClockItemOffset, UINT(clock), false);
}

int32_t ReadStartItems(HWND dialog, int32_t barItem, bool* clamped) {
  const std::string bar = DialogItemString(dialog, barItem);
  // The typed bar is turned into ticks first to find its meter, which the parser then needs: "5"
  // gives index 4 and the meter there, while text without a number counts as bar 1.
  const int32_t barStart = BarBeatClockToTicks(std::max(std::atoi(bar.c_str()), 1) - 1, 0, 0);
  const BarBeatClockFields start =
      ReadNoteEditStart(bar.c_str(), DialogItemString(dialog, barItem + kBeatItemOffset).c_str(),
                        DialogItemString(dialog, barItem + kClockItemOffset).c_str(), NoteEditMeterAt(barStart), clamped);
  return BarBeatClockToTicks(start.bar - 1, start.beat - 1, start.clock);
}

void ShowDurationItems(HWND dialog, int32_t barsItem, int32_t duration, int32_t tick) {
  const BarBeatClockFields fields = NoteEditDurationFields(duration, NoteEditMeterAt(tick));
  SetDlgItemInt(dialog, barsItem, UINT(fields.bar), false);
  SetDlgItemInt(dialog, barsItem + kBeatItemOffset, UINT(fields.beat), false);
  SetDlgItemInt(dialog, barsItem + kClockItemOffset, UINT(fields.clock), false);
}

int32_t ReadDurationItems(HWND dialog, int32_t barsItem, int32_t tick, bool* clamped, int32_t longest) {
  return ReadNoteEditDuration(DialogItemString(dialog, barsItem).c_str(),
                              DialogItemString(dialog, barsItem + kBeatItemOffset).c_str(),
                              DialogItemString(dialog, barsItem + kClockItemOffset).c_str(), NoteEditMeterAt(tick), clamped, longest);
}

int32_t ReadClampedItem(HWND dialog, int32_t item, int32_t low, int32_t high, bool* clamped) {
  const int32_t value = GetDialogItemNumber(dialog, item);
  const int32_t kept = std::clamp(value, low, high);
  // The flag is set but not cleared here, so one flag, false at the start, can gather several
  // items: 200 in 0..127 returns 127 and sets it.
  if (kept != value) *clamped = true;
  return kept;
}

void RemoveTrackEventAt(int32_t offset, int32_t size) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || offset + size > block.end - block.start) return;
  gCurrentEvent = reinterpret_cast<TrackEvent*>(block.start + offset);
  DeleteCurrentEvent();
  // Deleting the event leaves the block at its old size, so the spare bytes are cut off here; size
  // must be the length of the record deleted.
  TbHandleResize(gCurrentTrack->eventList, TbHandleSize(gCurrentTrack->eventList) - size);
  CacheTrackEventBytes(nullptr);
}

OSErr MoveTrackEventTo(int32_t offset, int32_t time) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || offset >= block.end - block.start) return kErrParam;
  auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
  const int32_t size = CheckedEventLength(e, block.end);
  if (size <= 0) return kErrRecordBadSize;
  // Deleting leaves the block its size, with room for the record at its
  // new place.
  std::vector<uint8_t> record(reinterpret_cast<uint8_t*>(e), reinterpret_cast<uint8_t*>(e) + size);
  // The new time goes into the copy; the record in the list keeps its old time until it is taken
  // out.
  reinterpret_cast<TrackEvent*>(record.data())->time = time;
  gCurrentEvent = e;
  DeleteCurrentEvent();
  return InsertEventBytes(time, record.data(), size);
}

intptr_t EventDialogCommand(HWND dialog, int32_t item, void (*readItems)(HWND), int32_t* action) {
  switch (item) {
    case kItemOk:
    case kProgramDeleteItem:
    case kProgramDuplicateItem:
      // The items are read before the dialog ends; Cancel skips this and leaves *action as the
      // caller set it.
      readItems(dialog);
      *action = item;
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

void FinishEventDialogEdit(int32_t action, OSErr status) {
  if (action == kProgramDeleteItem) {
    SetUndoKindDelete();
  } else {
    SetUndoKindDrag();
  }
  // Done for a failed edit too, since MoveTrackEventTo may have taken the event out before its
  // insertion failed.
  gEditors.MarkEditorSlotsDirty();
  if (status != noErr) ReportError(status);
}
