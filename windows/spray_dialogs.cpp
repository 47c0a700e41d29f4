/*
 * Runs the spray tool's options dialog and the quantize dialog opened from it, then saves the
 * tool's settings. RunSprayDialog copies gSprayTool into gSprayDialogSettings, SprayDialogProc
 * fills the controls from that copy, and OK reads them back into the copy and assigns it to
 * gSprayTool. The quantize dialog works on gSprayTool itself, so what it changes outlasts a Cancel
 * in the options dialog. For the same reason the store on OK takes the length table and the
 * step-duration flag from gSprayTool, as the copy's may be older.
 */
#include "windows/spray_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "commands/transpose.h"
#include "commands/transpose_dialog.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/preferences_resources.h"
#include "editors/spray_notes.h"
#include "editors/spray_tool.h"
#include "model/midi_bytes.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "windows/event_dialog_fields.h"

namespace {

// The settings the open dialog shows; OK stores them into the tool's.
SprayToolSettings gSprayDialogSettings;

// What the up-down steps a field within.
constexpr int32_t kSprayStepLowest = 0, kSprayStepHighest = 127;
constexpr int32_t kSprayHighestPitchInterval = 127, kSprayHighestVelocity = 127;
constexpr int32_t kSprayHighestPercent = 100;
// Both the size of the speed radio group and the bound for a stored speed, whose values run 0 to
// 2.
constexpr int32_t kSpraySpeedCount = 3;  // fast, medium, slow

// The items only the Spray method uses, and the duration range's items it
// alone shows.
constexpr uint8_t kSprayOnlyItems[] = {kSprayQuantizeCheck,     kSprayMethodsButton,  kSprayAutoAdvanceCheck,
                                       kSprayNoDuplicatesCheck, kSprayAllowedErrorField, kSprayIntervalField,
                                       kSprayPitchIntervalField, kSprayChordsRadio};
constexpr uint8_t kSprayRangeItems[] = {kSprayDurationFromField, kSprayDurationToField, kSprayDurationToLabel,
                                        kSprayDurationUnitLabel};

// What the length codes' symbols say: the note lengths (whole first, each
// with its dotted and triplet kin), the rests, and the last image's code,
// which plays the shortest length.
constexpr const char* kSprayLengthSymbols[kSprayLastImageCode + 1] = {
    "Whole",      "Dotted half",   "Whole triplet",    "Half",          "Dotted quarter",  "Half triplet",
    "Quarter",    "Dotted eighth", "Quarter triplet",  "Eighth",        "Dotted 16th",     "Eighth triplet",
    "16th",       "Dotted 32nd",   "16th triplet",     "32nd",          "32nd triplet",    "64th",
    "Whole rest", "Half rest",     "Quarter rest",     "Eighth rest",   "16th rest",       "32nd rest",
    "64th"};

// The method shares flagsA with other flags, so it is masked before the shift. The result counts
// from 0 and serves as an offset from the first method radio.
uint8_t MethodOf(uint8_t flagsA) { return uint8_t((flagsA & kSprayMethodMask) >> kSprayMethodShift); }

void CheckFlag(HWND dialog, int32_t item, uint8_t flags, uint8_t bit) {
  SetDialogCheck(dialog, item, (flags & bit) != 0 ? 1 : 0);
}

// The reverse of CheckFlag. It returns the bit in its own place, or 0, so that results can be
// joined with OR into a flags byte; it reads radio buttons as well as check boxes.
uint8_t FlagFromCheck(HWND dialog, int32_t item, uint8_t bit) { return GetDialogCheck(dialog, item) != 0 ? bit : 0; }

void ShowKey(HWND dialog, int32_t key) {
  Str255 name;
  SetDialogItemPString(dialog, FormatNoteLetter(name, int16_t(key), kSpellByKey), kSprayKeyField);
}

// The key typed: a note's letter and accidentals; the shown key when the
// field is empty.
uint8_t ReadKey(HWND dialog, uint8_t shown) {
  // The text parsed below is taken from gPascalScratch, so nothing that uses that scratch string
  // may come between the two calls.
  if (GetDialogItemPString(dialog, kSprayKeyField) != noErr) return shown;
  return uint8_t(ParseNoteLetter(gPascalScratch, nullptr, nullptr));
}

// Reads the working copy only, so gSprayDialogSettings must be set before the dialog opens.
void FillSprayDialog(HWND dialog) {
  const SprayToolSettings& tool = gSprayDialogSettings;
  const SpraySettings& notes = tool.notes;
  ShowKey(dialog, tool.key);
  CheckRadioButton(dialog, kSprayChordsRadio, kSprayScaleRadio,
                   (notes.flagsB & kSprayConstrainToScale) != 0 ? kSprayScaleRadio : kSprayChordsRadio);
  CheckRadioButton(dialog, kSprayRangeRadio, kSprayEditorDurationRadio,
                   (notes.flagsB & kSprayEditorDuration) != 0 ? kSprayEditorDurationRadio : kSprayRangeRadio);
  // A stored speed above 2 is shown as slow; unbounded, the sum below would name an item past the
  // speed group.
  const int32_t speed = std::min((notes.flagsB & kSpraySpeedMask) >> kSpraySpeedShift, kSpraySpeedCount - 1);
  CheckRadioButton(dialog, kSprayFastRadio, kSpraySlowRadio, kSprayFastRadio + speed);
  CheckFlag(dialog, kSprayQuantizeCheck, notes.flagsB, kSprayQuantize);
  CheckFlag(dialog, kSprayAutoAdvanceCheck, notes.flagsB, kSprayAutoAdvance);
  CheckFlag(dialog, kSprayNoDuplicatesCheck, notes.flagsA, kSprayNoDuplicates);
  CheckFlag(dialog, kSprayArpPatternCheck, notes.flagsA, kSprayArpPattern);
  CheckRadioButton(dialog, kSprayFirstMethodRadio, kSprayFirstMethodRadio + kSprayMethodCount - 1,
                   kSprayFirstMethodRadio + MethodOf(notes.flagsA));
  SetDlgItemInt(dialog, kSprayAllowedErrorField, notes.allowedError, false);
  SetDlgItemInt(dialog, kSprayIntervalField, UINT(notes.maximumInterval), false);
  SetDlgItemInt(dialog, kSprayPitchIntervalField, notes.pitchInterval, false);
  SetDlgItemInt(dialog, kSprayDurationFromField, notes.durationFrom, false);
  SetDlgItemInt(dialog, kSprayDurationToField, notes.durationTo, false);
  SetDlgItemInt(dialog, kSprayVelocityFromField, notes.velocityFrom, false);
  SetDlgItemInt(dialog, kSprayVelocityToField, notes.velocityTo, false);
  FillScaleChoicePopup(dialog, kSprayScalePopup, ChoiceOfScale(tool.scale));
  SendDlgItemMessage(dialog, kSprayFieldArrows, UDM_SETRANGE32, kSprayStepLowest, kSprayStepHighest);
  // Must come after the method radio is checked, because the items are enabled and shown according
  // to the radio and not the stored flags.
  UpdateSprayDialogItems(dialog);
}

// The dialog into the tool's settings. The quantize dialog's choice of the
// step-entry length and its table are the tool's already.
void StoreSprayDialog(HWND dialog) {
  // One flag serves all the reads, so several out-of-range fields still give a single beep.
  bool clamped = false;
  SprayToolSettings& tool = gSprayDialogSettings;
  SpraySettings& notes = tool.notes;
  const uint8_t method = uint8_t(GetCheckedRadioIndex(dialog, kSprayFirstMethodRadio, kSprayMethodCount));
  const uint8_t speed = uint8_t(GetCheckedRadioIndex(dialog, kSprayFastRadio, kSpraySpeedCount));
  // Only the bits this dialog edits are cleared and set again; the other bits of flagsA pass
  // through unchanged.
  notes.flagsA = uint8_t((notes.flagsA & ~(kSprayMethodMask | kSprayNoDuplicates | kSprayArpPattern)) |
                         (method << kSprayMethodShift) | FlagFromCheck(dialog, kSprayNoDuplicatesCheck, kSprayNoDuplicates) |
                         FlagFromCheck(dialog, kSprayArpPatternCheck, kSprayArpPattern));
  // Rebuilt from the controls, except for the step-duration bit. That one comes from the live
  // tool, since the quantize dialog may have changed it after the working copy was made.
  notes.flagsB = uint8_t((gSprayTool.notes.flagsB & kSprayStepDuration) |
                         FlagFromCheck(dialog, kSprayScaleRadio, kSprayConstrainToScale) |
                         FlagFromCheck(dialog, kSprayQuantizeCheck, kSprayQuantize) |
                         FlagFromCheck(dialog, kSprayAutoAdvanceCheck, kSprayAutoAdvance) |
                         FlagFromCheck(dialog, kSprayEditorDurationRadio, kSprayEditorDuration) |
                         (speed << kSpraySpeedShift));
  notes.allowedError = uint16_t(ReadClampedItem(dialog, kSprayAllowedErrorField, 0, UINT16_MAX, &clamped));
  notes.maximumInterval = ReadClampedItem(dialog, kSprayIntervalField, 0, INT32_MAX, &clamped);
  notes.pitchInterval = uint8_t(ReadClampedItem(dialog, kSprayPitchIntervalField, 0, kSprayHighestPitchInterval, &clamped));
  // The duration fields are read even while another method hides them, so their values are kept
  // when the method changes.
  notes.durationFrom = uint16_t(ReadClampedItem(dialog, kSprayDurationFromField, 0, UINT16_MAX, &clamped));
  notes.durationTo = uint16_t(ReadClampedItem(dialog, kSprayDurationToField, 0, UINT16_MAX, &clamped));
  notes.velocityFrom = uint16_t(ReadClampedItem(dialog, kSprayVelocityFromField, 0, kSprayHighestVelocity, &clamped));
  notes.velocityTo = uint16_t(ReadClampedItem(dialog, kSprayVelocityToField, 0, kSprayHighestVelocity, &clamped));
  tool.key = ReadKey(dialog, tool.key);
  tool.scale = ScaleOfChoice(GetDialogPopupIndex(dialog, kSprayScalePopup));
  // The length table and its codes are the quantize dialog's to change.
  std::copy(std::begin(gSprayTool.notes.lengths), std::end(gSprayTool.notes.lengths), std::begin(notes.lengths));
  if (clamped) SignalBeep(kClampedValueBeep);
  // Replaces the whole of the live settings, so whatever the quantize dialog stored there must
  // already have been carried into the copy above.
  gSprayTool = tool;
}

// The up-down steps the focused field: the key by note names, any other
// within 0..127.
void StepFocusedSprayField(HWND dialog, int32_t delta) {
  // The arrows belong to no single field: the one with the focus is stepped, and nothing happens
  // when the focus is outside the key and number fields.
  const int32_t field = GetFocusedEditItem();
  // Only the sign of delta counts, so a larger movement still steps by one.
  const int32_t step = delta > 0 ? 1 : -1;
  if (field == kSprayKeyField) {
    const int32_t key = ReadKey(dialog, gSprayDialogSettings.key);
    // Adding an octave before the remainder keeps it from going negative. Key 0 stepped down gives
    // (0 - 1 + 12) % 12 = 11, and key 11 stepped up gives 24 % 12 = 0.
    ShowKey(dialog, (key + step + kSemitonesPerOctave) % kSemitonesPerOctave);
  } else if (field >= kSprayAllowedErrorField && field <= kSprayVelocityToField) {
    const int32_t value = int32_t(GetDialogItemInt64(dialog, field)) + step;
    SetDlgItemInt(dialog, field, UINT(std::clamp(value, kSprayStepLowest, kSprayStepHighest)), false);
  }
}

// Checks the item and unchecks the rest of its group. Each group is a range of item numbers, so
// the dialog resource must keep a group's radios together.
void CheckRadioOfGroup(HWND dialog, int32_t item) {
  struct Group {
    int32_t first, last;
  };
  constexpr Group kGroups[] = {{kSprayChordsRadio, kSprayScaleRadio},
                               {kSprayRangeRadio, kSprayEditorDurationRadio},
                               {kSprayFastRadio, kSpraySlowRadio},
                               {kSprayFirstMethodRadio, kSprayFirstMethodRadio + kSprayMethodCount - 1}};
  for (const Group& group : kGroups) {
    if (item >= group.first && item <= group.last) CheckRadioButton(dialog, group.first, group.last, item);
  }
}

// Has to accept the same items as the groups in CheckRadioOfGroup; a radio added to one needs
// adding to the other.
bool IsSprayRadio(int32_t item) {
  return item == kSprayChordsRadio || item == kSprayScaleRadio || item == kSprayRangeRadio ||
         item == kSprayEditorDurationRadio || (item >= kSprayFastRadio && item <= kSpraySlowRadio) ||
         (item >= kSprayFirstMethodRadio && item < kSprayFirstMethodRadio + kSprayMethodCount);
}

// The quantize dialog over this one, which takes no input meanwhile.
void RunSprayQuantizeDialog(HWND dialog) {
  EnableWindow(dialog, false);
  RunModalDialog(kSprayQuantizeDialog, SprayQuantizeDialogProc, nullptr);
  EnableWindow(dialog, true);
}

// The quantize dialog's rows.
void ShowLengthSymbol(HWND dialog, int32_t row) {
  // Bounds the code to the symbol table's last index, so a larger stored code shows the last
  // symbol.
  const uint8_t code = std::min(gSprayTool.notes.lengths[row].code, kSprayLastImageCode);
  SetDlgItemText(dialog, kSprayFirstLengthSymbol + row * kSprayLengthRowStride, kSprayLengthSymbols[code]);
}

void FillSprayQuantizeDialog(HWND dialog) {
  const SpraySettings& notes = gSprayTool.notes;
  CheckRadioButton(dialog, kSprayStepDurationRadio, kSprayLengthTableRadio,
                   (notes.flagsB & kSprayStepDuration) != 0 ? kSprayStepDurationRadio : kSprayLengthTableRadio);
  // A row's percent field and symbol lie kSprayLengthRowStride item numbers apart from the next
  // row's, while the arrows are numbered consecutively.
  for (int32_t row = 0; row < kSprayLengthEntries; ++row) {
    SetDlgItemInt(dialog, kSprayFirstPercentField + row * kSprayLengthRowStride, notes.lengths[row].percent, false);
    SendDlgItemMessage(dialog, kSprayFirstLengthArrows + row, UDM_SETRANGE32, 0, kSprayLastImageCode);
    ShowLengthSymbol(dialog, row);
  }
}

// Writes straight into the live tool. The codes are not read here because StepLengthCode has
// already stored them.
void StoreSprayQuantizeDialog(HWND dialog) {
  bool clamped = false;
  SpraySettings& notes = gSprayTool.notes;
  notes.flagsB = uint8_t((notes.flagsB & ~kSprayStepDuration) |
                         FlagFromCheck(dialog, kSprayStepDurationRadio, kSprayStepDuration));
  for (int32_t row = 0; row < kSprayLengthEntries; ++row) {
    notes.lengths[row].percent = uint16_t(
        ReadClampedItem(dialog, kSprayFirstPercentField + row * kSprayLengthRowStride, 0, kSprayHighestPercent, &clamped));
  }
  if (clamped) SignalBeep(kClampedValueBeep);
}

// An arrow of a row steps its code at once, within the codes with images.
void StepLengthCode(HWND dialog, int32_t row, int32_t delta) {
  uint8_t& code = gSprayTool.notes.lengths[row].code;
  // The sum is made in 32 bits so that code 0 stepped down becomes -1 and is clamped to 0, where a
  // byte would wrap to 255.
  code = uint8_t(std::clamp(int32_t(code) + (delta > 0 ? 1 : -1), 0, int32_t(kSprayLastImageCode)));
  // Keeps the options dialog's working copy in step with the live table.
  gSprayDialogSettings.notes.lengths[row].code = code;
  ShowLengthSymbol(dialog, row);
}

}  // namespace

