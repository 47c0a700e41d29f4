// The devices stay closed while the dialog is up, so that the inputs it
// names are opened afresh, in their new modes, when it ends; Cancel opens
// them again as they were. A sync output is stored by the hash of the
// device's own name, so that renaming the device never loses it.
#include "windows/midi_setup_dialog.h"

#include <cstdio>
#include <cstring>

#include "docs/preferences_resources.h"
#include "core/engine_lock.h"
#include "core/ui_hooks.h"
#include "midi/ports/device_names.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/input/input_queues.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/port_table.h"
#include "midi/playback/section_activation.h"
#include "midi/files/setup_record.h"
#include "midi/sync/sync_out.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/resolution_convert.h"
#include "model/selection.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/modal_dialogs.h"
#include "windows/name_list_editor.h"

namespace {

// The leading byte 3 is the length of the three letters after it, as in a Pascal string; change
// both together.
constexpr uint8_t kDeviceBlockName[] = "\x03Win";
constexpr int32_t kRecordNameMost = 31;

// Set once the missing devices were reported, until devices appear again.
bool gNoDevicesReported = false;
// The sync input shown when its list was dropped down: choosing it again
// lets it go, as a selected row of the other lists is let go by a click.
int32_t gSyncRowAtDrop = -1;

// On false the caps were not filled in, so callers test the result before they read caps.name. The
// same holds for OutputCaps.
bool InputCaps(uint32_t number, MidiInCaps* caps) {
  return midiInGetDevCapsA(number, caps, sizeof *caps) == MMSYSERR_NOERROR;
}
bool OutputCaps(uint32_t number, MidiOutCaps* caps) {
  return midiOutGetDevCapsA(number, caps, sizeof *caps) == MMSYSERR_NOERROR;
}

// The user's name for the device when it fits the record, else its own
// name; at most 31 characters.
void RecordName(Handle userNames, const char* deviceName, char* out) {
  Str255 user;
  const char* chosen = deviceName;
  char converted[256];
  // A user name of 32 characters or more is passed over rather than cut, and the device's own name
  // is stored in its place. The limit also keeps the copy and its closing zero well inside
  // converted.
  if (FindUserDeviceName(userNames, deviceName, user) && user[0] <= kRecordNameMost) {
    std::memcpy(converted, user + 1, user[0]);
    converted[user[0]] = 0;
    chosen = converted;
  }
  // Writes at most 31 characters and the closing zero, so out must have room for 32 bytes.
  std::snprintf(out, kRecordNameMost + 1, "%s", chosen);
}

LRESULT ToList(HWND dialog, int32_t item, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, item, message, wParam, lParam);
}

// Each row carries its device number as item data, because a row's position need not equal that
// number. Readers go from row to device through the item data; the returned row serves only to
// select it.
int32_t AddListRow(HWND dialog, int32_t item, bool combo, const char* text, uint32_t device) {
  const auto row = int32_t(ToList(dialog, item, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(text)));
  ToList(dialog, item, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(row), LPARAM(device));
  return row;
}

// Returns 0 when the device can't be queried. Unused setup records hold 0 too, so a caller must
// rule out 0 before it compares hashes.
uint32_t InputHashOf(uint32_t device) {
  MidiInCaps caps;
  return InputCaps(device, &caps) ? HashDeviceName(caps.name, false) : 0;
}

bool IsSyncOutput(uint32_t hash) {
  for (const MidiDeviceRecord& record : gMidiSetup.syncOutputs)
    if (record.hash != 0 && record.hash == hash) return true;
  return false;
}

// The rows follow the order of kClocksPerQuarterChoices, because StoreSetup uses the selected row
// directly as an index into that table.
void FillClocksPerQuarter(HWND dialog) {
  ToList(dialog, kSetupClocksPerQuarter, CB_RESETCONTENT);
  for (int32_t value : kClocksPerQuarterChoices) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ToList(dialog, kSetupClocksPerQuarter, CB_ADDSTRING, 0, LPARAM(text));
  }
  const int32_t choice = ClocksPerQuarterChoice(int32_t(gDocHeader.clocksPerQuarter));
  ToList(dialog, kSetupClocksPerQuarter, CB_SETCURSEL, WPARAM(choice));
}

