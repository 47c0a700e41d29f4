// The dialogs of Limit, Velocity, Thin Data, Channel and Duration: each
// shows the stored settings, OK stores what was typed and runs the command
// (one undo step), Cancel changes nothing, not even the settings. Typing
// into a value field checks the radio button of its rule.
#include "commands/options_dialogs.h"

#include <algorithm>
#include <cmath>

#include "commands/duration_change.h"
#include "commands/value_commands.h"
#include "core/ui_hooks.h"
#include "model/midi_bytes.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"

namespace {

// A value field and the radio button that typing into it checks.
struct FieldRadio {
  // In a binding this is the edit field; in a group list it is the first radio button of the
  // group.
  int32_t field;
  // In a group list this is the group's last radio button, inclusive.
  int32_t radio;
};

// Checks `item` and clears the other buttons of first..last.
void CheckRadioOf(HWND dialog, int32_t first, int32_t last, int32_t item) {
  // The buttons of a group must have consecutive item numbers, as every number from first to last
  // is set.
  for (int32_t i = first; i <= last; ++i) SetDialogCheck(dialog, i, i == item ? 1 : 0);
}
int32_t CheckedRadio(HWND dialog, int32_t first, int32_t last) {
  // The index counts from 0 within the group: with first 3 and last 6, four buttons are searched
  // and index 2 means item 5.
  return first + GetCheckedRadioIndex(dialog, first, int16_t(last - first + 1));
}
int32_t ReadInt(HWND dialog, int32_t item) {
  // Clamping before the cast keeps a long number from wrapping: 3000000000 becomes 2147483647.
  return int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, item), INT32_MIN, INT32_MAX));
}

// Handles a command shared by every dialog here: a radio click within one of
// the groups, a change of a field bound to a radio, OK (after `store`) and
// Cancel. True when the dialog ended with OK.
template <size_t Groups, size_t Bindings>
void DialogCommand(HWND dialog, WPARAM wParam, const FieldRadio (&groups)[Groups],
                   const FieldRadio (&bindings)[Bindings], void (*store)(HWND)) {
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  if (item == kItemOk) {
    // The store functions read the controls, so they must run before EndDialog. Cancel skips this
    // step, which is what leaves the settings untouched.
    store(dialog);
    EndDialog(dialog, item);
    return;
  }
  if (item == kItemCancel) {
    EndDialog(dialog, item);
    return;
  }
  // A group is first..last of radio buttons, given as {first, last}.
  for (const FieldRadio& group : groups) {
    // The code is tested as well as the item, because a button can send other notifications than a
    // click.
    if (item >= group.field && item <= group.radio && code == BN_CLICKED)
      CheckRadioOf(dialog, group.field, group.radio, item);
  }
  // EN_SETFOCUS counts as well, so merely entering a bound field chooses its rule before anything
  // is typed.
  if (code == EN_CHANGE || code == EN_SETFOCUS) {
    for (const FieldRadio& b : bindings) {
      if (b.field != item) continue;
      for (const FieldRadio& group : groups) {
        // A binding names just the radio button; the group around it is looked up here so that its
        // other buttons can be cleared.
        if (b.radio >= group.field && b.radio <= group.radio) CheckRadioOf(dialog, group.field, group.radio, b.radio);
      }
    }
  }
}

// A dialog procedure: the fields filled on opening, the commands handled
// by DialogCommand with the dialog's radio groups and field bindings.
template <void (*Fill)(HWND), const auto& Groups, const auto& Bindings, void (*Store)(HWND)>
intptr_t SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The functions and tables are template arguments, so each dialog gets its own plain procedure
  // and needs no data passed in at run time.
  if (message == WM_INITDIALOG) Fill(dialog);
  if (message == WM_COMMAND) DialogCommand(dialog, wParam, Groups, Bindings, Store);
  // Reports just these two messages as handled and leaves the rest to the default dialog handling.
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

// ---- Limit ---------------------------------------------------------------
constexpr int32_t kLimitModeFirst = 3, kLimitModeLast = 6, kLimitAll = 7, kLimitOnly = 8;
constexpr int32_t kLimitControllerField = 9, kLimitLowField = 10, kLimitHighField = 11;
// Two independent choices: the mode, items 3 to 6, and the controller filter, items 7 and 8.
constexpr FieldRadio kLimitGroups[] = {{kLimitModeFirst, kLimitModeLast}, {kLimitAll, kLimitOnly}};
constexpr FieldRadio kLimitBindings[] = {{kLimitControllerField, kLimitOnly}};

