/*
 * Runs the modal dialog and turns its fields into one ContinuousChange. FillContinuous loads the
 * controls when the dialog opens, the dialog procedure keeps radio buttons, controller name and
 * arrows in step with the focus and typing, and StoreContinuous reads everything back on OK. The
 * values travel through gVelocitySettings and gContinuousChoice, not through the dialog's result:
 * RunContinuousDataDialog reads both after the dialog has closed with OK. The filling flag and the
 * arrows' field are file-wide state too, so the code serves one open dialog at a time.
 */
#include "commands/continuous_data_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/continuous_data.h"
#include "commands/event_walk.h"
#include "commands/edit_focus_hooks.h"
#include "docs/automation_list.h"
#include "commands/value_commands.h"
#include "model/current_state.h"
#include "model/midi_bytes.h"
#include "model/section_flags.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/controller_names.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr int32_t kContinuousHighestValue = 127;
constexpr int32_t kMostContinuousAdd = 127;
constexpr double kMostContinuousPercent = 5000.0;

// What the dialog keeps between runs besides the shared values: the data
// chosen, the controller number and the way of changing.
struct ContinuousChoice {
  int32_t dataItem = kContinuousModulationItem;
  int32_t controller = kModulationController;
  int32_t mode = kContinuousSet;
};
// Written only by StoreContinuous, so a cancelled dialog leaves the last accepted choice for the
// next opening.
ContinuousChoice gContinuousChoice;

// While the dialog fills its own fields their changes choose nothing.
bool gContinuousDialogFilling = false;
// The field the arrows step: the last one that took the focus.
int32_t gContinuousArrowsField = kContinuousSetField;

// The limits of a field the arrows step.
struct ContinuousFieldLimits {
  int32_t field;
  int32_t low, high;
};
// A field missing from this table does not react to the arrows. The limits match the clamps in
// StoreContinuous, so a stepped value is not altered again on OK.
constexpr ContinuousFieldLimits kContinuousFieldLimits[] = {
    {kContinuousNumberItem, 0, kContinuousHighestValue},
    {kContinuousSetField, 0, kContinuousHighestValue},
    {kContinuousAddField, -kMostContinuousAdd, kMostContinuousAdd},
    {kContinuousPercentField, 0, int32_t(kMostContinuousPercent)},
    {kContinuousFromField, 0, kContinuousHighestValue},
    {kContinuousToField, 0, kContinuousHighestValue}};

// The delta is added before the clamp, so a typed 300 stepped down by one becomes 127, not 299.
// The percentage is written back as a float to keep its fraction; the other fields take whole
// numbers.
void StepContinuousField(HWND dialog, int32_t delta) {
  for (const ContinuousFieldLimits& f : kContinuousFieldLimits) {
    if (f.field != gContinuousArrowsField) continue;
    const double stepped = std::clamp(GetDialogItemFloat(dialog, f.field) + delta, double(f.low), double(f.high));
    if (f.field == kContinuousPercentField) {
      SetDialogItemFloat(dialog, stepped, f.field);
    } else {
      SetDialogItemInt64(dialog, f.field, int64_t(stepped));
    }
  }
}

// A value field and the way of changing that typing into it chooses.
constexpr DialogFieldRadio kContinuousFieldModes[] = {{kContinuousSetField, kContinuousSetItem},
                                                      {kContinuousAddField, kContinuousAddItem},
                                                      {kContinuousPercentField, kContinuousPercentItem},
                                                      {kContinuousFromField, kContinuousRampItem},
                                                      {kContinuousToField, kContinuousRampItem}};

// Typed text is not limited while it is entered, so the range is enforced here on reading: 500 in
// a 0..127 field is stored as 127.
int64_t ContinuousField(HWND dialog, int32_t item, int64_t low, int64_t high) {
  return std::clamp<int64_t>(GetDialogItemInt64(dialog, item), low, high);
}

