// The dialogs keep what the user typed within the edits' ranges (with a
// beep when a value had to be held), and only OK changes the kept values.
#include "windows/amplitude_edit_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/gap_edits.h"
#include "audiofiles/silence_edits.h"
#include "commands/amplitude_edit_commands.h"
#include "commands/timing_commands.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "model/conductor_event.h"
#include "model/resolution.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/text.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "platform/draw/port.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/popup_menus.h"

namespace {

// The "Misc" entries of the Normalize dialog's two titles (from 0).
constexpr int16_t kMiscNormalizeTitle = 62, kMiscGroupNormalizeTitle = 63;

// Set while the dialog fills its own fields, so that the fill is not taken
// for the user's typing.
bool gFillingAmplitudeFields = false;
// Normalize's dialog serves both items.
bool gNormalizeAsGroup = false;

// An edit control sends EN_CHANGE to the dialog while its text is being set, so the flag has to be
// up around the call. Without it FadeDialogProc would take the fill for typing and move the radio
// button to kFadeSpecifyItem. The flag is simply set and cleared, not counted, so fills must not
// be nested.
void SetPercentField(HWND dialog, int32_t item, int32_t percent) {
  gFillingAmplitudeFields = true;
  SetDialogItemInt64(dialog, item, percent);
  gFillingAmplitudeFields = false;
}

// The field's number held to the range, with a beep when it was outside.
int32_t ReadPercentField(HWND dialog, int32_t item, int32_t least, int32_t most) {
  return ClampWithBeep(least, most, GetDialogItemNumber(dialog, item));
}

// The arrows step the field that has the focus.
bool StepByArrows(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int32_t arrows) {
  int32_t sender = 0;
  const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender);
  // A delta of 0 means that the message is no step of the arrows or the wheel; the caller then
  // goes on to handle it as any other.
  if (delta == 0) return false;
  StepFocusedSpinValue(dialog, arrows, delta > 0 ? kPartStepUp : kPartStepDown);
  return true;
}

// The title depends on gNormalizeAsGroup, which RunAudioEditCommand must set before it opens the
// dialog.
void FillNormalizeDialog(HWND dialog) {
  Str255 title;
  GetMiscString(gNormalizeAsGroup ? kMiscGroupNormalizeTitle : kMiscNormalizeTitle, title);
  char text[256];
  TbStringCopyPascalToC(title, text);
  SetWindowText(dialog, text);
  SetPercentField(dialog, kEditPercentItem, gAmplitudeEditSettings.normalizePercent);
  // The same limits as StoreNormalizeDialog applies, so a value reached with the arrows is not
  // held back on OK.
  SetDialogSpinRange(dialog, kEditPercentItem, kEditPercentArrows, kLeastEditPercent, kMostNormalizePercent);
  SelectionPeaks peaks;
  const bool measured = MeasureSelectedTrackPeaks(&peaks);
  std::snprintf(text, sizeof text, "Peaks are currently at %.0f and %.0f%% of maximum.", peaks.percent[0],
                peaks.percent[1]);
  SetDlgItemText(dialog, kNormalizePeaksItem, measured ? text : "");
  CheckDlgButton(dialog, kNormalizeIndependentItem, gAmplitudeEditSettings.independentChannels ? 1 : 0);
  // The box can be changed only when the peaks were measured and the selection is stereo. Its
  // check mark is set either way, and StoreNormalizeDialog reads it even while it is disabled, so
  // the kept choice survives a mono selection.
  EnableWindow(GetDlgItem(dialog, kNormalizeIndependentItem), measured && peaks.stereo);
}

void FillFadeFields(HWND dialog, int32_t from, int32_t to) {
  SetPercentField(dialog, kEditPercentItem, from);
  SetPercentField(dialog, kFadeToItem, to);
}

