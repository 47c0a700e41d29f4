// The dialogs remember their last choices for the next time they open:
// Modify Outputs its rows, boxes and aux busses, Group Outputs its three
// radio choices. Every number typed is clamped to its range with the clamp
// beep, never refused.
#include "windows/output_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/number_formatting.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/missing_destinations.h"
#include "midi/ports/output_edits.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "windows/destination_popup.h"

namespace {

constexpr int32_t kRowItemStep = 3;  // count, name and channel items of the next row
constexpr uint8_t kRowPortMask = 143, kAuxDeviceMask = 4;
constexpr int32_t kMostOutputsPerRow = 64, kMostStartChannel = 64, kMostAuxBusses = 2;
constexpr int32_t kOutputChannels = 64;

// The boxes are kept apart from the rows, so that a row switched off still shows its count, name
// and channel the next time.
struct ModifyMemory {
  bool used;
  ModifyOutputsChoice choice;
  bool enabled[kOutputRows];
};
ModifyMemory gModify{};

// Group Outputs' remembered option byte: bits 0-1 the action, bit 2 Fade,
// bit 3 Positive.
uint8_t gGroupOptions = 0x0C;

// Marks the channels taken by any slot of the main outputs on this device, then returns the lowest
// free one: with 0, 1 and 3 taken, 2. Channels count from 0 here, and 0 is also the answer when
// all 64 are taken.
int32_t FirstFreeChannel(uint8_t type, uint8_t port) {
  bool used[kOutputChannels] = {};
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    for (int32_t slot = 0; slot < kOutputSlots; ++slot)
      if (output->slotType[slot] == type && output->slotPort[slot] == port && output->slotChannel[slot] < kOutputChannels)
        used[output->slotChannel[slot]] = true;
  }
  for (int32_t channel = 0; channel < kOutputChannels; ++channel)
    if (!used[channel]) return channel;
  return 0;
}

// The first time: row 1 on the current track's MIDI port (or the first
// listed port), one output at its first free channel.
void ProposeFirstUse() {
  // Clears the whole memory, so the rows after the first start switched off.
  gModify = ModifyMemory{};
  OutputRow& row = gModify.choice.rows[0];
  row.type = kDeviceTypeMidiPort;
  row.port = gCurrentTrack != nullptr && gCurrentTrack->deviceType == kDeviceTypeMidiPort ? gCurrentTrack->outputPort
                                                                                          : 0;
  row.count = 1;
  // Needs the row's type and port, so it follows them.
  row.startChannel = FirstFreeChannel(row.type, row.port);
  gModify.enabled[0] = true;
  gModify.choice.auxCount = gAuxChannelCount;
  gModify.choice.auxType = gDefaultDeviceType;
  gModify.choice.auxPort = gDefaultPort;
  gModify.used = true;
}

