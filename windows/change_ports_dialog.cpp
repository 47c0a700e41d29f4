// The dialog works on the rows of the settings block: opening gathers the
// missing destinations as old rows with their proposals, each list change
// stores its pair in its row, and OK applies the rows. Cancel leaves the
// song and the rows' proposals unapplied.
#include "windows/change_ports_dialog.h"

#include "midi/files/port_changes.h"
#include "midi/input/input_queues.h"
#include "midi/ports/output_dialogs.h"
#include "model/outputs_table_records.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/window_records.h"
#include "windows/destination_popup.h"

namespace {

// The bits combine: 0x06, for example, applies the proposals at once and to all outputs, whatever
// is selected in the mixer.
constexpr int16_t kPresetReplaceNames = 0x01, kKeepAllOutputs = 0x02, kApplyAtOnce = 0x04, kAnswerFalse = 0x08;

// The dialog procedure is started without a context, so the flags reach it through here. Only
// ApplyRows sets changed, which is why Cancel answers false.
struct ChangePortsState {
  int16_t flags;
  bool changed;
};
ChangePortsState gChangePorts{};

// True only while the mixer is the front window, so a selection made there does not count once
// another window is in front.
bool MixerHasSelectedOutputs() {
  if (gUserInterface.GetFrontWindowKind() != kKindMixer) return false;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (GetOutputRecord(index)->flags & kOutputSelected) return true;
  return false;
}

// Row 0 stays enabled in either case, since the loop starts at 1: with the box ticked, item 11 can
// be used and items 12 to 18 are dimmed.
void EnableNewPorts(HWND dialog) {
  const bool onlySelected = IsDlgButtonChecked(dialog, kOnlySelectedItem) != 0;
  for (int32_t row = 1; row < kPortChangeRows; ++row)
    EnableWindow(GetDlgItem(dialog, kFirstNewPortItem + row), !onlySelected);
}

void OpenChangePorts(HWND dialog) {
  // The rows outlive the dialog, so what an earlier run left in them has to go before the missing
  // destinations are gathered.
  ClearPortChangeRows();
  GatherMissingDestinations();
  for (int32_t row = 0; row < kPortChangeRows; ++row) {
    const DestinationPair old = OldPortPair(row), next = NewPortPair(row);
    FillDestinationCombo(dialog, kFirstOldPortItem + row, kChangePortsMask, old.type, old.port);
    FillDestinationCombo(dialog, kFirstNewPortItem + row, kChangePortsMask, next.type, next.port);
  }
  CheckDlgButton(dialog, kReplaceNamesItem, (gChangePorts.flags & kPresetReplaceNames) ? 1 : 0);
  CheckDlgButton(dialog, kProgramNamePortsItem, 0);
  const bool onlySelected = (gChangePorts.flags & kKeepAllOutputs) == 0 && MixerHasSelectedOutputs();
  CheckDlgButton(dialog, kOnlySelectedItem, onlySelected ? 1 : 0);
  CheckDlgButton(dialog, kConformInputsItem, (gPortChangeOptions & kConformAudioInputs) ? 1 : 0);
  // Comes after the boxes are set, because it reads the "only selected" box back from the dialog.
  EnableNewPorts(dialog);
}

// A list that yields no pair leaves its row as it was. Item 13, for example, stores the new pair
// of row 2, item 5 the old one.
void StoreRow(HWND dialog, int32_t item) {
  DestinationPair pair{};
  if (!GetDestinationComboPair(dialog, item, &pair.type, &pair.port)) return;
  if (item >= kFirstNewPortItem) {
    SetNewPortPair(item - kFirstNewPortItem, pair);
  } else {
    SetOldPortPair(item - kFirstOldPortItem, pair);
  }
}

// What OK does with the rows and the boxes' choices.
void ApplyRows(bool replaceNames, bool programNamePorts, uint8_t options) {
  // Set before ApplyPortChanges, which is handed only the two booleans. The conform bit also
  // presets its box the next time the dialog opens.
  gPortChangeOptions = options;
  for (int32_t row = 0; row < kPortChangeRows; ++row) {
    DestinationPair old = OldPortPair(row), next = NewPortPair(row);
    // Both sides of a row are resolved in local copies and written back, so that all rows hold
    // resolved pairs before any change is applied.
    ResolveOutputTypeAndPort(&old.type, &old.port);
    ResolveOutputTypeAndPort(&next.type, &next.port);
    SetOldPortPair(row, old);
    SetNewPortPair(row, next);
  }
  // Read before the ports change and handed back afterwards, cut down to the bits in
  // kInputFlagsOfEdits.
  const uint8_t inputFlags = TakeFirstMidiInputFlags();
  gChangePorts.changed = ApplyPortChanges(replaceNames, programNamePorts);
  SetMidiInputFlags(0xFF, uint8_t(inputFlags & kInputFlagsOfEdits));
  RebuildOutputControllerMaps();
}

void Apply(HWND dialog) {
  // Built up from zero rather than from gPortChangeOptions, so an unticked box clears its option.
  uint8_t options = 0;
  if (IsDlgButtonChecked(dialog, kOnlySelectedItem)) options |= kChangeOnlySelected;
  if (IsDlgButtonChecked(dialog, kConformInputsItem)) options |= kConformAudioInputs;
  ApplyRows(IsDlgButtonChecked(dialog, kReplaceNamesItem) != 0, IsDlgButtonChecked(dialog, kProgramNamePortsItem) != 0,
            options);
}

void End(HWND dialog, int32_t item) {
  if (item == kItemOk) Apply(dialog);
  // Runs for OK and Cancel alike, but on OK only after the rows have been applied.
  ClearExtraDestinations();
  EndDialog(dialog, item);
}

}  // namespace

intptr_t ChangePortsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    OpenChangePorts(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  // One range covers both groups of lists because they adjoin: 3 to 10, then 11 to 18. Their other
  // notifications count as handled and do nothing.
  if (item >= kFirstOldPortItem && item < kFirstNewPortItem + kPortChangeRows) {
    if (code == CBN_SELCHANGE) StoreRow(dialog, item);
    return 1;
  }
  switch (item) {
    case kOnlySelectedItem:
      EnableNewPorts(dialog);
      return 1;
    case kItemOk:
    case kItemCancel:
      End(dialog, item);
      return 1;
    default:
      return 0;
  }
}

bool RunChangePortsDialog(int16_t flags) {
  gChangePorts = {flags, false};
  if (flags & kApplyAtOnce) {
    // As if OK were pressed on opening: there is nothing to show or answer.
    ClearPortChangeRows();
    GatherMissingDestinations();
    // The same rule as in OpenChangePorts, so that applying at once chooses as the untouched
    // dialog would.
    const bool onlySelected = (flags & kKeepAllOutputs) == 0 && MixerHasSelectedOutputs();
    ApplyRows((flags & kPresetReplaceNames) != 0, false,
              uint8_t((onlySelected ? kChangeOnlySelected : 0) | (gPortChangeOptions & kConformAudioInputs)));
    ClearExtraDestinations();
  } else {
    RunModalDialog(kChangePortsDialog, ChangePortsDialogProc, nullptr);
  }
  // The flag alters the answer only; the rows have been applied all the same.
  return (flags & kAnswerFalse) ? false : gChangePorts.changed;
}