void FillFadeDialog(HWND dialog) {
  const AmplitudeEditSettings& s = gAmplitudeEditSettings;
  // The curve and the mode are kept as offsets from the first button of their group, so the item
  // numbers of each group must stay consecutive and in the order of the values. StoreFadeDialog
  // turns the checked button back into the same offset.
  CheckRadioButton(dialog, kFadeFirstCurveItem, kFadeLastCurveItem, kFadeFirstCurveItem + int32_t(s.fadeCurve));
  CheckRadioButton(dialog, kFadeInItem, kFadeSpecifyItem, kFadeInItem + s.fadeMode);
  FillFadeFields(dialog, int32_t(s.fadeFromPercent), int32_t(s.fadeToPercent));
  SetDialogSpinRange(dialog, kEditPercentItem, kFadeArrows, kLeastEditPercent, kMostScalePercent);
}

// Runs on OK only. Both percents are read whatever the mode, so a field out of range beeps even
// when the mode then replaces its value.
void StoreFadeDialog(HWND dialog) {
  AmplitudeEditSettings& s = gAmplitudeEditSettings;
  s.fadeMode = int16_t(GetCheckedRadioIndex(dialog, kFadeInItem, kFadeSpecifyItem - kFadeInItem + 1));
  s.fadeFromPercent = ReadPercentField(dialog, kEditPercentItem, 0, kMostFadePercent);
  s.fadeToPercent = ReadPercentField(dialog, kFadeToItem, 0, kMostFadePercent);
  // The two plain fades have fixed ends that override the fields: with 20 and 70 typed and the
  // fade-in button checked afterwards, 0 and 100 are kept. Only the remaining mode keeps what was
  // read.
  if (s.fadeMode == kFadeIn) {
    s.fadeFromPercent = 0;
    s.fadeToPercent = 100;
  } else if (s.fadeMode == kFadeOut) {
    s.fadeFromPercent = 100;
    s.fadeToPercent = 0;
  }
  s.fadeCurve = FadeCurve(
      GetCheckedRadioIndex(dialog, kFadeFirstCurveItem, kFadeLastCurveItem - kFadeFirstCurveItem + 1));
}

}  // namespace

namespace {

// The limits are applied here, when OK is pressed, and not while the user types, so a half-typed
// number is left alone.
void StoreNormalizeDialog(HWND dialog) {
  gAmplitudeEditSettings.normalizePercent =
      ReadPercentField(dialog, kEditPercentItem, kLeastEditPercent, kMostNormalizePercent);
  gAmplitudeEditSettings.independentChannels = IsDlgButtonChecked(dialog, kNormalizeIndependentItem) != 0;
}

void FillScaleDialog(HWND dialog) {
  SetPercentField(dialog, kEditPercentItem, gAmplitudeEditSettings.scalePercent);
  SetDialogSpinRange(dialog, kEditPercentItem, kEditPercentArrows, kLeastEditPercent, kMostScalePercent);
}

void StoreScaleDialog(HWND dialog) {
  gAmplitudeEditSettings.scalePercent =
      ReadPercentField(dialog, kEditPercentItem, kLeastEditPercent, kMostScalePercent);
}

// The procedure of the dialogs of one percent field: filled when it opens,
// stored on OK.
intptr_t PercentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void (*fill)(HWND),
                           void (*store)(HWND)) {
  // The step test comes first because spin and wheel messages are not all WM_COMMAND, and the test
  // for that message below would drop them.
  if (StepByArrows(dialog, message, wParam, lParam, kEditPercentArrows)) return 1;
  if (message == WM_INITDIALOG) {
    fill(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // The fields must be read before EndDialog. The item passed to EndDialog is the dialog's result,
  // which RunAudioEditCommand compares with kItemOk; Cancel ends the dialog without storing.
  if (item == kItemOk) store(dialog);
  if (item == kItemOk || item == kItemCancel) EndDialog(dialog, item);
  return 1;
}

}  // namespace

intptr_t NormalizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PercentDialogProc(dialog, message, wParam, lParam, FillNormalizeDialog, StoreNormalizeDialog);
}

intptr_t ScaleAmplitudeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PercentDialogProc(dialog, message, wParam, lParam, FillScaleDialog, StoreScaleDialog);
}