std::string NameText(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void OpenModify(HWND dialog) {
  if (!gModify.used) ProposeFirstUse();
  for (int32_t r = 0; r < kOutputRows; ++r) {
    OutputRow& row = gModify.choice.rows[r];
    // A destination that is gone here goes back to the default.
    if (IsDestinationMissing(row.type, row.port, nullptr)) {
      row.type = gDefaultDeviceType;
      row.port = gDefaultPort;
    }
    FillDestinationCombo(dialog, kFirstRowPortItem + r, kRowPortMask, row.type, row.port);
    CheckDlgButton(dialog, kFirstRowBoxItem + r, gModify.enabled[r] ? 1 : 0);
    // The items of a row are numbered in a block of three: the name of row 2 is kFirstRowCountItem
    // + 7.
    const int32_t first = kFirstRowCountItem + r * kRowItemStep;
    SetDlgItemInt(dialog, first, UINT(row.count & 31), false);
    SetDlgItemText(dialog, first + 1, NameText(row.name).c_str());
    SetDlgItemInt(dialog, first + 2, UINT((row.startChannel & 15) + 1), false);
  }
  CheckDlgButton(dialog, gModify.choice.reflectPorts ? kReflectPortsItem : kAddOutputsItem, 1);
  CheckDlgButton(dialog, gModify.choice.reflectPorts ? kAddOutputsItem : kReflectPortsItem, 0);
  CheckDlgButton(dialog, kReplaceOutputsItem, gModify.choice.replace ? 1 : 0);
  SetDlgItemInt(dialog, kAuxCountItem, UINT(gModify.choice.auxCount), false);
  FillDestinationCombo(dialog, kAuxDeviceItem, kAuxDeviceMask, gModify.choice.auxType, gModify.choice.auxPort);
}

// Reads the controls into the remembered choice and applies a copy of it. The memory is therefore
// updated even for rows that are switched off.
void StoreModify(HWND dialog) {
  ModifyOutputsChoice& choice = gModify.choice;
  for (int32_t r = 0; r < kOutputRows; ++r) {
    OutputRow& row = choice.rows[r];
    GetDestinationComboPair(dialog, kFirstRowPortItem + r, &row.type, &row.port);
    gModify.enabled[r] = IsDlgButtonChecked(dialog, kFirstRowBoxItem + r) != 0;
    const int32_t first = kFirstRowCountItem + r * kRowItemStep;
    row.count = ClampWithBeep(0, kMostOutputsPerRow, GetDialogItemNumber(dialog, first));
    char name[256];
    GetDlgItemText(dialog, first + 1, name, sizeof name);
    // The field holds a length byte and then the text, so one byte less than its size is
    // available; a longer name is cut, and no terminator is stored.
    const size_t length = std::min<size_t>(std::strlen(name), sizeof row.name - 1);
    row.name[0] = uint8_t(length);
    std::memcpy(row.name + 1, name, length);
    // Typed from 1, stored from 0: channel 1 becomes 0 and 64 becomes 63.
    row.startChannel = ClampWithBeep(1, kMostStartChannel, GetDialogItemNumber(dialog, first + 2)) - 1;
  }
  choice.reflectPorts = IsDlgButtonChecked(dialog, kReflectPortsItem) != 0;
  choice.replace = IsDlgButtonChecked(dialog, kReplaceOutputsItem) != 0;
  choice.auxCount = std::clamp(GetDialogItemNumber(dialog, kAuxCountItem), 0, kMostAuxBusses);
  GetDestinationComboPair(dialog, kAuxDeviceItem, &choice.auxType, &choice.auxPort);
  // When the combo yields no usable device the aux busses go to the default one.
  if (choice.auxType == kDeviceTypeError) {
    choice.auxType = gDefaultDeviceType;
    choice.auxPort = gDefaultPort;
  }
  // A row switched off is applied with a count of 0, in the copy alone: a row with count 8 and its
  // box clear creates nothing, but the 8 is still there when the dialog opens again.
  ModifyOutputsChoice applied = choice;
  for (int32_t r = 0; r < kOutputRows; ++r)
    if (!gModify.enabled[r]) applied.rows[r].count = 0;
  ApplyModifyOutputs(applied);
}

void OpenGroup(HWND dialog) {
  // The low two bits choose among three buttons; the remainder turns the unassigned value 3 into
  // 0, Group. The three items must have consecutive numbers in the order of the actions.
  CheckRadioButton(dialog, kGroupItem, kPolarityItem, kGroupItem + (gGroupOptions & 3) % 3);
  CheckRadioButton(dialog, kFadeItem, kCrossFadeItem, (gGroupOptions & 4) ? kFadeItem : kCrossFadeItem);
  CheckRadioButton(dialog, kPositiveItem, kNegativeItem, (gGroupOptions & 8) ? kPositiveItem : kNegativeItem);
}

void StoreGroup(HWND dialog) {
  // Group is the answer when neither of the other two buttons is checked.
  const int32_t action = IsDlgButtonChecked(dialog, kUngroupItem) ? 1 : IsDlgButtonChecked(dialog, kPolarityItem) ? 2 : 0;
  const bool fade = IsDlgButtonChecked(dialog, kFadeItem) != 0;
  const bool positive = IsDlgButtonChecked(dialog, kPositiveItem) != 0;
  // Packs the choices the way OpenGroup unpacks them: Polarity with Cross Fade and Positive is 2 +
  // 8, so 10.
  gGroupOptions = uint8_t(action | (fade ? 4 : 0) | (positive ? 8 : 0));
  if (action == 0) GroupSelectedChannels();
  if (action == 1) UngroupSelectedOutputs();
  // The argument is true for Negative, hence the inversion.
  if (action == 2) SetSelectedFaderPolarity(!positive);
}

// Define Output's state: the output being edited and its copy.
struct DefineState {
  int32_t index;
  // Changes the title of the dialog and nothing else in it.
  bool multichannel;
  // The dialog edits this copy; the output itself is untouched until OK hands the copy to
  // ApplyDefinedOutput, so Cancel has nothing to undo.
  OutputChannel copy;
};
DefineState gDefine{};

// The order is that of bits 0 to 3 of playReset: list row n stands for bit n.
constexpr const char* kPlayResetTexts[] = {"Channel AfterTouch", "Pitch Bend", "Modulation", "Breath Control"};
// The top bit says that the resets were chosen at some time. An output without it is shown with
// 0x83, whose low bits 0 and 1 select Channel AfterTouch and Pitch Bend.
constexpr uint8_t kPlayResetInitialised = 0x80, kPlayResetFresh = 0x83;
constexpr int32_t kMostBendRange = 48, kMostCentsPerSemitone = 100, kMostDurationDelta = 960;
constexpr int32_t kShownDepth = 50, kMostVibratoController = 128, kMostVibratoDuration = 0x7FFF;
constexpr int32_t kMidiChannels = 16;
constexpr uint8_t kMainOutputMask = 143, kAuxOutputMask = 4;

// The main outputs come first in the table, and every index from their count on belongs to the
// others.
bool IsAuxOrMaster(int32_t index) { return index >= gMainOutputCount; }

void OpenDefine(HWND dialog) {
  const OutputChannel& o = gDefine.copy;
  if (gDefine.multichannel) SetWindowText(dialog, "Define Multichannel Output");
  SetDlgItemText(dialog, kOutputNameItem, NameText(o.name).c_str());
  FillDestinationCombo(dialog, kOutputPortItem, IsAuxOrMaster(gDefine.index) ? kAuxOutputMask : kMainOutputMask,
                       o.slotType[0], o.slotPort[0]);
  SetDlgItemInt(dialog, kOutputChannelItem, UINT(o.slotChannel[0] + 1), false);
  const bool fromOne = (o.options & kOutputProgramsFromOne) != 0;
  // A dash stands for no start program. StoreDefine looks at the first character alone, so
  // anything typed with a leading minus also means none.
  if (o.startProgram == kNoProgram) {
    SetDlgItemText(dialog, kOutputProgramItem, "-");
  } else {
    SetDlgItemInt(dialog, kOutputProgramItem, UINT(o.startProgram + (fromOne ? 1 : 0)), false);
  }
  CheckDlgButton(dialog, kProgramsFromOneItem, fromOne ? 1 : 0);
  SetDlgItemInt(dialog, kBendRangeItem, o.bendRange, false);
  CheckDlgButton(dialog, kLockNotesItem, (o.options & kOutputLockNotes) ? 1 : 0);
  const uint8_t resets = (o.playReset & kPlayResetInitialised) ? o.playReset : kPlayResetFresh;
  for (int32_t n = 0; n < 4; ++n) {
    // The list box must keep the order of insertion: a sorted one would break the match between
    // row and bit that the next line and StoreDefine rely on.
    SendDlgItemMessage(dialog, kPlayResetItem, LB_ADDSTRING, 0, LPARAM(kPlayResetTexts[n]));
    SendDlgItemMessage(dialog, kPlayResetItem, LB_SETSEL, WPARAM((resets >> n) & 1), LPARAM(n));
  }
  CheckDlgButton(dialog, kVibratoItem, (resets & kOutputVibratoOn) ? 1 : 0);
  // A stored 0 means not set for depth, duration and controller, so a usable figure is shown
  // instead: 50, the clocks of a quarter note, and controller 1. OK then stores what is shown,
  // within the limits.
  SetDlgItemInt(dialog, kVibratoDepthItem, UINT(o.vibratoDepth != 0 ? o.vibratoDepth : kShownDepth), false);
  SetDlgItemInt(dialog, kVibratoDurationItem,
                UINT(o.vibratoDuration != 0 ? o.vibratoDuration : uint16_t(gDocClocksPerQuarter)), false);
  SetDlgItemInt(dialog, kVibratoControllerItem, UINT(o.vibratoController != 0 ? o.vibratoController : 1), false);
  SetDlgItemInt(dialog, kVibratoDeltaItem, UINT(o.vibratoDelta), true);
}

void StoreDefine(HWND dialog) {
  OutputChannel& o = gDefine.copy;
  // Starts from the top bit, so that an output with all resets switched off is not taken for one
  // that was never set up.
  uint8_t resets = kPlayResetInitialised;
  for (int32_t n = 0; n < 4; ++n)
    if (SendDlgItemMessage(dialog, kPlayResetItem, LB_GETSEL, WPARAM(n), 0) > 0) resets |= uint8_t(1u << n);
  if (IsDlgButtonChecked(dialog, kVibratoItem)) resets |= kOutputVibratoOn;
  o.playReset = resets;
  char name[256];
  GetDlgItemText(dialog, kOutputNameItem, name, sizeof name);
  const size_t length = std::min<size_t>(std::strlen(name), sizeof o.name - 1);
  o.name[0] = uint8_t(length);
  std::memcpy(o.name + 1, name, length);
  o.bendRange = uint8_t(ClampWithBeep(0, kMostBendRange, GetDialogItemNumber(dialog, kBendRangeItem)));
  // Preset to the present destination. The slot is written just when the combo gives a usable
  // device, so a failed choice keeps the old one.
  uint8_t type = o.slotType[0], port = o.slotPort[0];
  if (GetDestinationComboPair(dialog, kOutputPortItem, &type, &port) && type != kDeviceTypeError) {
    o.slotType[0] = type;
    o.slotPort[0] = port;
    int16_t id = 0;
    uint16_t mask = 0;
    if (type == kDeviceTypeMidiPort) GetPortIdAndChannelMask(port, &id, &mask);
    // The port's own id is looked up for MIDI ports; for other kinds of device it is stored as 0.
    o.slotPortId[0] = uint16_t(id);
  }
  const bool fromOne = IsDlgButtonChecked(dialog, kProgramsFromOneItem) != 0;
  // Clears the two bits this dialog owns before setting them again; the other option bits pass
  // through unchanged.
  o.options = uint8_t(o.options & ~(kOutputLockNotes | kOutputProgramsFromOne));
  if (IsDlgButtonChecked(dialog, kLockNotesItem)) o.options |= kOutputLockNotes;
  if (fromOne) o.options |= kOutputProgramsFromOne;
  // Depends on the slot type, so it must follow the destination above: plug-in and audio kinds
  // take channels up to 64, the rest up to 16.
  const int32_t channels = IsPluginOrAudioKind(o.slotType[0]) ? kOutputChannels : kMidiChannels;
  o.slotChannel[0] = uint8_t(ClampWithBeep(1, channels, GetDialogItemNumber(dialog, kOutputChannelItem)) - 1);
  char program[256];
  GetDlgItemText(dialog, kOutputProgramItem, program, sizeof program);
  if (program[0] == '-') {
    o.startProgram = kNoProgram;
  } else {
    const int32_t low = fromOne ? 1 : 0;
    // The limits move with the numbering while the stored value counts from 0: numbered from one,
    // 1 to 128 become 0 to 127.
    o.startProgram = uint8_t(ClampWithBeep(low, 127 + low, GetDialogItemNumber(dialog, kOutputProgramItem)) - low);
  }
  // The depth in cents cannot exceed the bend range just stored: a range of 2 semitones allows
  // 200, and a range of 0 forces the depth to 0. The range must therefore be read first.
  o.vibratoDepth =
      uint16_t(ClampWithBeep(0, kMostCentsPerSemitone * o.bendRange, GetDialogItemNumber(dialog, kVibratoDepthItem)));
  o.vibratoDuration = uint16_t(ClampWithBeep(0, kMostVibratoDuration, GetDialogItemNumber(dialog, kVibratoDurationItem)));
  o.vibratoController = uint8_t(ClampWithBeep(1, kMostVibratoController, GetDialogItemNumber(dialog, kVibratoControllerItem)));
  o.vibratoDelta =
      int16_t(ClampWithBeep(-kMostDurationDelta, kMostDurationDelta, GetDialogItemNumber(dialog, kVibratoDeltaItem)));
  ApplyDefinedOutput(gDefine.index, o);
}

// The frame the three dialogs share. Store runs before EndDialog because it reads the controls,
// and other commands are left unhandled. The two functions are template arguments, so each dialog
// gets its own procedure without any state to choose by.
template <void (*Open)(HWND), void (*Store)(HWND)>
intptr_t OkCancelProc(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    Open(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item != kItemOk && item != kItemCancel) return 0;
  if (item == kItemOk) Store(dialog);
  EndDialog(dialog, item);
  return 1;
}

}  // namespace