void FillLimit(HWND dialog) {
  const LimitSettings& s = gLimitSettings;
  CheckRadioOf(dialog, kLimitModeFirst, kLimitModeLast, kLimitModeFirst + int32_t(s.mode));
  CheckRadioOf(dialog, kLimitAll, kLimitOnly, (gDataFilterFlags & kDataFilterOnlyController) ? kLimitOnly : kLimitAll);
  SetDialogItemInt64(dialog, kLimitControllerField, s.controller);
  SetDialogItemInt64(dialog, kLimitLowField, s.low);
  SetDialogItemInt64(dialog, kLimitHighField, s.high);
}
void StoreLimit(HWND dialog) {
  LimitSettings& s = gLimitSettings;
  // The modes follow the order of the buttons: item 5 gives 5 - 3 = mode 2. Reordering either the
  // enum or the dialog's buttons breaks the match.
  s.mode = LimitMode(CheckedRadio(dialog, kLimitModeFirst, kLimitModeLast) - kLimitModeFirst);
  s.controller = ClampMidi7(ReadInt(dialog, kLimitControllerField));
  s.low = ClampMidi7(ReadInt(dialog, kLimitLowField));
  s.high = ClampMidi7(ReadInt(dialog, kLimitHighField));
  // Only this one bit is changed, the others are kept. The Thin Data dialog reads and stores the
  // same bit, so the choice is common to both commands.
  gDataFilterFlags = GetDialogCheck(dialog, kLimitOnly) ? uint8_t(gDataFilterFlags | kDataFilterOnlyController)
                                                        : uint8_t(gDataFilterFlags & ~kDataFilterOnlyController);
}

// ---- Velocity --------------------------------------------------------------
constexpr int32_t kVelocityAttack = 3, kVelocityReleaseRadio = 4, kVelocityRuleFirst = 5, kVelocityRuleLast = 9;
constexpr int32_t kVelocitySetField = 10, kVelocityAddField = 11, kVelocityScaleField = 12;
constexpr int32_t kVelocityFromField = 13, kVelocityToField = 14, kVelocityPercentFromField = 15,
                  kVelocityPercentToField = 16;
constexpr int32_t kVelocityMarkCheck = 21, kVelocityFixed = 22, kVelocityRandom = 23;
// Attack or release, the rule, and the random mark's state are three separate groups, so a click
// in one leaves the others alone.
constexpr FieldRadio kVelocityGroups[] = {{kVelocityAttack, kVelocityReleaseRadio},
                                          {kVelocityRuleFirst, kVelocityRuleLast},
                                          {kVelocityFixed, kVelocityRandom}};
// The from and to fields of a pair share one radio button, so typing into either end chooses the
// same rule.
constexpr FieldRadio kVelocityBindings[] = {
    {kVelocitySetField, 5}, {kVelocityAddField, 6},         {kVelocityScaleField, 7},    {kVelocityFromField, 8},
    {kVelocityToField, 8},  {kVelocityPercentFromField, 9}, {kVelocityPercentToField, 9}};

void FillVelocity(HWND dialog) {
  const VelocitySettings& s = gVelocitySettings;
  CheckRadioOf(dialog, kVelocityAttack, kVelocityReleaseRadio,
               (s.flags & kVelocityRelease) ? kVelocityReleaseRadio : kVelocityAttack);
  CheckRadioOf(dialog, kVelocityRuleFirst, kVelocityRuleLast, kVelocityRuleFirst + (s.flags & kVelocityRuleMask));
  SetDialogItemInt64(dialog, kVelocitySetField, s.setValue);
  SetDialogItemInt64(dialog, kVelocityAddField, s.addValue);
  // This call takes the value before the item number, the reverse of SetDialogItemInt64.
  SetDialogItemFloat(dialog, s.scalePercent, kVelocityScaleField);
  SetDialogItemInt64(dialog, kVelocityFromField, s.gradualFrom);
  SetDialogItemInt64(dialog, kVelocityToField, s.gradualTo);
  SetDialogItemInt64(dialog, kVelocityPercentFromField, s.percentFrom);
  SetDialogItemInt64(dialog, kVelocityPercentToField, s.percentTo);
  SetDialogCheck(dialog, kVelocityMarkCheck, s.flags & kVelocitySetsRandomMark);
  CheckRadioOf(dialog, kVelocityFixed, kVelocityRandom,
               (s.flags & kVelocityRandomMarkOn) ? kVelocityRandom : kVelocityFixed);
}
void StoreVelocity(HWND dialog) {
  VelocitySettings& s = gVelocitySettings;
  // The rule number sits in the low bits, so items 5 to 9 give 0 to 4, and the other choices are
  // then added as flag bits. The byte is built from nothing, so a bit that no control here stands
  // for does not survive OK.
  uint8_t flags = uint8_t(CheckedRadio(dialog, kVelocityRuleFirst, kVelocityRuleLast) - kVelocityRuleFirst);
  if (GetDialogCheck(dialog, kVelocityReleaseRadio)) flags |= kVelocityRelease;
  if (GetDialogCheck(dialog, kVelocityMarkCheck)) flags |= kVelocitySetsRandomMark;
  if (GetDialogCheck(dialog, kVelocityRandom)) flags |= kVelocityRandomMarkOn;
  s.flags = flags;
  s.setValue = ClampMidi7(ReadInt(dialog, kVelocitySetField));
  // Kept as a full integer, unlike the set value above, so that a negative amount can lower
  // velocities.
  s.addValue = ReadInt(dialog, kVelocityAddField);
  const double percent = GetDialogItemFloat(dialog, kVelocityScaleField);
  // An infinite value or one that is not a number is stored as 0, so later arithmetic does not
  // meet it.
  s.scalePercent = std::isfinite(percent) ? float(percent) : 0.0f;
  s.gradualFrom = ReadInt(dialog, kVelocityFromField);
  s.gradualTo = ReadInt(dialog, kVelocityToField);
  s.percentFrom = ReadInt(dialog, kVelocityPercentFromField);
  s.percentTo = ReadInt(dialog, kVelocityPercentToField);
}

