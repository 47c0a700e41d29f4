// Nothing is stored before OK: Cancel leaves every setting as it was. The
// loop recording flags are told to the engine only when one of the loop
// items was touched.
#include "windows/record_play_setup_dialog.h"

#include <algorithm>

#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "midi/recording/recording.h"
#include "model/commands_hooks.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/windows_hooks.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// One static instance serves the dialog, so only one can be open at a time. Fill resets it each
// time the dialog starts.
struct RecordPlayDialogState {
  bool filling;       // the dialog sets its own fields: no change of the user's
  bool loopChanged;
  int32_t barsField;  // the bars field the arrows step
};
RecordPlayDialogState gRecordPlayDialog{};

// A loop recording may add tracks up to the last track number.
int32_t MostLoopTracks() { return std::max(kMaxTrackNumber + 1 - gCurrentTrackNumber, 1); }

void Fill(HWND dialog) {
  // The filling flag is up before the first field is set, because SetDlgItemInt sends EN_CHANGE at
  // once. Without it, filling the bars would choose Count-off and filling the tracks would mark
  // the loop as changed.
  gRecordPlayDialog = RecordPlayDialogState{true, false, kBarsBeforeRecordItem};
  const int32_t mode = gCountOffMode & kCountOffModeMask;
  CheckRadioButton(dialog, kNoCountOffItem, kWaitForNoteItem,
                   mode == kCountOff ? kCountOffItem : mode == kCountOffWaitForNote ? kWaitForNoteItem : kNoCountOffItem);
  SetDlgItemInt(dialog, kBarsBeforeRecordItem, UINT(gCountOffBarsBeforeRecord), false);
  SetDlgItemInt(dialog, kBarsBeforePlayItem, UINT(gCountOffBarsBeforePlay), false);
  SendDlgItemMessage(dialog, kBarsArrowsItem, UDM_SETRANGE32, 0, kMostCountOffBars);
  const bool songBuilding = (gEngineEvents.load() & kEngineSongBuilding) != 0;
  CheckRadioButton(dialog, kMultipleTakeItem, kSongBuildingItem, songBuilding ? kSongBuildingItem : kMultipleTakeItem);
  // The stored number may be too high for the current track, so it is shown within today's limit.
  // That limit is never below 1, which keeps the clamp's range valid even on the last track.
  SetDlgItemInt(dialog, kLoopTracksItem, UINT(std::clamp(gMaxTakeTracks, 1, MostLoopTracks())), false);
  SendDlgItemMessage(dialog, kLoopTracksArrowsItem, UDM_SETRANGE32, 1, MostLoopTracks());
  CheckRadioButton(dialog, kReplaceItem, kOverdubItem, (gRecordOptions & kRecordOverdub) ? kOverdubItem : kReplaceItem);
  CheckDlgButton(dialog, kInputQuantizeCheckItem, (gInputQuantizeOptions & kInputQuantizeOn) ? 1 : 0);
  CheckDlgButton(dialog, kAutomationRecordItem, (gRecordOptions & kRecordEnablesAutomation) ? 1 : 0);
  gRecordPlayDialog.filling = false;
}

// Returns the byte with one bit set or cleared and the rest unchanged: 5 with bit 2 on gives 7,
// and 7 with bit 2 off gives 5.
uint8_t WithBit(uint8_t byte, uint8_t bit, bool on) { return uint8_t(on ? byte | bit : byte & ~bit); }