// Keeps the radio buttons and the two percents in step, in both directions: a plain fade chosen
// writes its percents into the fields, and a percent typed checks the button for a fade between
// percents. It has its own procedure because PercentDialogProc handles no items besides OK and
// Cancel.
intptr_t FadeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (StepByArrows(dialog, message, wParam, lParam, kFadeArrows)) return 1;
  if (message == WM_INITDIALOG) {
    FillFadeDialog(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  switch (item) {
    case kFadeInItem:
      // SetPercentField raises the filling flag, so the EN_CHANGE these writes cause does not move
      // the choice from this button to kFadeSpecifyItem.
      FillFadeFields(dialog, 0, 100);
      break;
    case kFadeOutItem:
      FillFadeFields(dialog, 100, 0);
      break;
    case kEditPercentItem:
    case kFadeToItem:
      // Typing a percent asks for the fade between the percents.
      if (HIWORD(wParam) == EN_CHANGE && !gFillingAmplitudeFields)
        CheckRadioButton(dialog, kFadeInItem, kFadeSpecifyItem, kFadeSpecifyItem);
      break;
    case kItemOk:
      StoreFadeDialog(dialog);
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

namespace {

// The decibels field holds five characters; silence shows as "-oo".
constexpr size_t kSilenceDecibelsChars = 5;
// The slider's tick marks, eight of them along its length.
constexpr int32_t kSilenceSliderTicks = 4095;

// Minus infinity has no digits to print, so the initial "-oo" stays for it. The filling flag keeps
// DefineSilenceDialogProc from moving the slider in answer to this text.
void ShowSilenceDecibels(HWND dialog, double decibels) {
  char text[64] = "-oo";
  if (std::isfinite(decibels)) std::snprintf(text, sizeof text, "%f", decibels);
  // Cuts the text to the field's five characters without rounding: -6.020600 shows as "-6.02" and
  // -12.041200 as "-12.0". For "-oo" the cut falls behind the end of the text and changes nothing.
  text[kSilenceDecibelsChars] = '\0';
  gFillingAmplitudeFields = true;
  SetDlgItemText(dialog, kSilenceDecibelsItem, text);
  gFillingAmplitudeFields = false;
}

// The decibels typed: a text that reads as minus infinity ("-oo", "oo")
// or holds no number is silence itself.
double ReadSilenceDecibels(HWND dialog) {
  char text[64] = {};
  GetDlgItemText(dialog, kSilenceDecibelsItem, text, int32_t(sizeof text));
  char* end = nullptr;
  const double decibels = std::strtod(text, &end);
  // strtod leaves end at the start of the text when it finds no number, which also covers an empty
  // field. Text after a number is ignored, so "-48 dB" reads as -48.
  return end == text ? -HUGE_VAL : decibels;
}

// Replaces the template's item with a vertical trackbar in the same place and with the same item
// number, so the calls that address the slider by number reach the new control. The rectangle is
// copied out of the shared gScratchRect at once, before later calls can overwrite it.
void PlaceSilenceSlider(HWND dialog) {
  GetDialogItemRect(dialog, kSilenceSliderItem);
  const Rect place = gScratchRect;
  DestroyWindow(GetDlgItem(dialog, kSilenceSliderItem));
  CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT, place.left, place.top,
                 place.right - place.left, place.bottom - place.top, dialog, uint32_t(kSilenceSliderItem), 0,
                 nullptr);
}

void FillDefineSilenceDialog(HWND dialog) {
  // The trackbar has to exist before its range, position and tick marks are set below.
  PlaceSilenceSlider(dialog);
  const double decibels = SilenceLevelDecibels(gSilenceSettings.threshold, gSilenceSettings.bits);
  SetDialogSlider(dialog, kSilenceSliderItem, SilenceSliderPosition(decibels), kSilenceSliderBottom);
  SendDlgItemMessage(dialog, kSilenceSliderItem, TBM_SETTICFREQ, WPARAM(kSilenceSliderTicks), 0);
  ShowSilenceDecibels(dialog, decibels);
  SetDialogItemFloat(dialog, gSilenceSettings.spacingSeconds, kSilenceSpacingItem);
  // The focus is set here and the whole text selected, so that typing replaces the measured level.
  // DefineSilenceDialogProc returns 0 for WM_INITDIALOG because of this; with 1 the dialog manager
  // would move the focus to its own choice.
  SetFocus(GetDlgItem(dialog, kSilenceDecibelsItem));
  SendDlgItemMessage(dialog, kSilenceDecibelsItem, EM_SETSEL, 0, -1);
}

void StoreDefineSilenceDialog(HWND dialog) {
  // The level is converted with the same bits as FillDefineSilenceDialog used to show it. The
  // threshold comes from the text and not from the slider, so a level typed between two slider
  // positions is kept, as far as its five characters show it.
  gSilenceSettings.threshold = SilenceLevelOfDecibels(ReadSilenceDecibels(dialog), gSilenceSettings.bits);
  // A negative spacing is held to 0 without a beep: -0.5 is kept as 0.
  gSilenceSettings.spacingSeconds = std::max(0.0, GetDialogItemFloat(dialog, kSilenceSpacingItem));
}

// Runs the dialog on the level measured; Cancel puts back the level in
// force before the measuring.
void DefineSilenceCommand() {
  // The copy is taken before the measuring, which changes the settings that the dialog then shows.
  // It covers the whole record, so anything but OK restores the spacing too.
  const SilenceSettings before = gSilenceSettings;
  if (!MeasureSelectionSilenceLevel()) return;
  if (RunModalDialog(kDefineSilenceDialog, DefineSilenceDialogProc, nullptr) != kItemOk) gSilenceSettings = before;
}

void FillCreateGapsDialog(HWND dialog) {
  SetDialogItemFloat(dialog, gGapSettings.gapSeconds, kGapTimeItem);
  SetPercentField(dialog, kGapPassItem, gGapSettings.passPercent);
  SetPercentField(dialog, kGapFadeItem, gGapSettings.fadePercent);
  CheckDlgButton(dialog, kGapPreserveItem, gGapSettings.preserveLength ? 1 : 0);
  // The arrows' range for the pass percent matches the limits in StoreCreateGapsDialog.
  SetDialogSpinRange(dialog, kGapPassItem, kGapArrows, 0, kMostGapPassPercent);
  FocusDialogItemText(dialog, kGapTimeItem);
}

void StoreCreateGapsDialog(HWND dialog) {
  gGapSettings.gapSeconds = std::min(GetDialogItemFloat(dialog, kGapTimeItem), kMostGapSeconds);
  gGapSettings.passPercent = ReadPercentField(dialog, kGapPassItem, 0, kMostGapPassPercent);
  gGapSettings.fadePercent = ReadPercentField(dialog, kGapFadeItem, 0, kMostGapFadePercent);
  gGapSettings.preserveLength = IsDlgButtonChecked(dialog, kGapPreserveItem) != 0;
}

// "Sync Time To:": the gap time becomes the length of the note value
// chosen from the popup at the button, at the tempo in force.
void SyncGapTimeToNoteLength(HWND dialog) {
  GetDialogItemRect(dialog, kGapSyncItem);
  // The popup runs with the dialog's own port current, if it has one. The earlier port is put back
  // before the result is looked at, so a popup left without a choice restores it as well.
  TbPort* const saved = TbPortCurrentGet();
  if (TbPort* own = TbPortFromHwnd(dialog)) TbPortCurrentSet(own);
  const int16_t chosen = RunValuePopupInRect(1, false, gNoteLengthIndex, 0);
  TbPortCurrentSet(saved);
  // The result is used as an index into gNoteLengths, so anything outside the table ends here and
  // leaves the typed time as it was.
  if (chosen < 0 || chosen >= kNoteLengthCount) return;
  // Only the field changes; gGapSettings takes the new time when OK stores the dialog, and Cancel
  // drops it.
  SetDialogItemFloat(dialog, GapSecondsOfTicks(gNoteLengths[chosen], gConductorState.tempo, gClocksPerWhole),
                     kGapTimeItem);
}

}  // namespace

intptr_t CreateGapsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (StepByArrows(dialog, message, wParam, lParam, kGapArrows)) return 1;
  if (message == WM_INITDIALOG) {
    FillCreateGapsDialog(dialog);
    return 0;  // the focus is set
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // The button sends other notifications under the same item number, so only a click opens the
  // popup.
  if (item == kGapSyncItem && HIWORD(wParam) == BN_CLICKED) SyncGapTimeToNoteLength(dialog);
  if (item == kItemOk) StoreCreateGapsDialog(dialog);
  if (item == kItemOk || item == kItemCancel) EndDialog(dialog, item);
  return 1;
}

// Ties the slider and the decibels field together: a slider move rewrites the text, and typed text
// moves the slider. Neither answers the other's change, so the two cannot chase each other.
intptr_t DefineSilenceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillDefineSilenceDialog(dialog);
      return 0;  // the focus is set
    case WM_VSCROLL:
      // The trackbar is vertical and so reports through WM_VSCROLL. TB_THUMBTRACK follows a drag
      // and TB_ENDTRACK closes a move by key or click; the position is asked of the control, which
      // gives it for both.
      if (LOWORD(wParam) == TB_THUMBTRACK || LOWORD(wParam) == TB_ENDTRACK) {
        const auto position = int32_t(SendDlgItemMessage(dialog, kSilenceSliderItem, TBM_GETPOS, 0, 0));
        ShowSilenceDecibels(dialog, SilenceSliderDecibels(position));
      }
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int32_t item = LOWORD(wParam);
  // Only the user's typing gets here, since ShowSilenceDecibels raises the flag. TBM_SETPOS sends
  // no scroll message back, so the text is not rewritten under the user's hands. A text without a
  // number counts as silence and moves the slider to the position for that.
  if (item == kSilenceDecibelsItem && HIWORD(wParam) == EN_CHANGE && !gFillingAmplitudeFields)
    SendDlgItemMessage(dialog, kSilenceSliderItem, TBM_SETPOS, 1, LPARAM(SilenceSliderPosition(ReadSilenceDecibels(dialog))));
  if (item == kItemOk) StoreDefineSilenceDialog(dialog);
  if (item == kItemOk || item == kItemCancel) EndDialog(dialog, item);
  return 1;
}

// For the items with a dialog, the dialog's procedure has already stored the settings when
// RunModalDialog returns, so the edit runs after them and only on OK. The items without a dialog
// run at once, and an unknown item does nothing.
void RunAudioEditCommand(int16_t item) {
  switch (item) {
    case kAudioNormalize:
    case kAudioGroupNormalize:
      // Set before the dialog opens, because FillNormalizeDialog picks the title by it; the same
      // value then tells the edit whether to treat the tracks as a group.
      gNormalizeAsGroup = item == kAudioGroupNormalize;
      if (RunModalDialog(kNormalizeDialog, NormalizeDialogProc, nullptr) == kItemOk)
        NormalizeSelectedTracks(gNormalizeAsGroup);
      break;
    case kAudioScaleAmplitude:
      if (RunModalDialog(kScaleAmplitudeDialog, ScaleAmplitudeDialogProc, nullptr) == kItemOk) ScaleAmplitudeCommand();
      break;
    case kAudioFade:
      if (RunModalDialog(kFadeDialog, FadeDialogProc, nullptr) == kItemOk) FadeCommand();
      break;
    case kAudioCombine:
      CombineCommand();
      break;
    case kAudioRemoveSilence:
      RemoveSilenceTracks();
      break;
    case kAudioSplitStereo:
      SplitStereoCommand();
      break;
    case kAudioDefineSilence:
      // Changes only the kept silence settings; no edit follows its OK here.
      DefineSilenceCommand();
      break;
    case kAudioCreateGaps:
      if (RunModalDialog(kCreateGapsDialog, CreateGapsDialogProc, nullptr) == kItemOk) CreateGapsCommand();
      break;
    case kAudioExtractTiming:
      ExtractTimingCommand();
      break;
    default:
      break;
  }
}
