// The display rectangle dialog of a remote-control "Display" entry.
#include "windows/remote_control_display.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/user_feedback.h"
#include "midi/input/remote_control_entry.h"
#include "platform/status.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/remote_control_window.h"

namespace {

// Pair, HighHalf and LowHalf share these to pack two signed 16-bit numbers into one 32-bit entry
// field, the first in the high half.
constexpr int32_t kHalfBits = 16;
constexpr uint32_t kHalfMask = 0xFFFF;
// A place may lie left of or above the display's origin; a size may not
// be negative.
constexpr int32_t kPlaceLeast = -32768, kPlaceMost = 32767;
constexpr int32_t kSizeLeast = 0, kSizeMost = 32767;

// What EditRemoteDisplayRect and DisplayRectProc share while the dialog runs. The entry points
// into the shown list's own bytes, not at a copy; refused tells a failed lock from the user's
// cancel, as both end the dialog with kItemCancel.
struct DisplayDialog {
  uint8_t* entry = nullptr;
  bool refused = false;
};
DisplayDialog gDisplayDialog;

// Each half goes through uint16_t so that a negative low half cannot spread its sign bits over the
// high one: Pair(1, -1) gives 0x0001FFFF.
int32_t Pair(int16_t high, int16_t low) { return int32_t(uint32_t(uint16_t(high)) << kHalfBits | uint16_t(low)); }
int16_t HighHalf(int32_t value) { return int16_t(uint16_t(uint32_t(value) >> kHalfBits)); }
int16_t LowHalf(int32_t value) { return int16_t(uint16_t(uint32_t(value) & kHalfMask)); }

// Reads one field and clamps it, so 70000 typed as x becomes 32767. The flag is only ever set
// here, so one flag gathers the result of all four fields and OK beeps once at most.
int16_t Field(HWND dialog, int32_t item, int32_t least, int32_t most, bool* beeped) {
  const int32_t typed = GetDialogItemNumber(dialog, item);
  const int32_t kept = std::clamp(typed, least, most);
  if (kept != typed) *beeped = true;
  return int16_t(kept);
}

intptr_t DisplayRectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  uint8_t* entry = gDisplayDialog.entry;
  if (message == WM_INITDIALOG) {
    const RemoteDisplayRect rect = GetRemoteDisplayRect(entry);
    SetDlgItemInt(dialog, kDisplayRectX, UINT(rect.x), true);
    SetDlgItemInt(dialog, kDisplayRectY, UINT(rect.y), true);
    SetDlgItemInt(dialog, kDisplayRectWidth, UINT(rect.width), true);
    SetDlgItemInt(dialog, kDisplayRectHeight, UINT(rect.height), true);
    SendDlgItemMessage(dialog, kDisplayRectArrows, UDM_SETRANGE32, WPARAM(kSizeLeast), LPARAM(kSizeMost));
    return 1;
  }
  if (message == WM_NOTIFY) {
    // The arrows step the height, the field beside them.
    int32_t arrows = 0, delta = 0;
    if (!TakeArrowStep(message, lParam, &arrows, &delta) || arrows != kDisplayRectArrows) return 0;
    // The step starts from the number now in the field, so a typed height counts. The clamp keeps
    // a step down from 0 at 0.
    const int32_t height = std::clamp(GetDialogItemNumber(dialog, kDisplayRectHeight) + delta, kSizeLeast, kSizeMost);
    SetDlgItemInt(dialog, kDisplayRectHeight, UINT(height), true);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    bool beeped = false;
    const RemoteDisplayRect rect{Field(dialog, kDisplayRectX, kPlaceLeast, kPlaceMost, &beeped),
                                 Field(dialog, kDisplayRectY, kPlaceLeast, kPlaceMost, &beeped),
                                 Field(dialog, kDisplayRectWidth, kSizeLeast, kSizeMost, &beeped),
                                 Field(dialog, kDisplayRectHeight, kSizeLeast, kSizeMost, &beeped)};
    if (beeped) SignalBeep(kRemoteDialogBeepUnits);
    // The matchers read these lists too, so the entry is written only under the lock. The fields
    // are read beforehand, which keeps the lock short. When it is refused nothing is stored and
    // the dialog closes.
    if (!LockRemoteLists(true)) {
      gDisplayDialog.refused = true;
      EndDialog(dialog, kItemCancel);
      return 1;
    }
    // Place and size are two separate writes; the lock keeps them together for a reader.
    SetRemoteDisplayRect(entry, rect);
    UnlockRemoteLists();
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

}  // namespace

RemoteDisplayRect GetRemoteDisplayRect(const uint8_t* entry) {
  const int32_t place = RemoteField32(entry, kRemoteFeedbackAAt), size = RemoteField32(entry, kRemoteFeedbackBAt);
  return RemoteDisplayRect{HighHalf(place), LowHalf(place), HighHalf(size), LowHalf(size)};
}

void SetRemoteDisplayRect(uint8_t* entry, const RemoteDisplayRect& rect) {
  SetRemoteField32(entry, kRemoteFeedbackAAt, Pair(rect.x, rect.y));
  SetRemoteField32(entry, kRemoteFeedbackBAt, Pair(rect.width, rect.height));
}

// The status range only marks a feedback entry; data 1 then holds the state code that tells which
// kind.
bool IsRemoteDisplayEntry(const uint8_t* entry) {
  const uint8_t status = entry[kRemoteStatusAt];
  return status >= kRemoteFeedbackFirst && status <= kRemoteFeedbackLast &&
         entry[kRemoteData1At] == kRemoteDisplayStateCode;
}

std::string FormatRemoteDisplayRect(const uint8_t* entry) {
  const RemoteDisplayRect rect = GetRemoteDisplayRect(entry);
  // A number takes six characters at most, so the longest text is 29 and fits with its terminator.
  char text[64];
  std::snprintf(text, sizeof text, "R=%d,%d,%d,%d", rect.x, rect.y, rect.width, rect.height);
  return text;
}

// Checks the row, lends its entry to the dialog through gDisplayDialog, and turns the way the
// dialog ended into a result. DisplayRectProc does the storing itself on OK.
OSErr EditRemoteDisplayRect(int32_t row) {
  std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  // The negative test comes first because the cast to size_t would wrap. In a list of three
  // entries row 2 passes and row 3 fails.
  if (row < 0 || size_t(row + 1) * kRemoteEntrySize > list.size()) return kErrParam;
  uint8_t* entry = list.data() + size_t(row) * kRemoteEntrySize;
  if (!IsRemoteDisplayEntry(entry)) return kErrParam;
  gDisplayDialog = DisplayDialog{entry, false};
  const int32_t answer = RunModalDialog(kDisplayRectangleDialog, DisplayRectProc, nullptr);
  // Copied out before the reset, which also drops the entry pointer.
  const bool refused = gDisplayDialog.refused;
  gDisplayDialog = DisplayDialog{};
  // Tested before the answer, which is kItemCancel here too and would otherwise be reported as a
  // plain cancel.
  if (refused) return kErrRunAgain;
  if (answer != kItemOk) return 1;
  MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return noErr;
}