void StoreRecordPlaySetup(HWND dialog) {
  uint8_t mode = kCountOffNone;
  if (IsDlgButtonChecked(dialog, kWaitForNoteItem)) {
    mode = kCountOffWaitForNote;
  } else if (IsDlgButtonChecked(dialog, kCountOffItem)) {
    mode = kCountOff;
  }
  // Only the mode bits are replaced; whatever else the byte holds is kept.
  gCountOffMode = uint8_t((gCountOffMode & ~kCountOffModeMask) | mode);
  gRecordOptions = WithBit(gRecordOptions, kRecordOverdub, IsDlgButtonChecked(dialog, kOverdubItem) != 0);
  gRecordOptions = WithBit(gRecordOptions, kRecordEnablesAutomation, IsDlgButtonChecked(dialog, kAutomationRecordItem) != 0);
  // The arrows keep to the range, but typed numbers need not, so each is clamped again when
  // stored.
  gCountOffBarsBeforeRecord = std::clamp(GetDialogItemNumber(dialog, kBarsBeforeRecordItem), 0, kMostCountOffBars);
  gCountOffBarsBeforePlay = std::clamp(GetDialogItemNumber(dialog, kBarsBeforePlayItem), 0, kMostCountOffBars);
  gWindows.UpdateTransportStatus();
  gMaxTakeTracks = std::clamp(GetDialogItemNumber(dialog, kLoopTracksItem), 1, MostLoopTracks());
  // Both changes are made on a local copy and stored once, so the engine does not see the
  // song-building choice without the loop flag. The loop flag is only ever added here, never
  // cleared.
  uint8_t events = WithBit(gEngineEvents.load(), kEngineSongBuilding, IsDlgButtonChecked(dialog, kSongBuildingItem) != 0);
  if (gRecordPlayDialog.loopChanged) events |= kEngineLoopRecording;
  gEngineEvents.store(events);
  gInputQuantizeOptions =
      WithBit(gInputQuantizeOptions, kInputQuantizeOn, IsDlgButtonChecked(dialog, kInputQuantizeCheckItem) != 0);
}

// The arrows step the field they serve within its range.
void StepRecordPlayArrows(HWND dialog, int32_t arrows, int32_t delta) {
  // The new value goes in through SetDlgItemInt, whose EN_CHANGE counts as the user's own edit.
  // Stepping the bars therefore also chooses Count-off, and stepping the tracks marks the loop as
  // changed.
  const bool bars = arrows == kBarsArrowsItem;
  const int32_t field = bars ? gRecordPlayDialog.barsField : kLoopTracksItem;
  const int32_t low = bars ? 0 : 1, high = bars ? kMostCountOffBars : MostLoopTracks();
  SetDlgItemInt(dialog, field, UINT(std::clamp(GetDialogItemNumber(dialog, field) + delta, low, high)), false);
}

void RecordPlayCommand(HWND dialog, int32_t item, int32_t code) {
  switch (item) {
    case kBarsBeforeRecordItem:
    case kBarsBeforePlayItem:
      // One pair of arrows serves both bars fields, so the last one to get the focus is
      // remembered. Until then it is the field for recording.
      if (code == EN_SETFOCUS) gRecordPlayDialog.barsField = item;
      if (code == EN_CHANGE && !gRecordPlayDialog.filling) CheckRadioButton(dialog, kNoCountOffItem, kWaitForNoteItem, kCountOffItem);
      break;
    case kLoopTracksItem:
      if (code == EN_CHANGE && !gRecordPlayDialog.filling) gRecordPlayDialog.loopChanged = true;
      break;
    case kMultipleTakeItem:
    case kSongBuildingItem:
      // A click counts as a change even when it picks the button that was already chosen.
      gRecordPlayDialog.loopChanged = true;
      break;
    case kInputQuantizeItem:
      // The dialog takes no input while the other one runs over it. Afterwards the quantize box is
      // checked however that dialog ended, but the option itself is stored only on OK.
      EnableWindow(dialog, false);
      gCommands.RunInputQuantizeDialog();
      EnableWindow(dialog, true);
      CheckDlgButton(dialog, kInputQuantizeCheckItem, 1);
      break;
    case kItemOk:
      StoreRecordPlaySetup(dialog);
      EndDialog(dialog, item);
      break;
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
}

}  // namespace

intptr_t RecordPlaySetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  // Arrow steps are taken before the ordinary messages. Those of an unknown control are left to
  // the default handling.
  if (TakeArrowStep(message, lParam, &arrows, &delta)) {
    if (arrows != kBarsArrowsItem && arrows != kLoopTracksArrowsItem) return 0;
    StepRecordPlayArrows(dialog, arrows, delta);
    return 1;
  }
  if (message == WM_INITDIALOG) Fill(dialog);
  if (message == WM_COMMAND) RecordPlayCommand(dialog, LOWORD(wParam), HIWORD(wParam));
  return message == WM_INITDIALOG || message == WM_COMMAND ? 1 : 0;
}

int32_t RunRecordPlaySetupDialog() {
  const int32_t item = RunModalDialog(kRecordPlaySetupDialog, RecordPlaySetupDialogProc, nullptr);
  // By now the OK handler has put the values into the globals, before it ended the dialog, so this
  // saves the new ones. After Cancel there is nothing to save.
  if (item == kItemOk) SaveRecordPlaySetup();
  return item;
}
