// The Note Edit dialog: the edited note is read from the items on OK,
// Delete or Duplicate and written in one undo step.
#include "windows/note_edit_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/note_names.h"
#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_wrappers.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "windows/event_dialog_fields.h"

namespace {

// The velocity byte's top bit is kept as it was; the flags' spelling bits.
constexpr uint8_t kVelocityFlag = 0x80;
constexpr uint8_t kSpellingShift = 4, kSpellingMask = 0x70;
constexpr size_t kMaxNameLength = 31;

// The dialog runs without a context and the undo wrapper calls ApplyNoteEdit without arguments, so
// the note travels in this shared state: OpenNoteEditDialog fills it, ReadNoteDialog overwrites
// the note with the typed values, and ApplyNoteEdit writes it to the track.
struct NoteEdit {
  int32_t offset;  // of the edited note in the track's list
  NoteEvent note;
  int32_t action;
};
NoteEdit gNoteEdit{};

void FillNoteDialog(HWND dialog) {
  const NoteEvent& note = gNoteEdit.note;
  ShowStartItems(dialog, kNoteBarItem, note.time);
  ShowDurationItems(dialog, kNoteBarsItem, note.duration, note.time);
  uint8_t name[kMaxNameLength + 1] = {};
  // The name comes back with its length in the first byte, which is why the text is taken from
  // name + 1.
  FormatNoteName(name, note.pitch, int16_t((note.flags & kSpellingMask) >> kSpellingShift));
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  SetDlgItemText(dialog, kNoteNameItem, text.c_str());
  SetDlgItemInt(dialog, kNoteVelocityItem, UINT(note.velocity & kMidiDataMask), false);
  SetDlgItemInt(dialog, kNoteReleaseItem, UINT(note.releaseVelocity), false);
  SetDlgItemInt(dialog, kNoteChannelItem, UINT((note.status & 0x0F) + kFirstShownChannel), false);
}

// Every item read within its range; a beep when one was not.
void ReadNoteDialog(HWND dialog) {
  NoteEvent& note = gNoteEdit.note;
  bool clamped = false;
  // The start must be read before the duration, whose bars and beats are counted in the meter at
  // that time. The clamped flag is shared by all the reads, so several bad fields give one beep.
  note.time = ReadStartItems(dialog, kNoteBarItem, &clamped);
  note.duration = uint16_t(ReadDurationItems(dialog, kNoteBarsItem, note.time, &clamped));
  const int32_t channel = ReadClampedItem(dialog, kNoteChannelItem, kFirstShownChannel, kMidiChannelCount, &clamped);
  const int32_t velocity = ReadClampedItem(dialog, kNoteVelocityItem, 0, kMidiDataMask, &clamped);
  // Only the low seven bits are typed: a stored 0xC0 with 100 entered becomes 0xE4, its top bit
  // kept.
  note.velocity = uint8_t((note.velocity & kVelocityFlag) | velocity);
  note.releaseVelocity = uint8_t(ReadClampedItem(dialog, kNoteReleaseItem, 0, kMidiDataMask, &clamped));
  // Cut to 31 characters so that the length byte and the text fit the 32-byte buffer.
  const std::string text = DialogItemString(dialog, kNoteNameItem).substr(0, kMaxNameLength);
  uint8_t typed[kMaxNameLength + 1] = {uint8_t(text.size())};
  std::memcpy(typed + 1, text.data(), text.size());
  int16_t spelling = 0;
  const int32_t pitch = ParseNoteName(typed, &spelling);
  // The parsed pitch can lie outside the MIDI range; it is brought inside before it is narrowed to
  // a byte, and counts as clamped.
  const int32_t keptPitch = std::clamp(pitch, 0, kMidiDataMask);
  clamped |= keptPitch != pitch;
  note.pitch = uint8_t(keptPitch);
  note.status = uint8_t(kEventKindNote | (channel - kFirstShownChannel));
  note.flags = uint8_t(note.flags & ~kSpellingMask);
  if (clamped) SignalBeep(kClampedValueBeep);
}

void ApplyNoteEdit() {
  const NoteEdit& edit = gNoteEdit;
  BeginTrackEdit();
  OSErr status = noErr;
  // A change is a removal followed by an insertion, so that the note moves to the place its new
  // time calls for. Duplicate skips the removal and Delete the insertion. The offset is that of
  // the old note, so the removal has to come before the insertion can shift it.
  if (edit.action != kProgramDuplicateItem) RemoveTrackEventAt(edit.offset, kLongEventSize);
  if (edit.action != kProgramDeleteItem) {
    static_assert(sizeof gEventTemplate == sizeof edit.note);
    std::memcpy(&gEventTemplate, &edit.note, sizeof edit.note);
    status = InsertTemplateEventAt(edit.note.time);
    // The track must reach the note's last clock: time 100 with duration 24 ends at 123. A
    // duration of 0 counts as 1 and ends at 100.
    if (status == noErr) ExtendTrackEnd(edit.note.time + std::max<int32_t>(edit.note.duration, 1) - 1);
  }
  // Reached after a failed insertion too, so that each BeginTrackEdit is closed; the status is
  // reported afterwards.
  EndTrackEdit();
  FinishEventDialogEdit(edit.action, status);
}

}  // namespace

int32_t NoteEditItemMinimum(int32_t item) {
  switch (item) {
    case kNoteBarItem:
    case kNoteBeatItem:
    case kNoteChannelItem: return 1;
    default: return 0;
  }
}

