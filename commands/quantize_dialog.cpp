/*
 * Puts a caller's quantize settings record into a modal dialog and takes the user's changes back.
 * RunQuantizeDialog parks the record's pointer in gDialogSettings while the dialog is open,
 * because the dialog procedure is handed no record of its own. The procedure fills the items from
 * it on WM_INITDIALOG and writes them back on OK alone, so a cancelled dialog leaves the record as
 * it was.
 */
#include "commands/quantize_dialog.h"

#include <algorithm>

#include "commands/edit_commands.h"
#include "commands/input_quantize_store.h"
#include "commands/quantize.h"
#include "docs/preferences_resources.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"

namespace {


// The settings the open dialog edits.
QuantizeSettings* gDialogSettings = nullptr;

void FillQuantizeDialog(HWND dialog, const QuantizeSettings& s) {
  CheckDlgButton(dialog, kQuantizeAttacksItem, (s.flags & kQuantizeAttacks) ? 1 : 0);
  CheckDlgButton(dialog, kQuantizeReleasesItem, (s.flags & kQuantizeReleases) ? 1 : 0);
  CheckDlgButton(dialog, kQuantizeTripletsItem, (s.triplets & kQuantizeRecognizeTriplets) ? 1 : 0);
  // Checked whatever mode the record holds, since storing puts the record in grid mode.
  CheckDlgButton(dialog, kQuantizeToGridItem, 1);
  // The items are written as unsigned numbers: without the floor of 0, a negative value would show
  // as one in the billions.
  SetDlgItemInt(dialog, kQuantizeGridItem, UINT(std::max(s.grid, 0)), false);
  SetDlgItemInt(dialog, kQuantizeStrengthItem, UINT(std::max<int32_t>(s.strength, 0)), false);
  SetDlgItemInt(dialog, kQuantizeSwingItem, UINT(std::max<int32_t>(s.swing, 0)), false);
}

void StoreQuantizeDialog(HWND dialog, QuantizeSettings* s) {
  // The chord and loop-from-bar bits have no item here, so they are carried over unchanged.
  uint8_t flags = uint8_t(s->flags & ~(kQuantizeAttacks | kQuantizeReleases));
  if (IsDlgButtonChecked(dialog, kQuantizeAttacksItem)) flags |= kQuantizeAttacks;
  if (IsDlgButtonChecked(dialog, kQuantizeReleasesItem)) flags |= kQuantizeReleases;
  s->flags = flags;
  s->triplets = IsDlgButtonChecked(dialog, kQuantizeTripletsItem) ? kQuantizeRecognizeTriplets : 0;
  s->mode = kQuantizeToGrid;
  // A grid of 0 is accepted and means none: QuantizeSelectedTracks then returns before touching a
  // track.
  s->grid = std::clamp(GetDialogItemNumber(dialog, kQuantizeGridItem), 0, kMaxQuantizeGrid);
  // Above 100 a time overshoots: at 200, tick 100 with its target at 110 lands on 120.
  s->strength = int16_t(std::clamp(GetDialogItemNumber(dialog, kQuantizeStrengthItem), 0, kMaxQuantizeStrength));
  s->swing = int16_t(std::clamp(GetDialogItemNumber(dialog, kQuantizeSwingItem), 0, kMaxQuantizeSwing));
}

}  // namespace

intptr_t QuantizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillQuantizeDialog(dialog, *gDialogSettings);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kItemOk:
      StoreQuantizeDialog(dialog, gDialogSettings);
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

int32_t RunQuantizeDialog(QuantizeSettings* settings, bool applyNow) {
  gDialogSettings = settings;
  const int32_t item = RunModalDialog(kQuantizeDialog, QuantizeDialogProc, nullptr);
  gDialogSettings = nullptr;
  if (item == kItemOk && applyNow) RunQuantizeCommand(settings);
  return item;
}

void RunInputQuantizeDialog() {
  if (RunQuantizeDialog(&gInputQuantizeSettings, false) != kItemOk) return;
  // The recording's settings are kept with the preferences.
  ReportPrefsRecordWrite(StoreInputQuantizeSettings());
}

void QuantizeFromOptionsMenu() {
  if (!RequireTimeSelection()) return;
  RunQuantizeDialog(&gEditQuantizeSettings, true);
}
