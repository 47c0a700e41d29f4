// The kinds of data only matter when chasing happens at all, so their
// boxes are dimmed while neither "On Play" nor "On Record" is ticked; the
// options themselves change only on OK.
#include "windows/chase_dialog.h"

#include "midi/playback/chase.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"

namespace {

// Either box is enough to enable items 3 to 8. The "all programs" box and the number items are
// left alone.
void EnableChaseKinds(HWND dialog) {
  const bool chasing = IsDlgButtonChecked(dialog, kChaseOnPlayItem) || IsDlgButtonChecked(dialog, kChaseOnRecordItem);
  for (int32_t item = kFirstChaseKindItem; item <= kLastChaseKindItem; ++item)
    EnableWindow(GetDlgItem(dialog, item), chasing);
}

void FillChaseDialog(HWND dialog) {
  ChaseDialogValues values{};
  ChaseOptionsToDialog(&values);
  // Index and item run in step: types[0] is item 3 and types[5] is item 8. StoreChaseDialog relies
  // on the same pairing, so a reordering has to be made in both.
  for (int32_t i = 0; i <= kLastChaseKindItem - kFirstChaseKindItem; ++i)
    CheckDlgButton(dialog, kFirstChaseKindItem + i, values.types[i] ? 1 : 0);
  CheckDlgButton(dialog, kChaseAllProgramsItem, values.allPrograms ? 1 : 0);
  CheckDlgButton(dialog, kChaseOnPlayItem, values.onPlay ? 1 : 0);
  CheckDlgButton(dialog, kChaseOnRecordItem, values.onRecord ? 1 : 0);
  // The last argument, false, has the number written as unsigned, here and for the two controllers
  // below.
  SetDlgItemInt(dialog, kChaseSysexDelayItem, UINT(values.sysexDelay), false);
  SetDlgItemInt(dialog, kChaseControllerLowItem, UINT(values.controllerLow), false);
  SetDlgItemInt(dialog, kChaseControllerHighItem, UINT(values.controllerHigh), false);
  // Has to follow the two "On" boxes, whose ticks decide the dimming.
  EnableChaseKinds(dialog);
}

// Dimmed boxes are read like the others, so the chosen kinds survive while chasing is switched off
// altogether.
void StoreChaseDialog(HWND dialog) {
  ChaseDialogValues values{};
  for (int32_t i = 0; i <= kLastChaseKindItem - kFirstChaseKindItem; ++i)
    values.types[i] = IsDlgButtonChecked(dialog, kFirstChaseKindItem + i) != 0;
  values.allPrograms = IsDlgButtonChecked(dialog, kChaseAllProgramsItem) != 0;
  values.onPlay = IsDlgButtonChecked(dialog, kChaseOnPlayItem) != 0;
  values.onRecord = IsDlgButtonChecked(dialog, kChaseOnRecordItem) != 0;
  values.sysexDelay = GetDialogItemNumber(dialog, kChaseSysexDelayItem);
  values.controllerLow = GetDialogItemNumber(dialog, kChaseControllerLowItem);
  values.controllerHigh = GetDialogItemNumber(dialog, kChaseControllerHighItem);
  // Handed over in one call once every item has been read.
  ChaseOptionsFromDialog(&values);
}

}  // namespace

// Each command is answered with 1, including those of items that need no action until OK reads
// them.
intptr_t ChaseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillChaseDialog(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kChaseOnPlayItem:
    case kChaseOnRecordItem:
      // Changes only the look of the dialog; Cancel therefore has nothing to undo.
      EnableChaseKinds(dialog);
      break;
    case kItemOk:
      // Stored before EndDialog, while the items are certain to be there to read.
      StoreChaseDialog(dialog);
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

int32_t RunChaseDialog() { return RunModalDialog(kChaseDialog, ChaseDialogProc, nullptr); }

// Drops the ending item, for callers that need not know whether OK or Cancel was chosen.
void EditChaseOptions() { RunChaseDialog(); }
