// The ranges dialog of a remote-control entry.
#include "windows/remote_control_ranges.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/input/remote_control_entry.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "platform/status.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_window.h"

namespace {

// Edits the value ranges and option flags of one remote-control entry in a modal dialog.
// EditRemoteEntryRanges points gRanges.entry at a row of the shown list and runs RangesProc, which
// fills the fields from the entry. On OK, StoreRanges builds the new values in a copy, and the
// copy goes back into the list under the list lock. RemoteRangeLimitsOf supplies the limits for
// both filling and storing, with the offset between stored and shown outputs.
constexpr uint8_t kPitchBendKind = 0xE0;
constexpr int32_t kBendLow = -8192, kBendHigh = 8191;
constexpr int32_t kRelativeLow = -64, kRelativeHigh = 63;
constexpr int32_t kDataHigh = 127;
constexpr int32_t kRelativeStepMost = 127;
// Commands whose output has limits of its own.
constexpr uint16_t kTimelineShuttle = 75;
constexpr int32_t kShuttleMost = 65535;
constexpr int32_t kTrackStepMost = 31;
constexpr int32_t kTracksSelectable = 32;
constexpr int32_t kModesMost = 16;

struct RangesDialog {
  uint8_t* entry = nullptr;
};
RangesDialog gRanges;

// The output fields can be edited just while the map box is ticked. Disabled fields keep their
// numbers, and StoreRanges still reads them.
void EnableOutput(HWND dialog) {
  const bool mapped = IsDlgButtonChecked(dialog, kRangesMapToOutput) != 0;
  EnableWindow(GetDlgItem(dialog, kRangesOutLow), mapped);
  EnableWindow(GetDlgItem(dialog, kRangesOutHigh), mapped);
}

// A field's number within limits; a number outside beeps.
int32_t Clamped(HWND dialog, int32_t item, int32_t low, int32_t high, bool* beeped) {
  const int32_t typed = GetDialogItemNumber(dialog, item);
  const int32_t kept = std::clamp(typed, low, high);
  // The flag is set here but not cleared, so one flag gathers several fields and the caller sounds
  // a single beep. With limits 0 to 127, a typed 200 is kept as 127 and sets it.
  if (kept != typed) *beeped = true;
  return kept;
}

// Writes the fields one after another without taking the lock, so `entry` must be a private buffer
// of kRemoteEntrySize bytes and not the list's own entry.
void StoreRanges(HWND dialog, uint8_t* entry) {
  const uint16_t command = RemoteCommand(entry);
  // The limits follow the box as it is ticked now, not the stored flag. For a controller message,
  // ticking it changes the input limits from 0..127 to -64..63, so a high end left at 127 is
  // stored as 63 with a beep.
  const bool relative = IsDlgButtonChecked(dialog, kRangesRelativeInput) != 0;
  const RemoteRangeLimits limits = RemoteRangeLimitsOf(entry[kRemoteStatusAt], command, relative);
  bool beeped = false;
  const int32_t inLow = Clamped(dialog, kRangesInLow, limits.inLow, limits.inHigh, &beeped);
  const int32_t inHigh = Clamped(dialog, kRangesInHigh, limits.inLow, limits.inHigh, &beeped);
  int32_t outLow = 0, outHigh = 0;
  if (limits.symmetric) {
    // A step command takes steps up to the number entered either way.
    const int32_t most = std::abs(Clamped(dialog, kRangesOutHigh, -limits.outHigh, limits.outHigh, &beeped));
    // Typing 5 or -5 gives -5..5 alike; the low output field is not read for these commands.
    outLow = -most;
    outHigh = most;
  } else {
    // The limits are in shown numbers, so the clamp has to come before the offset is taken off.
    // When selecting a track, a typed 5 is stored as 4, and a typed 0 becomes 1 and is stored as
    // 0.
    outLow = Clamped(dialog, kRangesOutLow, limits.outLow, limits.outHigh, &beeped) - limits.shownOffset;
    outHigh = Clamped(dialog, kRangesOutHigh, limits.outLow, limits.outHigh, &beeped) - limits.shownOffset;
  }
  if (beeped) SignalBeep(kRemoteDialogBeepUnits);
  // These four flags are rebuilt from the boxes; the entry's other flag bits pass through
  // unchanged.
  uint8_t flags = entry[kRemoteFlagsAt] & uint8_t(~(kRemoteMapToOutput | kRemotePassOn | kRemoteRelativeInput | kRemoteToggles));
  if (IsDlgButtonChecked(dialog, kRangesMapToOutput) != 0) flags |= kRemoteMapToOutput;
  if (IsDlgButtonChecked(dialog, kRangesPassOn) != 0) flags |= kRemotePassOn;
  if (relative) flags |= kRemoteRelativeInput;
  if (IsDlgButtonChecked(dialog, kRangesToggles) != 0) flags |= kRemoteToggles;
  // A controller maps exactly when its ranges are not the plain ones.
  if (command == kRemoteController) {
    // The ranges overrule the map box here: 0..127 to 0..127 clears the flag even when the box is
    // ticked, and an input of 0..100 sets it even when it is not.
    const bool plain = inLow == 0 && inHigh == kDataHigh && outLow == 0 && outHigh == kDataHigh;
    flags = uint8_t(plain ? flags & ~kRemoteMapToOutput : flags | kRemoteMapToOutput);
  }
  SetRemoteField32(entry, kRemoteInLowAt, inLow);
  SetRemoteField32(entry, kRemoteInHighAt, inHigh);
  SetRemoteField32(entry, kRemoteOutLowAt, outLow);
  SetRemoteField32(entry, kRemoteOutHighAt, outHigh);
  entry[kRemoteFlagsAt] = flags;
}

intptr_t RangesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  uint8_t* entry = gRanges.entry;
  if (message == WM_INITDIALOG) {
    const RemoteRangeLimits limits = RemoteRangeLimitsOf(entry[kRemoteStatusAt], RemoteCommand(entry),
                                                         (entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0);
    SetDlgItemInt(dialog, kRangesInLow, UINT(RemoteField32(entry, kRemoteInLowAt)), true);
    SetDlgItemInt(dialog, kRangesInHigh, UINT(RemoteField32(entry, kRemoteInHighAt)), true);
    // Outputs are shown with the offset added, which StoreRanges takes off again. The last
    // argument asks for a signed number, so that -64 does not appear as a huge positive one.
    SetDlgItemInt(dialog, kRangesOutLow, UINT(RemoteField32(entry, kRemoteOutLowAt) + limits.shownOffset), true);
    SetDlgItemInt(dialog, kRangesOutHigh, UINT(RemoteField32(entry, kRemoteOutHighAt) + limits.shownOffset), true);
    SendDlgItemMessage(dialog, kRangesArrows, UDM_SETRANGE32, WPARAM(limits.inLow), LPARAM(limits.inHigh));
    CheckDlgButton(dialog, kRangesMapToOutput, (entry[kRemoteFlagsAt] & kRemoteMapToOutput) != 0);
    CheckDlgButton(dialog, kRangesPassOn, (entry[kRemoteFlagsAt] & kRemotePassOn) != 0);
    CheckDlgButton(dialog, kRangesRelativeInput, (entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0);
    CheckDlgButton(dialog, kRangesToggles, (entry[kRemoteFlagsAt] & kRemoteToggles) != 0);
    EnableOutput(dialog);
    return 1;
  }
  if (message == WM_NOTIFY) {
    // The arrows step the input range's high end.
    int32_t arrows = 0, delta = 0;
    if (!TakeArrowStep(message, lParam, &arrows, &delta) || arrows != kRangesArrows) return 0;
    // The sum is not held to the limits here; StoreRanges clamps it on OK.
    SetDlgItemInt(dialog, kRangesInHigh, UINT(GetDialogItemNumber(dialog, kRangesInHigh) + delta), true);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kRangesMapToOutput) {
    EnableOutput(dialog);
  } else if (item == kItemOk) {
    // Reading the controls and beeping happen on this copy, so the lock is held just for copying
    // the bytes back. The copy also carries over the parts of the entry that the dialog does not
    // edit.
    uint8_t edited[kRemoteEntrySize];
    std::copy_n(entry, kRemoteEntrySize, edited);
    StoreRanges(dialog, edited);
    if (!LockRemoteLists(true)) {
      EndDialog(dialog, kItemCancel);
      // A refused lock ends the dialog with the same answer as a cancel; the cleared pointer is
      // how EditRemoteEntryRanges tells the two apart.
      gRanges.entry = nullptr;
      return 1;
    }
    std::copy_n(edited, kRemoteEntrySize, entry);
    UnlockRemoteLists();
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

}  // namespace

RemoteRangeLimits RemoteRangeLimitsOf(uint8_t status, uint16_t command, bool relativeInput) {
  RemoteRangeLimits limits{0, kDataHigh, 0, kDataHigh, 0, false};
  // Pitch bend is tested first, so its -8192..8191 holds whether or not the input counts as
  // relative.
  if ((status & kStatusKindMask) == kPitchBendKind) {
    limits.inLow = kBendLow;
    limits.inHigh = kBendHigh;
  } else if (relativeInput) {
    limits.inLow = kRelativeLow;
    limits.inHigh = kRelativeHigh;
  }
  // The output takes the input's limits unless a command below sets its own, so a pitch bend
  // message can give such a command up to 8191.
  limits.outLow = limits.inLow;
  limits.outHigh = limits.inHigh;
  const auto both = [&](int32_t low, int32_t high) {
    limits.outLow = low;
    limits.outHigh = high;
  };
  // The first match wins. The shuttle and the track step stand before the general test for
  // relative commands, which would give -127..127 to any command it accepts.
  if (command == kTimelineShuttle) {
    both(-kShuttleMost, kShuttleMost);
  } else if (command == kRcSelectTrackStep) {
    both(-kTrackStepMost, kTrackStepMost);
  } else if (IsRelativeRemoteCommand(command)) {
    both(-kRelativeStepMost, kRelativeStepMost);
  } else if (command == kRcSelectTrack) {
    // Tracks are shown as 1..32 and stored as 0..31.
    both(1, kTracksSelectable);
    limits.shownOffset = 1;
  } else if (command == kRemoteSetMode) {
    both(0, kModesMost);
  } else if (command == kRemotePitchBend) {
    both(kBendLow, kBendHigh);
  }
  limits.symmetric = IsRelativeRemoteCommand(command);
  return limits;
}

OSErr EditRemoteEntryRanges(int32_t row) {
  std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  // The whole entry must lie inside the list: an empty list refuses row 0, and with three entries
  // row 2 is the last one accepted.
  if (row < 0 || size_t(row + 1) * kRemoteEntrySize > list.size()) return kErrParam;
  uint8_t* entry = list.data() + size_t(row) * kRemoteEntrySize;
  // A note blocker and a feedback entry match no values.
  if (entry[kRemoteStatusAt] < kRemoteFirstChannelStatus) return kErrParam;
  gRanges.entry = entry;
  const int32_t answer = RunModalDialog(kControllerRangesDialog, RangesProc, nullptr);
  const bool stored = gRanges.entry != nullptr && answer == kItemOk;
  const bool refused = gRanges.entry == nullptr;
  gRanges.entry = nullptr;
  if (refused) return kErrRunAgain;
  if (!stored) return 1;
  MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return noErr;
}