// What the dialog shows on opening and after a rename.
void ShowSetup(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kSetupRenameOutputs), gMidiOutCount > 0);
  EnableWindow(GetDlgItem(dialog, kSetupRenameInputs), gMidiInCount > 0);
  RescanMidiDevices(true, false);
  if (gMidiInCount == 0 && gMidiOutCount == 0) {
    if (!gNoDevicesReported) ShowErrorAlert(kMsgNoMidiDevices);
    gNoDevicesReported = true;
  } else {
    gNoDevicesReported = false;
  }
  CheckDlgButton(dialog, kSetupSendSongPosition, gSendSongPosition ? 1 : 0);
  CheckDlgButton(dialog, kSetupNoGsWavetable, (gMidiSetup.options[0] & kSetupLeaveOutGsWavetable) ? 1 : 0);
  CheckDlgButton(dialog, kSetupIgnoreUsbPort, (gMidiSetup.options[1] & kSetupIgnoreNumberPrefix) ? 1 : 0);
  FillMidiSetupLists(dialog);
  FillClocksPerQuarter(dialog);
}

// Changes only the given bit and keeps the rest of the byte. With *byte 0x05 and bit 0x04, on
// leaves 0x05 and off gives 0x01.
void SetOption(uint8_t* byte, uint8_t bit, bool on) { *byte = uint8_t(on ? *byte | bit : *byte & ~bit); }

// The selected rows of a list, in order, at most kSetupMostSelected.
int32_t SelectedDevices(HWND dialog, int32_t item, uint32_t* devices) {
  int32_t rows[kSetupMostSelected];
  // The list writes at most kSetupMostSelected row indexes, which bounds both rows and the
  // caller's devices array. An error comes back as a negative count: the loop then does nothing
  // and the result is 0.
  const auto count = int32_t(ToList(dialog, item, LB_GETSELITEMS, kSetupMostSelected, LPARAM(rows)));
  for (int32_t i = 0; i < count; ++i) devices[i] = uint32_t(ToList(dialog, item, LB_GETITEMDATA, WPARAM(rows[i])));
  return count < 0 ? 0 : count;
}

// The record is cleared before the device is asked for its caps, so a device that can't be queried
// leaves an empty record and not the previous one.
void FillInputRecord(MidiDeviceRecord* record, uint32_t device) {
  *record = MidiDeviceRecord{};
  MidiInCaps caps;
  if (!InputCaps(device, &caps)) return;
  // Stored one higher than the system's number: device 0 becomes 1, which keeps it apart from the
  // 0 of a cleared record.
  record->deviceNumber = device + 1;
  // The hash comes from the device's own name even when the record's name is the user's, since
  // FillMidiSetupLists finds the input again by this hash.
  record->hash = HashDeviceName(caps.name, false);
  RecordName(gMidiInputNames, caps.name, record->name);
}

void StoreSetup(HWND dialog) {
  uint32_t devices[kSetupMostSelected];
  const int32_t inputs = SelectedDevices(dialog, kSetupRecordFrom, devices);
  // The selected inputs fill the records from the first on, and the others are cleared so that an
  // input let go leaves no hash behind. With two selected, records 0 and 1 are filled and the rest
  // emptied.
  for (int32_t i = 0; i < kMidiInputRecords; ++i) {
    if (i < inputs) {
      FillInputRecord(&gMidiSetup.inputs[i], devices[i]);
    } else {
      gMidiSetup.inputs[i] = MidiDeviceRecord{};
    }
  }
  // Cleared first, because with no row selected CB_GETCURSEL gives a negative value and the song
  // then has no sync input.
  gMidiSetup.syncInput = MidiDeviceRecord{};
  if (const auto row = int32_t(ToList(dialog, kSetupSyncInput, CB_GETCURSEL)); row >= 0)
    FillInputRecord(&gMidiSetup.syncInput, uint32_t(ToList(dialog, kSetupSyncInput, CB_GETITEMDATA, WPARAM(row))));
  const int32_t outputs = SelectedDevices(dialog, kSetupSendSyncTo, devices);
  for (int32_t i = 0; i < kMidiSyncOutputs; ++i) {
    // An output that can't be queried leaves its slot empty and the later ones don't move up. If
    // the second of three fails, slots 0 and 2 are filled, so readers must skip a hash of 0 as
    // IsSyncOutput does.
    gMidiSetup.syncOutputs[i] = MidiDeviceRecord{};
    MidiOutCaps caps;
    if (i < outputs && OutputCaps(devices[i], &caps)) gMidiSetup.syncOutputs[i].hash = HashDeviceName(caps.name, false);
  }
  gSendSongPosition = IsDlgButtonChecked(dialog, kSetupSendSongPosition) ? 1 : 0;
  SetOption(&gMidiSetup.options[0], kSetupLeaveOutGsWavetable, IsDlgButtonChecked(dialog, kSetupNoGsWavetable) != 0);
  SetOption(&gMidiSetup.options[1], kSetupIgnoreNumberPrefix, IsDlgButtonChecked(dialog, kSetupIgnoreUsbPort) != 0);
  const auto choice = int32_t(ToList(dialog, kSetupClocksPerQuarter, CB_GETCURSEL));
  // Without a valid row the document keeps the clocks per quarter it had.
  if (choice >= 0 && choice < kClocksPerQuarterChoiceCount)
    gDocHeader.clocksPerQuarter = uint32_t(kClocksPerQuarterChoices[choice]);
}