// The name comes back as a Pascal string, with its length in byte 0 and its characters from byte
// 1, so it is copied by length before it goes to the control as a C string. The number is clamped
// first, because the field may hold anything while the user types.
void ShowControllerName(HWND dialog) {
  Str255 name;
  const int64_t number = GetDialogItemInt64(dialog, kContinuousNumberItem);
  GetControllerName(int32_t(std::clamp<int64_t>(number, 0, kContinuousHighestValue)), name);
  SetDlgItemText(dialog, kContinuousNameItem, std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
}

// The data the dialog opens on (the kept choice changes only by OK): the
// editor's own data lane, the controller on an audio track, else the
// choice kept.
int32_t StartingDataItem(int32_t* controller) {
  const ContinuousChoice& c = gContinuousChoice;
  *controller = c.controller;
  // The data lane is tested before the track kind, so it wins on an audio track as well. A lane
  // that is neither controller nor channel pressure falls through to the later choices.
  if (gEditFocusKind == kFocusDataLane) {
    const int16_t lane = gEditFocusHooks.LaneValueIndex();
    if (lane == kLaneIndexController) {
      // A lane controller outside 0..127 leaves the kept number in place, though the controller
      // item is still chosen.
      if (gLaneController >= 0 && gLaneController <= kContinuousHighestValue) *controller = gLaneController;
      return gLaneController == kModulationController ? kContinuousModulationItem : kContinuousControllerItem;
    }
    if (lane == kLaneIndexChannelPressure) return kContinuousPressureItem;
  }
  if (HasCurrentTrack() && gCurrentTrack->kind == kTrackKindAudio) return kContinuousControllerItem;
  return c.dataItem;
}

void FillContinuous(HWND dialog) {
  // Raised before the first field is written and lowered after the last one. Without it, a change
  // notice from the filling would go to CheckTypedField and replace the radio choices being set
  // up.
  gContinuousDialogFilling = true;
  gContinuousArrowsField = kContinuousSetField;
  int32_t controller = 0;
  const int32_t dataItem = StartingDataItem(&controller);
  const VelocitySettings& s = gVelocitySettings;
  SetDialogItemInt64(dialog, kContinuousNumberItem, controller);
  // The settings are shared, so they are brought into this dialog's ranges before they are shown.
  SetDialogItemInt64(dialog, kContinuousSetField, ClampMidi7(s.setValue));
  SetDialogItemInt64(dialog, kContinuousAddField, std::clamp(s.addValue, -kMostContinuousAdd, kMostContinuousAdd));
  SetDialogItemFloat(dialog, s.scalePercent, kContinuousPercentField);
  SetDialogItemInt64(dialog, kContinuousFromField, ClampMidi7(s.gradualFrom));
  SetDialogItemInt64(dialog, kContinuousToField, ClampMidi7(s.gradualTo));
  CheckRadioButton(dialog, kContinuousModulationItem, kContinuousControllerItem, dataItem);
  // The mode is used as a distance from the first radio item, so the items must stay in the order
  // of the mode constants: kContinuousPercent is 2, and 7 + 2 is item 9.
  CheckRadioButton(dialog, kContinuousSetItem, kContinuousRampItem, kContinuousSetItem + gContinuousChoice.mode);
  // Comes after the number field is filled, since the name is looked up from that field's text.
  ShowControllerName(dialog);
  gContinuousDialogFilling = false;
}

void StoreContinuous(HWND dialog) {
  VelocitySettings& s = gVelocitySettings;
  s.setValue = int32_t(ContinuousField(dialog, kContinuousSetField, 0, kContinuousHighestValue));
  s.addValue = int32_t(ContinuousField(dialog, kContinuousAddField, -kMostContinuousAdd, kMostContinuousAdd));
  const double percent = GetDialogItemFloat(dialog, kContinuousPercentField);
  // The finite test comes first because clamping a NaN would return the NaN. Both NaN and infinity
  // are stored as 0 percent.
  s.scalePercent = float(std::isfinite(percent) ? std::clamp(percent, 0.0, kMostContinuousPercent) : 0.0);
  s.gradualFrom = int32_t(ContinuousField(dialog, kContinuousFromField, 0, kContinuousHighestValue));
  s.gradualTo = int32_t(ContinuousField(dialog, kContinuousToField, 0, kContinuousHighestValue));
  ContinuousChoice& c = gContinuousChoice;
  // The reverse of the filling: the index within the group is added to the first item, so index 1
  // gives item 4, channel pressure.
  c.dataItem = kContinuousModulationItem + GetCheckedRadioIndex(dialog, kContinuousModulationItem,
                                                                 int16_t(kContinuousControllerItem - kContinuousModulationItem + 1));
  // Stored whichever data is chosen, so the number survives a run on modulation or pressure.
  c.controller = int32_t(ContinuousField(dialog, kContinuousNumberItem, 0, kContinuousHighestValue));
  c.mode = GetCheckedRadioIndex(dialog, kContinuousSetItem, int16_t(kContinuousRampItem - kContinuousSetItem + 1));
}

// Typing a controller number also selects the controller item, since the number means nothing for
// modulation or pressure. The value fields select their way of changing through the table, where
// both ramp ends lead to the same item.
void CheckTypedField(HWND dialog, int32_t item) {
  if (item == kContinuousNumberItem) {
    CheckRadioButton(dialog, kContinuousModulationItem, kContinuousControllerItem, kContinuousControllerItem);
    ShowControllerName(dialog);
  }
  CheckRadioOfTypedField(dialog, kContinuousFieldModes, kContinuousSetItem, kContinuousRampItem, item);
}

intptr_t ContinuousDataDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  // Arrow steps are taken before the ordinary messages. The name is refreshed afterwards only when
  // the stepped field is the controller number.
  if (TakeArrowStep(message, lParam, &arrows, &delta)) {
    if (arrows != kContinuousArrowsItem) return 0;
    StepContinuousField(dialog, delta);
    if (gContinuousArrowsField == kContinuousNumberItem) ShowControllerName(dialog);
    return 1;
  }
  if (message == WM_INITDIALOG) {
    FillContinuous(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  // The fields are read before EndDialog, as the caller sees only the item number and takes the
  // values from the stored settings.
  if (item == kItemOk) StoreContinuous(dialog);
  if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  } else if (code == EN_SETFOCUS) {
    gContinuousArrowsField = item;
  } else if (code == EN_CHANGE && !gContinuousDialogFilling) {
    CheckTypedField(dialog, item);
  } else if (code == BN_CLICKED && item >= kContinuousModulationItem && item <= kContinuousControllerItem) {
    CheckRadioButton(dialog, kContinuousModulationItem, kContinuousControllerItem, item);
  } else if (code == BN_CLICKED && item >= kContinuousSetItem && item <= kContinuousRampItem) {
    CheckRadioButton(dialog, kContinuousSetItem, kContinuousRampItem, item);
  }
  return 1;
}

}  // namespace