// Takes the method from the checked radio, so it must run again after each method change. Outside
// the Spray method the duration range's fields are hidden and its radio is relabelled, while the
// other Spray-only items are just disabled.
void UpdateSprayDialogItems(HWND dialog) {
  const bool spray = GetCheckedRadioIndex(dialog, kSprayFirstMethodRadio, kSprayMethodCount) == kSprayMethodSpray;
  EnableDialogItems(dialog, kSprayOnlyItems, int16_t(std::size(kSprayOnlyItems)), spray);
  ShowDialogItems(dialog, kSprayRangeItems, int16_t(std::size(kSprayRangeItems)), spray);
  SetDlgItemText(dialog, kSprayRangeRadio, spray ? "Range from" : "Fit To Drag");
}

intptr_t SprayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillSprayDialog(dialog);
    return 1;
  }
  int32_t sender = 0;
  // Tested before the WM_COMMAND filter, which would turn these messages away. A movement from any
  // other sender is consumed without effect.
  if (const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender); delta != 0) {
    if (sender == kSprayFieldArrows) StepFocusedSprayField(dialog, delta);
    return 1;
  }
  // Edit fields also send WM_COMMAND, with nonzero notification codes, so typing ends here and is
  // left to the default handling.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const int32_t item = LOWORD(wParam);
  if (IsSprayRadio(item)) {
    CheckRadioOfGroup(dialog, item);
    UpdateSprayDialogItems(dialog);
  } else if (item == kSprayMethodsButton) {
    RunSprayQuantizeDialog(dialog);
  } else if (item == kItemOk) {
    StoreSprayDialog(dialog);
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

intptr_t SprayQuantizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillSprayQuantizeDialog(dialog);
    return 1;
  }
  int32_t sender = 0;
  if (const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender); delta != 0) {
    // The arrows' consecutive item numbers give the row directly; the check below keeps other
    // senders from indexing outside the table.
    const int32_t row = sender - kSprayFirstLengthArrows;
    if (row >= 0 && row < kSprayLengthEntries) StepLengthCode(dialog, row, delta);
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kSprayStepDurationRadio:
    case kSprayLengthTableRadio: CheckRadioButton(dialog, kSprayStepDurationRadio, kSprayLengthTableRadio, item); break;
    case kItemOk:
      StoreSprayQuantizeDialog(dialog);
      EndDialog(dialog, item);
      break;
    // Drops the typed percentages and the radio choice, but not the codes, which the arrows have
    // already changed.
    case kItemCancel: EndDialog(dialog, item); break;
    default: break;
  }
  return 1;
}

int32_t RunSprayDialog() {
  // Starts each run from the live settings, so edits left in the copy by an earlier Cancel do not
  // reappear.
  gSprayDialogSettings = gSprayTool;
  const int32_t item = RunModalDialog(kSprayDialog, SprayDialogProc, nullptr);
  // Cancel keeps codes the length table's arrows changed: those count too.
  ReportPrefsRecordWrite(SaveSprayToolSettings());
  return item;
}