// Must follow StoreSetup, so that the devices are rescanned and the block is filled after the
// records took the dialog's choices.
void SaveSetup() {
  RescanMidiDevices(false, true);
  gProgram.ReallocateMidiInputBuffer();
  SaveRecordPlaySetup();
  MidiDeviceBlock block;
  FillMidiDeviceBlock(&block);
  SaveBmidRecord(kMidiDeviceBlockId, &block, int32_t(sizeof block), kDeviceBlockName);
}

void RenameDevices(HWND dialog, bool outputs) {
  Handle list = BuildDeviceNameList(outputs);
  if (list == 0) return;
  ProgramNameEntry entry{};
  entry.names = list;
  // The edits reach the stored names only when the editor returns true; otherwise they go with the
  // list.
  if (RunNameListEditor(&entry, kDeviceNameEditorDialog)) MergeDeviceNameEdits(entry.names, outputs);
  // The handle is taken from the entry again, not from list, because the editor was given the
  // entry by address.
  TbHandleDispose(entry.names);
  ShowSetup(dialog);
}

// A list keeps at most kSetupMostSelected rows selected: the row just
// selected beyond them is let go again.
void LimitSelection(HWND dialog, int32_t item) {
  // The new row is already selected when this runs, so a ninth row shows as a count of 9.
  if (ToList(dialog, item, LB_GETSELCOUNT) <= kSetupMostSelected) return;
  ToList(dialog, item, LB_SETSEL, 0, ToList(dialog, item, LB_GETCARETINDEX));
}

}  // namespace

int32_t FillMidiSetupLists(HWND dialog) {
  RelinkMidiInputs();
  // The lists are emptied first, as this also runs after a rename and would otherwise add every
  // row twice.
  for (int32_t item : {kSetupRecordFrom, kSetupSendSyncTo}) ToList(dialog, item, LB_RESETCONTENT);
  ToList(dialog, kSetupSyncInput, CB_RESETCONTENT);
  int32_t selected = 0;
  for (int32_t n = 0; n < gMidiInCount; ++n) {
    char shown[256];
    GetMidiInDisplayName(shown, sizeof shown, uint32_t(n));
    const uint32_t hash = InputHashOf(uint32_t(n));
    const int32_t row = AddListRow(dialog, kSetupRecordFrom, false, shown, uint32_t(n));
    // An input that can't be queried still gets its row but is never selected: its hash of 0 must
    // not be matched with an empty record.
    if (hash != 0 && FindInputRecord(hash) >= 0) {
      ToList(dialog, kSetupRecordFrom, LB_SETSEL, 1, row);
      ++selected;
    }
    const int32_t syncRow = AddListRow(dialog, kSetupSyncInput, true, shown, uint32_t(n));
    if (hash != 0 && hash == gMidiSetup.syncInput.hash) ToList(dialog, kSetupSyncInput, CB_SETCURSEL, syncRow);
  }
  for (int32_t n = 0; n < gMidiOutCount; ++n) {
    MidiOutCaps caps;
    // Skipped outputs make rows and device numbers differ. If output 0 is left out, output 1
    // stands in row 0 with item data 1.
    if (!OutputCaps(uint32_t(n), &caps) || IsMidiOutputLeftOut(caps.name)) continue;
    Str255 user;
    char shown[256];
    if (FindUserDeviceName(gMidiOutputNames, caps.name, user)) {
      // No limit of 31 applies here: a Str255 holds at most 255 characters, which with the closing
      // zero just fill shown.
      std::memcpy(shown, user + 1, user[0]);
      shown[user[0]] = 0;
    } else {
      std::snprintf(shown, sizeof shown, "%s", caps.name);
    }
    const int32_t row = AddListRow(dialog, kSetupSendSyncTo, false, shown, uint32_t(n));
    if (IsSyncOutput(HashDeviceName(caps.name, false))) ToList(dialog, kSetupSendSyncTo, LB_SETSEL, 1, row);
  }
  return selected;
}