int32_t RunContinuousDataDialog() {
  // Audio and automation lanes have a dialog of their own.
  constexpr int16_t kLastMidiLaneIndex = 6;
  if (gEditFocusKind == kFocusDataLane && gEditFocusHooks.LaneValueIndex() > kLastMidiLaneIndex)
    return gEditFocusHooks.RunContinuousAudioDataDialog();
  const int32_t item = RunModalDialog(kContinuousDataDialog, ContinuousDataDialogProc, nullptr);
  if (item != kItemOk) return item;
  const VelocitySettings& s = gVelocitySettings;
  const ContinuousChoice& c = gContinuousChoice;
  // The bend range is 0 because the type passed below is never pitch bend. StoreContinuous keeps
  // gradualFrom at 0 or more, so a ramp from here starts at the typed value and not at the one in
  // effect.
  const ContinuousChange change{0, s.setValue, s.addValue, s.scalePercent, s.gradualFrom, s.gradualTo};
  const int32_t type = c.dataItem == kContinuousPressureItem ? kContinuousPressure : kContinuousController;
  // Modulation is run as a plain controller change with its fixed number; the number kept from the
  // field is ignored for it.
  const int32_t number = c.dataItem == kContinuousModulationItem ? kModulationController : c.controller;
  RunContinuousChange(change, c.mode, type, number);
  return item;
}