// ---- Thin Data -------------------------------------------------------------
constexpr int32_t kThinFirstCheck = 3, kThinLastCheck = 8, kThinAll = 9, kThinOnly = 10;
constexpr int32_t kThinControllerField = 11, kThinValueField = 12, kThinTimeField = 13;
constexpr FieldRadio kThinGroups[] = {{kThinAll, kThinOnly}};
// Typing a controller number also chooses to thin that controller only.
constexpr FieldRadio kThinBindings[] = {{kThinControllerField, kThinOnly}};

void FillThin(HWND dialog) {
  const ThinSettings& s = gThinSettings;
  for (int32_t item = kThinFirstCheck; item <= kThinLastCheck; ++item) {
    SetDialogCheck(dialog, item, s.kinds & (1 << (item - kThinFirstCheck)));
  }
  CheckRadioOf(dialog, kThinAll, kThinOnly, (gDataFilterFlags & kDataFilterOnlyController) ? kThinOnly : kThinAll);
  SetDialogItemInt64(dialog, kThinControllerField, s.controller);
  SetDialogItemInt64(dialog, kThinValueField, s.valueDistance);
  SetDialogItemInt64(dialog, kThinTimeField, s.timeDistance);
}
void StoreThin(HWND dialog) {
  ThinSettings& s = gThinSettings;
  // Emptied first, because the loop only adds bits and an unticked box must lose its own.
  s.kinds = 0;
  for (int32_t item = kThinFirstCheck; item <= kThinLastCheck; ++item) {
    // Each box stands for one bit in order: item 3 sets bit 0 (value 1) and item 8 sets bit 5
    // (value 32). At most eight boxes fit the byte.
    if (GetDialogCheck(dialog, item)) s.kinds |= uint8_t(1 << (item - kThinFirstCheck));
  }
  s.controller = ClampMidi7(ReadInt(dialog, kThinControllerField));
  s.valueDistance = uint8_t(ClampMidi7(ReadInt(dialog, kThinValueField)));
  // Limited before the cast to one byte, which would otherwise keep just the low eight bits of a
  // larger number.
  s.timeDistance = uint8_t(std::clamp(ReadInt(dialog, kThinTimeField), 0, kThinTimeLimit));
  gDataFilterFlags = GetDialogCheck(dialog, kThinOnly) ? uint8_t(gDataFilterFlags | kDataFilterOnlyController)
                                                       : uint8_t(gDataFilterFlags & ~kDataFilterOnlyController);
}

// ---- Channel -----------------------------------------------------------------
constexpr int32_t kChannelField = 3;
constexpr int32_t kFirstChannelShown = 1;
// An array needs at least one element, so this is a group whose last item lies below its first; no
// item number can fall inside it.
constexpr FieldRadio kNoGroups[] = {{0, -1}};
// A placeholder for the same reason. Even a match on item 0 does nothing, because its radio button
// lies in no group.
constexpr FieldRadio kNoBindings[] = {{0, 0}};

void StoreChannel(HWND dialog) {
  // Channels are shown from 1 but stored from 0: typing 10 stores 9, and typing 17 stores 15, the
  // highest.
  gEditChannel = std::clamp(ReadInt(dialog, kChannelField) - kFirstChannelShown, 0, kMidiChannelCount - 1);
}
void FillChannel(HWND dialog) { SetDialogItemInt64(dialog, kChannelField, gEditChannel + kFirstChannelShown); }

// ---- Duration ----------------------------------------------------------------
constexpr int32_t kDurationModeFirst = 3, kDurationModeLast = 7;
constexpr int32_t kDurationSetField = 8, kDurationScaleFromField = 9, kDurationAddField = 10,
                  kDurationScaleFromEndField = 11, kDurationChordField = 12, kDurationGapField = 13,
                  kDurationScaleToField = 15;