intptr_t MidiSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ShowSetup(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  switch (item) {
    case kItemOk:
      // The controls are read while the dialog still exists, so storing and saving come before
      // EndDialog.
      StoreSetup(dialog);
      SaveSetup();
      EndDialog(dialog, item);
      return 1;
    case kItemCancel:
      // The setup records are left as they were, but the devices still have to be opened again.
      RescanMidiDevices(false, true);
      gProgram.ReallocateMidiInputBuffer();
      EndDialog(dialog, item);
      return 1;
    case kSetupRenameInputs:
    case kSetupRenameOutputs:
      RenameDevices(dialog, item == kSetupRenameOutputs);
      return 1;
    case kSetupRecordFrom:
    case kSetupSendSyncTo:
      if (HIWORD(wParam) == LBN_SELCHANGE) LimitSelection(dialog, item);
      return 1;
    case kSetupSyncInput:
      if (HIWORD(wParam) == CBN_DROPDOWN) {
        // If row 2 is shown at the drop and row 2 is chosen again, the selection is cleared and
        // StoreSetup stores no sync input; choosing row 4 keeps row 4. The test for a row of 0 or
        // more leaves out a list that showed nothing when it dropped.
        gSyncRowAtDrop = int32_t(ToList(dialog, item, CB_GETCURSEL));
      } else if (HIWORD(wParam) == CBN_SELENDOK && gSyncRowAtDrop >= 0 &&
                 ToList(dialog, item, CB_GETCURSEL) == gSyncRowAtDrop) {
        ToList(dialog, item, CB_SETCURSEL, WPARAM(-1));
      }
      return 1;
    default:
      return 0;
  }
}

namespace {

// The pitch-bend LFO list's head as it was before the devices were closed
// and reopened: the list itself and the first record's fields.
struct LfoListHead {
  PitchBendLfo* first;
  PitchBendLfo record;
};

// Only the first record is copied by value; the records after it are not saved. It is called once
// the clock is stopped and before the dialog can reopen the devices.
LfoListHead TakeLfoListHead() {
  LfoListHead head{gLfoList.load(), {}};
  if (head.first != nullptr) head.record = *head.first;
  return head;
}

void RestoreLfoListHead(const LfoListHead& head) {
  const bool locked = AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit) == 0;
  // The record's fields go back before the list's head is stored, so whoever loads the head finds
  // them in place. A null head restores an empty list.
  if (head.first != nullptr) *head.first = head.record;
  gLfoList.store(head.first);
  // Released only if it was acquired above.
  if (locked) ReleaseSpinLock(&gEngineLock);
  WakeMidiClock();
}

}  // namespace

int32_t RunMidiSetupDialog() { return RunModalDialog(kMidiSetupDialog, MidiSetupDialogProc, nullptr); }

void RunMidiSetupFromMenu() {
  gEditors.StoreEditorTracksInSection();
  StoreSelectionInSection();
  StopPlaybackForEdit(1);
  ClearMidiInputFlags();
  // Read before StopMidiClock, because the answer is needed after the dialog to decide whether the
  // clock restarts.
  const bool wasSynced = gMidiTimer.mode.load() == kClockModeSyncedPlay;
  StopMidiClock();
  const LfoListHead lfos = TakeLfoListHead();
  RunMidiSetupDialog();
  // Runs whichever button ended the dialog, since OK may have changed the document's clocks per
  // quarter and the dialog's result isn't looked at.
  ChangeClockResolution();
  if (wasSynced) RestartClockIfIdle();
  RestoreLfoListHead(lfos);
  RebuildVibratoNodes();
  ActivateCurrentSection(false);
  RebindProgramNamePorts();
}
