/*
 * Runs the drum set dialogs, each modal and each returning its result to the caller. The replace
 * question and the new drum dialog hand their procedure a pointer to a local record through the
 * dialog context; the procedure fills it before ending the dialog, and the item it ends with tells
 * the caller whether the record counts. A new drum ends as a name index for its pitch in the
 * track's set, either a master name or one just added to the set, and the stored set is then
 * rewritten to match.
 */
#include "windows/drum_set_dialogs.h"

#include <algorithm>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "editors/drum_popups.h"
#include "model/drum_sets.h"
#include "platform/memory.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/name_prompt_dialog.h"

namespace {

// Entry of "Misc" (from 0): the name prompt's text.
constexpr int16_t kMiscDrumSetNamePrompt = 46;
constexpr int32_t kDrumNameFieldCapacity = 256;

// What the New Drum dialog works on: the track's set, the pitch going in
// and out, and the master name index the standard button shows.
struct NewDrum {
  // Kept as a handle and dereferenced at each use, so that no pointer into the set outlives a move
  // of its block.
  Handle set;
  int32_t pitch;
  int32_t masterIndex;
};

void ShowMasterName(HWND dialog, int32_t index) {
  Str255 name;
  MasterDrumName(index, name);
  SetDlgItemText(dialog, kNewDrumStandardButton, StringFromPascal(name).c_str());
}

// The master index a pitch's name has, 0 when it has none or its own.
int32_t MasterIndexOfPitch(Handle set, int32_t pitch) {
  const auto* drums = static_cast<const DrumSet*>(TbHandleDeref(set));
  // Indexes from kCustomDrumNameBase up are the set's own names, which the standard button cannot
  // show, so they count as none here.
  const uint8_t index = drums->nameIndex[pitch];
  return index < kCustomDrumNameBase ? index : kNoDrumName;
}

// The new drum's name typed, cut to what a name holds.
void TypedDrumName(HWND dialog, StringPtr name) {
  // Starts as an empty string, so a field that yields no text gives an empty name.
  char text[kDrumNameFieldCapacity] = "";
  GetDlgItemText(dialog, kNewDrumNameField, text, int32_t(sizeof text));
  CopyPascalStringMax(CStringToPascal(text), name, kDrumSetNameLength);
}

// Stores the dialog's choice in the set and its stored set; false (the
// reason shown) when the name could not be added.
bool StoreNewDrum(HWND dialog, NewDrum* drum) {
  bool ok = false;
  // The limited pitch is also what the caller gets back: a typed 200 is stored and returned as
  // 127.
  drum->pitch = std::clamp<int32_t>(int32_t(GetDlgItemInt(dialog, kNewDrumPitchField, &ok, false)), 0, kHighestDrumPitch);
  uint8_t index = uint8_t(drum->masterIndex);
  if (IsDlgButtonChecked(dialog, kNewDrumCustomRadio)) {
    Str255 name;
    TypedDrumName(dialog, name);
    index = AddCustomDrumNameOrTell(drum->set, name);
    if (index == kNoDrumName) return false;
  }
  // The set is dereferenced only after a custom name has been added, because adding one can change
  // the set.
  static_cast<DrumSet*>(TbHandleDeref(drum->set))->nameIndex[drum->pitch] = index;
  // A failed rewrite is shown but still counts as success, since the track's set already holds the
  // new name.
  const OSErr err = RewriteStoredDrumSet(drum->set);
  if (err != noErr) ShowErrorAlert(err);
  return true;
}

}  // namespace

uint8_t AddCustomDrumNameOrTell(Handle set, ConstStringPtr name) {
  const uint8_t index = AddCustomDrumName(set, name);
  if (index != kNoDrumName) return index;
  // The failed call gives no reason, so it is worked out from the count: at the limit the names
  // are full, otherwise memory ran out.
  if (static_cast<const DrumSet*>(TbHandleDeref(set))->customNameCount >= kMaxCustomDrumNames)
    ShowDrumMessage(kDrumNamesFullString);
  else
    ShowMemoryAlert(kErrMemFull);
  return kNoDrumName;
}