int32_t NoteEditItemMaximum(int32_t item, int32_t beatsPerBar, int32_t clocksPerBeat) {
  // At least 1, since it divides below and a meter of zero beats or clocks would otherwise divide
  // by zero.
  const int32_t clocksPerBar = std::max(1, beatsPerBar * clocksPerBeat);
  switch (item) {
    case kNoteBarItem: return kNoteEditLastBar;
    case kNoteBeatItem:
    case kNoteBeatsItem: return beatsPerBar;
    case kNoteClockItem:
    case kNoteClocksItem: return clocksPerBeat;
    // Whole bars in the longest duration: with 4 beats of 480 clocks a bar has 1920, so 65535
    // clocks allow 34 bars.
    case kNoteBarsItem: return kNoteEditLongestDuration / clocksPerBar;
    case kNoteChannelItem: return kMidiChannelCount;
    default: return kMidiDataMask;
  }
}

// Start and duration are each turned into one clock count, stepped, and written back as three
// fields, so that a step past the last beat carries into the bar. The other fields step alone
// within their own range.
void StepNoteEditItem(HWND dialog, int32_t item, int32_t steps) {
  if (steps == 0 || GetDlgItem(dialog, item) == 0) return;
  bool clamped = false;
  // These range tests, and first + 1 for the beat below, need the three items of each group to
  // keep consecutive numbers in the order bar, beat, clock.
  const bool startField = item >= kNoteBarItem && item <= kNoteClockItem;
  const bool durationField = item >= kNoteBarsItem && item <= kNoteClocksItem;
  if (startField || durationField) {
    const int32_t start = ReadStartItems(dialog, kNoteBarItem, &clamped);
    const NoteEditMeter meter = NoteEditMeterAt(start);
    const int32_t first = startField ? kNoteBarItem : kNoteBarsItem;
    // In a meter of 4 beats of 480 clocks a step is worth 1920, 480 or 1 clocks. The 64-bit type
    // keeps the product and sum from overflowing before the clamp.
    const int64_t unit = item == first ? int64_t(meter.beatsPerBar) * meter.clocksPerBeat
                         : item == first + 1 ? int64_t(meter.clocksPerBeat)
                                             : 1;
    if (startField) {
      const int64_t moved = std::clamp<int64_t>(start + unit * steps, 1, INT32_MAX);
      ShowStartItems(dialog, kNoteBarItem, int32_t(moved));
    } else {
      const int32_t duration = ReadDurationItems(dialog, kNoteBarsItem, start, &clamped);
      const int64_t changed = std::clamp<int64_t>(duration + unit * steps, 0, kNoteEditLongestDuration);
      ShowDurationItems(dialog, kNoteBarsItem, int32_t(changed), start);
    }
    return;
  }
  if (item == kNoteNameItem) {
    const std::string text = DialogItemString(dialog, item).substr(0, kMaxNameLength);
    uint8_t typed[kMaxNameLength + 1] = {uint8_t(text.size())};
    std::memcpy(typed + 1, text.data(), text.size());
    int16_t spelling = 0;
    // The name is parsed to a pitch, stepped and formatted again with the spelling it was typed
    // in; the result stops at 0 and 127.
    const int32_t pitch = std::clamp(ParseNoteName(typed, &spelling) + steps, 0, kMidiDataMask);
    uint8_t name[kMaxNameLength + 1] = {};
    FormatNoteName(name, int16_t(pitch), spelling);
    SetDlgItemText(dialog, item, std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
    return;
  }
  const NoteEditMeter meter = NoteEditMeterAt(ReadStartItems(dialog, kNoteBarItem, &clamped));
  const int32_t value = std::clamp(GetDialogItemNumber(dialog, item) + steps, NoteEditItemMinimum(item),
                                   NoteEditItemMaximum(item, meter.beatsPerBar, meter.clocksPerBeat));
  SetDlgItemInt(dialog, item, UINT(value), false);
}

bool StepFocusedNoteEditItem(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t sender = 0;
  const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender);
  if (delta == 0) return false;
  // The field with the focus is stepped, whichever control sent the message; when the focus is on
  // no direct child of the dialog, the message is left alone.
  const HWND focus = GetFocus();
  if (focus == 0 || GetParent(focus) != dialog) return false;
  // Only the sign of the delta counts, so a fast wheel turn in one message is still one step.
  StepNoteEditItem(dialog, GetDlgCtrlID(focus), delta > 0 ? 1 : -1);
  return true;
}

intptr_t NoteEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillNoteDialog(dialog);
    return 1;
  }
  if (StepFocusedNoteEditItem(dialog, message, wParam, lParam)) return 1;
  if (message != WM_COMMAND) return 0;
  return EventDialogCommand(dialog, LOWORD(wParam), ReadNoteDialog, &gNoteEdit.action);
}

int32_t OpenNoteEditDialog() {
  const EventBlock block = CurrentTrackEventBlock();
  auto* at = reinterpret_cast<uint8_t*>(gCurrentEvent);
  // The order of these tests matters: the event's status is read once it is known that a whole
  // event lies inside the track's block.
  if (block.start == nullptr || at < block.start || at + kLongEventSize > block.end ||
      (gCurrentEvent->status & 0xF0) != kEventKindNote) {
    return kItemCancel;
  }
  // Kept as an offset from the start of the track's events, the form in which ApplyNoteEdit
  // removes it.
  gNoteEdit.offset = int32_t(at - block.start);
  std::memcpy(&gNoteEdit.note, at, sizeof gNoteEdit.note);
  gNoteEdit.action = kItemCancel;
  const int32_t item = RunModalDialog(kNoteEditDialog, NoteEditDialogProc, nullptr);
  if (item != kItemCancel) RunUndoableCurrentTrack(ApplyNoteEdit);
  return item;
}
