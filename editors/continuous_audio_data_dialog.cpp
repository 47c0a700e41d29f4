/*
 * Runs the modal dialog and applies its result to the current lane. The settings outlive the
 * dialog as fractions of the lane's maximum: filling the fields multiplies by that maximum,
 * storing them divides by it, and the final change multiplies again. The dialog procedure only
 * edits and checks the settings; the lane itself is changed after the dialog has closed with OK.
 */
#include "editors/continuous_audio_data_dialog.h"

#include <string>

#include "commands/continuous_data.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "editors/automation_data_change.h"
#include "editors/editor_panes.h"
#include "editors/slot_header.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/dialog_items.h"
#include "ui/editor_slot_state.h"
#include "ui/modal_dialogs.h"

namespace {

constexpr double kMostAudioDataPercent = 5000.0;

// What the dialog keeps between runs: the way of changing and its values,
// as fractions of the lane's range so that they suit any lane.
struct AudioDataSettings {
  // Also the offset of the checked radio button from the first one, so the kContinuous values must
  // keep the order of the radio items.
  int32_t mode = kContinuousSet;
  // The percentage is the exception to the fractions: it is kept as typed. A `set` of 0.5 shows as
  // 1.0 on a lane whose maximum is 2.0, while 100 percent stays 100.
  double set = 0.0, add = 0.0, percent = 100.0, from = 0.0, to = 0.0;
};
AudioDataSettings gAudioDataSettings;
// Writing text into an edit field sends EN_CHANGE just as typing does. While this is set the
// dialog procedure ignores it, or filling the fields would move the radio choice.
bool gAudioDataFilling = false;

// The way of changing that typing into a field chooses.
constexpr DialogFieldRadio kAudioDataFieldModes[] = {{kAudioDataSetField, kAudioDataSetItem},
                                                     {kAudioDataAddField, kAudioDataAddItem},
                                                     {kAudioDataPercentField, kAudioDataPercentItem},
                                                     {kAudioDataFromField, kAudioDataRampItem},
                                                     {kAudioDataToField, kAudioDataRampItem}};

void SetAudioDataItemText(HWND dialog, int32_t item, ConstStringPtr text) {
  // The text carries its length in the first byte and need not end in a zero, which SetDlgItemText
  // needs, hence the copy.
  SetDlgItemText(dialog, item, std::string(reinterpret_cast<const char*>(text + 1), text[0]).c_str());
}

void FillAudioData(HWND dialog) {
  gAudioDataFilling = true;
  Str255 name;
  GetLaneHeading(EditorSlotEntry(gCurrentEditorTrackSlot).laneKind, name);
  SetAudioDataItemText(dialog, kAudioDataNameItem, name);
  const double top = CurrentLaneAutomationMaximum();
  SetDialogItemFloat(dialog, 0.0, kAudioDataMinimumItem);
  SetDialogItemFloat(dialog, top, kAudioDataMaximumItem);
  const AudioDataSettings& s = gAudioDataSettings;
  SetDialogItemFloat(dialog, s.set * top, kAudioDataSetField);
  SetDialogItemFloat(dialog, s.add * top, kAudioDataAddField);
  SetDialogItemFloat(dialog, s.percent, kAudioDataPercentField);
  SetDialogItemFloat(dialog, s.from * top, kAudioDataFromField);
  SetDialogItemFloat(dialog, s.to * top, kAudioDataToField);
  CheckRadioButton(dialog, kAudioDataSetItem, kAudioDataRampItem, kAudioDataSetItem + s.mode);
  gAudioDataFilling = false;
}

// The fields the chosen way uses, each within its limits; false (the
// message shown, the field focused) when one is not.
bool StoreAudioData(HWND dialog) {
  const double top = CurrentLaneAutomationMaximum();
  // Works on a copy, so that a refused value leaves the stored settings as they were.
  AudioDataSettings s = gAudioDataSettings;
  s.mode = GetCheckedRadioIndex(dialog, kAudioDataSetItem, int16_t(kAudioDataRampItem - kAudioDataSetItem + 1));
  // The flag is global and read once at the end; setting it here keeps the outcome of an earlier
  // check out of this one.
  gDialogValuesValid = 1;
  double value = 0.0, to = 0.0;
  switch (s.mode) {
    case kContinuousSet:
      if (ValidateDialogRealItem(dialog, 0.0, top, &value, kAudioDataSetField)) s.set = value / top;
      break;
    case kContinuousAdd:
      // Adding may also lower the values, so the range runs from -top to top: -0.5 typed on a lane
      // with maximum 2.0 is stored as -0.25.
      if (ValidateDialogRealItem(dialog, -top, top, &value, kAudioDataAddField)) s.add = value / top;
      break;
    case kContinuousPercent:
      if (ValidateDialogRealItem(dialog, 0.0, kMostAudioDataPercent, &value, kAudioDataPercentField)) s.percent = value;
      break;
    default:
      // Both ends are checked without looking at either result; the test of the flag below drops
      // the copy if one was refused.
      ValidateDialogRealItem(dialog, 0.0, top, &value, kAudioDataFromField);
      ValidateDialogRealItem(dialog, 0.0, top, &to, kAudioDataToField);
      s.from = value / top;
      s.to = to / top;
      break;
  }
  if (!gDialogValuesValid) return false;
  gAudioDataSettings = s;
  return true;
}

intptr_t AudioDataDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillAudioData(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  // Returning without EndDialog keeps the dialog open for the value to be corrected.
  if (item == kItemOk && !StoreAudioData(dialog)) return 1;
  if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  } else if (code == EN_CHANGE && !gAudioDataFilling) {
    // Typing into a field chooses its way of changing; both ramp fields lead to the same button.
    CheckRadioOfTypedField(dialog, kAudioDataFieldModes, kAudioDataSetItem, kAudioDataRampItem, item);
  } else if (code == BN_CLICKED && item >= kAudioDataSetItem && item <= kAudioDataRampItem) {
    CheckRadioButton(dialog, kAudioDataSetItem, kAudioDataRampItem, item);
  }
  return 1;
}

}  // namespace

int32_t RunContinuousAudioDataDialog() {
  // Only the lanes that keep automation; the audio regions' lane has none.
  if (!IsCurrentLaneAutomated()) return kItemCancel;
  const int32_t item = RunModalDialog(kContinuousAudioDataDialog, AudioDataDialogProc, nullptr);
  if (item != kItemOk) return item;
  const AudioDataSettings& s = gAudioDataSettings;
  const double top = CurrentLaneAutomationMaximum();
  OSErr status = noErr;
  // Only the ramp uses the second value. The percentage goes out unscaled, the others as lane
  // values again.
  switch (s.mode) {
    case kContinuousSet: status = ChangeAutomationData(kContinuousSet, s.set * top, 0.0); break;
    case kContinuousAdd: status = ChangeAutomationData(kContinuousAdd, s.add * top, 0.0); break;
    case kContinuousPercent: status = ChangeAutomationData(kContinuousPercent, s.percent, 0.0); break;
    default: status = ChangeAutomationData(kContinuousRamp, s.from * top, s.to * top); break;
  }
  // A failure is reported here and not returned: the caller still gets the OK item.
  if (status != noErr) ReportError(status);
  return item;
}