intptr_t ReplaceDrumSetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* answer = context != nullptr ? static_cast<DrumSetReplaceAnswer*>(context->data) : nullptr;
  if (answer == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    ExpandAlertParams(dialog, 4);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kReplaceDrumSetReplace || item == kReplaceDrumSetCancel) {
    answer->replace = item == kReplaceDrumSetReplace;
    // The box is read for both buttons, so a Cancel can hold for the rest of the operation as
    // well.
    answer->applyToAll = IsDlgButtonChecked(dialog, kReplaceDrumSetApplyAll) != 0;
    EndDialog(dialog, item);
  }
  return 1;
}

DrumSetReplaceAnswer AskReplaceDrumSetDialog(ConstStringPtr name) {
  DrumSetReplaceAnswer answer;
  // Must come before the dialog runs, as its text is filled in from these parameters while it
  // starts.
  SetAlertParams(name, nullptr, nullptr, nullptr);
  DialogContext context{};
  context.data = &answer;
  // Any result but Replace counts as no, including a dialog that could not be run.
  if (RunModalDialog(kReplaceDrumSetDialog, ReplaceDrumSetDialogProc, &context) != kReplaceDrumSetReplace)
    answer.replace = false;
  return answer;
}

bool AskDrumSetName(StringPtr name) {
  Str255 prompt;
  GetMiscString(kMiscDrumSetNamePrompt, prompt);
  NamePrompt request{name, prompt, kDrumSetNameLength};
  // The first byte of a Pascal string is its length, so 0 there means an empty name.
  return RunNamePromptDialog(&request) == kItemOk && name[0] != 0;
}

intptr_t NewDrumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* drum = context != nullptr ? static_cast<NewDrum*>(context->data) : nullptr;
  if (drum == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    SetDlgItemInt(dialog, kNewDrumPitchField, UINT(drum->pitch), false);
    SendDlgItemMessage(dialog, kNewDrumPitchArrows, UDM_SETRANGE32, 0, kHighestDrumPitch);
    CheckRadioButton(dialog, kNewDrumStandardRadio, kNewDrumCustomRadio, kNewDrumStandardRadio);
    ShowMasterName(dialog, drum->masterIndex);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kNewDrumStandardButton) {
    RECT frame{};
    GetWindowRect(GetDlgItem(dialog, item), &frame);
    // The popup opens at the button's top right corner. A negative result means nothing was chosen
    // and keeps the previous name.
    const int32_t chosen = RunDrumNameIndexPopup(0, drum->masterIndex, Point{int16_t(frame.top), int16_t(frame.right)});
    if (chosen >= 0) {
      drum->masterIndex = chosen;
      ShowMasterName(dialog, chosen);
    }
    // Pressing the button selects the standard choice even when the popup was closed without a
    // pick.
    CheckRadioButton(dialog, kNewDrumStandardRadio, kNewDrumCustomRadio, kNewDrumStandardRadio);
  } else if (item == kNewDrumNameField && HIWORD(wParam) == EN_CHANGE) {
    // Typing a name selects the custom choice, so the user need not click the radio button first.
    CheckRadioButton(dialog, kNewDrumStandardRadio, kNewDrumCustomRadio, kNewDrumCustomRadio);
  } else if (item == kItemOk) {
    Str255 name;
    TypedDrumName(dialog, name);
    // A new drum needs a name: the dialog stays for one.
    if (IsDlgButtonChecked(dialog, kNewDrumCustomRadio) && name[0] == 0) {
      SignalBeep(kClampedValueBeep);
      return 1;
    }
    // When the name cannot be added, the reason has been shown already and the dialog closes as
    // cancelled, which makes the caller return -1.
    EndDialog(dialog, StoreNewDrum(dialog, drum) ? kItemOk : kItemCancel);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

int32_t RunNewDrumDialog(Handle set, int32_t pitch) {
  if (TbHandleDeref(set) == nullptr) return -1;
  // The pitch is limited before it is used, since looking up its present name indexes a table by
  // it.
  pitch = std::clamp<int32_t>(pitch, 0, kHighestDrumPitch);
  NewDrum drum{set, pitch, MasterIndexOfPitch(set, pitch)};
  DialogContext context{};
  context.data = &drum;
  // The pitch comes from the record because the user may have changed it in the dialog.
  return RunModalDialog(kNewDrumDialog, NewDrumDialogProc, &context) == kItemOk ? drum.pitch : -1;
}
