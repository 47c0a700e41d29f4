/*
 * Shows the nudge distance and velocity step in a modal dialog and writes them back on OK. One
 * word, gNudgeTime, holds both the clock count in its masked bits and the by-pixel flag, so
 * filling takes it apart and storing puts it together. Both directions clamp to the same limits,
 * since the highest clock count follows the document's resolution and a stored count may exceed
 * it.
 */
#include "commands/nudging_dialog.h"

#include <algorithm>

#include "commands/edit_commands.h"
#include "commands/shift_events.h"
#include "model/resolution.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr int32_t kLeastNudgeClocks = 1;

// The nudge time spans at most a quarter note of the document.
int32_t MostNudgeClocks() { return std::max(gDocClocksPerQuarter, kLeastNudgeClocks); }

void FillNudging(HWND dialog) {
  // The mask drops the by-pixel flag, which would otherwise be shown as part of the number.
  const int32_t clocks = std::clamp(int32_t(gNudgeTime & kNudgeClocksMask), kLeastNudgeClocks, MostNudgeClocks());
  SetDialogItemInt64(dialog, kNudgeTimeItem, clocks);
  SendDlgItemMessage(dialog, kNudgeTimeArrowsItem, UDM_SETRANGE32, kLeastNudgeClocks, MostNudgeClocks());
  SetDialogItemInt64(dialog, kNudgeVelocityItem, std::clamp<int32_t>(gNudgeVelocity, 1, kMostNudgeVelocity));
  SendDlgItemMessage(dialog, kNudgeVelocityArrowsItem, UDM_SETRANGE32, 1, kMostNudgeVelocity);
  // The radios last: filling the time field would check the clocks radio.
  CheckRadioButton(dialog, kNudgeClocksItem, kNudgePixelItem,
                   (gNudgeTime & kNudgeByPixel) != 0 ? kNudgePixelItem : kNudgeClocksItem);
}

void StoreNudging(HWND dialog) {
  // Clamped while still 64 bits wide, so a huge typed number becomes the limit instead of wrapping
  // when narrowed.
  const int64_t clocks = std::clamp<int64_t>(GetDialogItemInt64(dialog, kNudgeTimeItem), kLeastNudgeClocks,
                                             MostNudgeClocks());
  // The clock count is kept even when the pixel radio is chosen, so it is there again when
  // switching back.
  gNudgeTime = uint32_t(clocks) | (GetDialogCheck(dialog, kNudgePixelItem) ? kNudgeByPixel : 0u);
  gNudgeVelocity = uint8_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, kNudgeVelocityItem), 1, kMostNudgeVelocity));
}

// The arrows step the field they serve within its range.
void StepNudgeField(HWND dialog, int32_t field, int32_t delta, int32_t low, int32_t high) {
  // At the lower limit of 1, a step of -1 leaves 1 in the field.
  SetDialogItemInt64(dialog, field, std::clamp<int64_t>(GetDialogItemInt64(dialog, field) + delta, low, high));
}

intptr_t NudgingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  if (TakeArrowStep(message, lParam, &arrows, &delta)) {
    if (arrows == kNudgeTimeArrowsItem) {
      StepNudgeField(dialog, kNudgeTimeItem, delta, kLeastNudgeClocks, MostNudgeClocks());
    } else if (arrows == kNudgeVelocityArrowsItem) {
      StepNudgeField(dialog, kNudgeVelocityItem, delta, 1, kMostNudgeVelocity);
    } else {
      return 0;
    }
    return 1;
  }
  if (message == WM_INITDIALOG) {
    FillNudging(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // Stored before EndDialog, while the fields can still be read.
  if (item == kItemOk) StoreNudging(dialog);
  if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  } else if (item == kNudgeTimeItem && HIWORD(wParam) == EN_CHANGE) {
    // Setting the field from code raises EN_CHANGE too, so an arrow step also switches to clocks.
    CheckRadioButton(dialog, kNudgeClocksItem, kNudgePixelItem, kNudgeClocksItem);
  } else if ((item == kNudgeClocksItem || item == kNudgePixelItem) && HIWORD(wParam) == BN_CLICKED) {
    CheckRadioButton(dialog, kNudgeClocksItem, kNudgePixelItem, item);
  }
  return 1;
}

}  // namespace

void RunNudgingDialog() { RunModalDialog(kNudgingDialog, NudgingDialogProc, nullptr); }
