// The Rename and Accompaniment Settings dialogs of the arpeggiator panel
// and the title that names the arpeggiator shown.
#include "windows/keyboard_arp_dialogs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/engine_lock.h"
#include "core/ui_hooks.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/document_header.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/window_records.h"
#include "windows/keyboard_window.h"

namespace {

// The order carries the meaning: codes 1 to 4 take these names, code 5 starts again at "Intro".
// Reordering them renames the sections that records already hold by code.
const char* const kSectionNames[] = {"Intro", "Verse", "Chorus", "Ending"};
constexpr int32_t kSectionKinds = int32_t(std::size(kSectionNames));
// One byte of the name field is kept for the closing 0.
constexpr int32_t kMostNameLength = int32_t(kArpNameBytes) - 1;
constexpr int32_t kLowestBaseNote = 0, kHighestBaseNote = 127;

// Reads at most kArpNameBytes - 1 bytes, so a name field without a closing 0 does not run into the
// bytes after it.
std::string ArpRecordName(const Arpeggiator* record) {
  const char* name = reinterpret_cast<const char*>(record->bytes + kArpNameAt);
  return std::string(name, strnlen(name, kArpNameBytes - 1));
}

intptr_t RenameArpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (const Arpeggiator* record = gCurrentArpeggiator.get()) SetDlgItemText(dialog, kRenameArpNameItem, ArpRecordName(record).c_str());
    SendDlgItemMessage(dialog, kRenameArpNameItem, EM_LIMITTEXT, kMostNameLength, 0);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    char typed[kArpNameBytes] = {};
    GetDlgItemText(dialog, kRenameArpNameItem, typed, int32_t(sizeof typed));
    if (Arpeggiator* record = gCurrentArpeggiator.get()) {
      // The typed text is fetched before the scope opens, so the scope spans only the writes to
      // the record.
      const EngineEditScope edit;
      // Clearing the whole field first leaves nothing of a longer old name behind a shorter new
      // one, and keeps the last byte 0, since the copy stops at kMostNameLength.
      std::fill_n(record->bytes + kArpNameAt, kArpNameBytes, 0);
      std::memcpy(record->bytes + kArpNameAt, typed, strnlen(typed, kMostNameLength));
    }
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

intptr_t AccompanimentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (message == WM_INITDIALOG) {
    uint8_t codes[kAccompanimentSections] = {};
    const int32_t count = AccompanimentSectionList(codes);
    // Code 1 is box 3 and code 12 is box 14; the OK branch uses the same mapping backwards.
    for (int32_t i = 0; i < count; ++i) CheckDlgButton(dialog, kAccompanimentFirstBox + codes[i] - 1, 1);
    if (record != nullptr) SetDlgItemInt(dialog, kAccompanimentBaseItem, record->bytes[kArpAccompanimentBaseAt], false);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // Without a current arpeggiator OK falls to the branch below and just closes the dialog.
  if (item == kItemOk && record != nullptr) {
    // Clamped before it is narrowed to a byte: an entry of 200 is stored as 127.
    const int32_t base = std::clamp(GetDialogItemNumber(dialog, kAccompanimentBaseItem), kLowestBaseNote, kHighestBaseNote);
    const EngineEditScope edit;
    uint8_t* list = record->bytes + kArpCodesAt;
    // The cleared list gives the ending 0 that AccompanimentSectionList stops at; with every box
    // checked there is none, and the list's length ends it.
    std::fill_n(list, kAccompanimentSections, 0);
    int32_t count = 0;
    // Checked codes are packed from the front in rising order: boxes for 1, 5 and 12 give 1, 5,
    // 12, 0 and so on.
    for (int32_t code = 1; code <= kAccompanimentSections; ++code)
      if (IsDlgButtonChecked(dialog, kAccompanimentFirstBox + code - 1) != 0) list[count++] = uint8_t(code);
    record->bytes[kArpAccompanimentBaseAt] = uint8_t(base);
    EndDialog(dialog, item);
  } else if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

}  // namespace

std::string AccompanimentSectionName(int32_t code) {
  if (code < 1 || code > kAccompanimentSections) return std::string();
  // Code 6 gives round 5 / 4 + 1 = 2 and name 5 % 4 = 1, so "Verse 2"; code 4 is still round 1,
  // plain "Ending". An invalid code was already answered with an empty string.
  const int32_t round = (code - 1) / kSectionKinds + 1;
  return std::string(kSectionNames[(code - 1) % kSectionKinds]) + (round > 1 ? " " + std::to_string(round) : "");
}

// The caller's array needs room for kAccompanimentSections codes. Only the returned count of
// entries is written, and none without a current arpeggiator.
int32_t AccompanimentSectionList(uint8_t* codes) {
  const Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < kAccompanimentSections; ++i) {
    const uint8_t code = record->bytes[kArpCodesAt + size_t(i)];
    if (code == 0) break;
    // A damaged code ends the list rather than naming no section.
    if (code > kAccompanimentSections) break;
    codes[count++] = code;
  }
  return count;
}

// The dialog procedure has already written the name when OK comes back; what is left is to mark
// the document changed and show the name in the title.
void RenameCurrentArpeggiator() {
  if (gCurrentArpeggiator.get() == nullptr) return;
  if (RunModalDialog(kRenameArpDialog, RenameArpDialogProc, nullptr) != kItemOk) return;
  gDocumentDirty = 1;
  UpdateKeyboardTitle();
}

void RunAccompanimentSettings() {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return;
  // A base of 0 counts as not set. The default goes in before the dialog opens because
  // WM_INITDIALOG fills the base field from the record.
  if (record->bytes[kArpAccompanimentBaseAt] == 0) {
    const EngineEditScope edit;
    record->bytes[kArpAccompanimentBaseAt] = kDefaultAccompanimentBase;
  }
  if (RunModalDialog(kAccompanimentDialog, AccompanimentDialogProc, nullptr) != kItemOk) return;
  gDocumentDirty = 1;
  RefreshArpeggiatorPanel();
}

void UpdateKeyboardTitle() {
  if (gKeyboardWindow == nullptr || gKeyboardWindow->window == 0) return;
  std::string title = "Keyboard";
  const Arpeggiator* record = gCurrentArpeggiator.get();
  if (ArpeggiatorPanelShown() && record != nullptr) {
    // The index counts from 0 and the title from 1: index 0 with the name "Bass" reads "Keyboard -
    // Arp 1: Bass".
    title += " - Arp " + std::to_string(gCurrentArpeggiatorIndex + 1);
    const std::string name = ArpRecordName(record);
    if (!name.empty()) title += ": " + name;
  }
  char shown[96] = {};
  GetWindowText(gKeyboardWindow->window, shown, int32_t(sizeof shown));
  // The window text is set only when it differs, so repeated calls with nothing new leave the
  // title bar alone.
  if (title != shown) SetWindowText(gKeyboardWindow->window, title.c_str());
}