constexpr int32_t kDurationConcatenateCheck = 18, kDurationTrimCheck = 19;
// The modes are the only group; the two check boxes are read on their own and combine with any
// mode.
constexpr FieldRadio kDurationGroups[] = {{kDurationModeFirst, kDurationModeLast}};
// Radio n + 3 is mode n.
constexpr FieldRadio kDurationBindings[] = {{kDurationSetField, 3},   {kDurationScaleFromField, 4},
                                            {kDurationAddField, 6},   {kDurationScaleFromEndField, 4},
                                            {kDurationChordField, 5}, {kDurationScaleToField, 7}};

void FillDuration(HWND dialog) {
  const DurationParameters& s = gDurationSettings;
  CheckRadioOf(dialog, kDurationModeFirst, kDurationModeLast, kDurationModeFirst + s.mode);
  SetDialogItemInt64(dialog, kDurationSetField, s.setValue);
  SetDialogItemInt64(dialog, kDurationScaleFromField, s.scaleFrom);
  SetDialogItemInt64(dialog, kDurationAddField, s.addValue);
  SetDialogItemInt64(dialog, kDurationScaleFromEndField, s.scaleFromEnd);
  SetDialogItemInt64(dialog, kDurationChordField, s.chordWindow);
  SetDialogItemInt64(dialog, kDurationGapField, s.minimumGap);
  SetDialogItemInt64(dialog, kDurationScaleToField, s.scaleTo);
  SetDialogCheck(dialog, kDurationConcatenateCheck, s.flags & kDurationConcatenate);
  SetDialogCheck(dialog, kDurationTrimCheck, s.flags & kDurationTrim);
}
// Plain integers as typed; the walker clamps what it stores.
void StoreDuration(HWND dialog) {
  DurationParameters& s = gDurationSettings;
  // Item 3 gives mode 0 and item 7 gives mode 4, the numbering the bindings above rely on.
  s.mode = uint16_t(CheckedRadio(dialog, kDurationModeFirst, kDurationModeLast) - kDurationModeFirst);
  s.setValue = ReadInt(dialog, kDurationSetField);
  s.scaleFrom = ReadInt(dialog, kDurationScaleFromField);
  s.addValue = ReadInt(dialog, kDurationAddField);
  s.scaleFromEnd = ReadInt(dialog, kDurationScaleFromEndField);
  // The window is kept in one byte: 300 is stored as 255, where a bare cast would leave 44.
  s.chordWindow = uint8_t(std::clamp(ReadInt(dialog, kDurationChordField), 0, int32_t(UINT8_MAX)));
  s.minimumGap = ReadInt(dialog, kDurationGapField);
  s.scaleTo = ReadInt(dialog, kDurationScaleToField);
  // Rebuilt from the two boxes alone, so an unticked box clears its flag.
  s.flags = uint8_t((GetDialogCheck(dialog, kDurationConcatenateCheck) ? kDurationConcatenate : 0) |
                    (GetDialogCheck(dialog, kDurationTrimCheck) ? kDurationTrim : 0));
}

void RunDialogThen(int16_t templateId, DialogProc proc, void (*command)()) {
  // The command starts after the dialog has closed and takes no arguments; it finds the new values
  // in the global settings, already stored by the OK handling. With any other result it is not
  // run.
  if (RunModalDialog(templateId, proc, nullptr) == kItemOk) command();
}

}  // namespace

void RunLimitDialog() {
  // The pairing of fill and store function, tables and command is made here by hand, so a new
  // control must be added to the fill function, the store function and, where it is a radio button
  // or a bound field, the tables.
  RunDialogThen(kLimitDialog, SettingsDialogProc<FillLimit, kLimitGroups, kLimitBindings, StoreLimit>, RunLimit);
}
void RunVelocityDialog() {
  RunDialogThen(kVelocityDialog, SettingsDialogProc<FillVelocity, kVelocityGroups, kVelocityBindings, StoreVelocity>,
                RunVelocity);
}
void RunThinDataDialog() {
  RunDialogThen(kThinDataDialog, SettingsDialogProc<FillThin, kThinGroups, kThinBindings, StoreThin>, RunThinData);
}
void RunChannelDialog() {
  // A single field without radio buttons, hence the empty group and binding tables.
  RunDialogThen(kChannelDialog, SettingsDialogProc<FillChannel, kNoGroups, kNoBindings, StoreChannel>, RunChannel);
}
void RunDurationDialog() {
  RunDialogThen(kDurationDialog, SettingsDialogProc<FillDuration, kDurationGroups, kDurationBindings, StoreDuration>,
                RunDuration);
}