intptr_t ModifyOutputsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return OkCancelProc<OpenModify, StoreModify>(dialog, message, wParam);
}

intptr_t GroupOutputsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return OkCancelProc<OpenGroup, StoreGroup>(dialog, message, wParam);
}

intptr_t DefineOutputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return OkCancelProc<OpenDefine, StoreDefine>(dialog, message, wParam);
}

int32_t RunDefineOutputDialog(int32_t index, bool multichannel) {
  const OutputChannel* output = GetOutputRecord(index);
  // An index without an output answers as Cancel does, and no dialog appears.
  if (output == nullptr) return kItemCancel;
  gDefine.index = index;
  gDefine.multichannel = multichannel;
  // Taken anew at each opening, so edits dropped by an earlier Cancel do not come back.
  gDefine.copy = *output;
  return RunModalDialog(kDefineOutputDialog, DefineOutputDialogProc, nullptr);
}

// STAND-IN(windows): "Edit Port" is not built yet; it answers as if
// cancelled, so the track keeps its port.
bool RunEditPortDialog(uint8_t*, uint8_t*) { return false; }

void RunModifyOutputsDialog(int16_t) { RunModalDialog(kModifyOutputsDialog, ModifyOutputsDialogProc, nullptr); }
void RunGroupOutputsDialog() { RunModalDialog(kGroupOutputsDialog, GroupOutputsDialogProc, nullptr); }
