// The SysEx dialog of a remote-control display entry.
#include "windows/remote_control_sysex.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/sysex_text.h"
#include "core/ui_hooks.h"
#include "midi/input/remote_control_entry.h"
#include "model/document_header.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/app_messages.h"
#include "windows/remote_control_window.h"

namespace {

// Edits the SysEx message of a display entry as hexadecimal text, with "VV" marking where the
// display text goes. EditRemoteEntrySysEx sets gSysExEntry and runs SysExProc, which shows the
// entry through StoredText. On OK, TypedMessage must accept the text before the list lock is taken
// and the entry is written in place. A refused lock clears gSysExEntry, which tells it apart from
// a cancel.
constexpr int32_t kHexCharsPerByte = 3;
constexpr int32_t kTextMost = kRemoteDisplayMessageMost * kHexCharsPerByte + 64;
constexpr int32_t kByteBits = 8;
constexpr uint8_t kLowByte = 0xFF;

uint8_t* gSysExEntry = nullptr;

// The stored message as text, "VV" over the byte the display text goes in.
std::string StoredText(const uint8_t* entry) {
  // The clamp keeps a stored count that is out of range from reading outside the entry's message
  // bytes.
  const int32_t count = std::clamp(RemoteArgumentNumber(entry), 0, kRemoteDisplayMessageMost);
  const int32_t place = RemoteDisplayValuePlace(entry);
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    char byte[kHexCharsPerByte + 1] = {};
    std::snprintf(byte, sizeof byte, "%02X ", entry[kRemoteDisplayMessageAt + size_t(i)]);
    // Three bytes 41 00 F7 with the place at 1 come out as "41 VV F7"; the stored byte at the
    // place is not shown.
    text += i == place ? std::string("VV ") : std::string(byte);
  }
  // Drops the space after the last byte; an empty text has none, and pop_back on it would be
  // undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

int32_t DisplayNumber(HWND dialog, int32_t item) {
  return std::clamp(GetDialogItemNumber(dialog, item), 1, kRemoteDisplayMost);
}

// The typed message, when it is one a display entry can send: whole, 2 to
// 24 bytes, with "VV" in it.
bool TypedMessage(HWND dialog, std::vector<uint8_t>* message) {
  char typed[kTextMost] = {};
  GetDlgItemText(dialog, kSysExText, typed, int32_t(sizeof typed));
  // SysExTextMessage has no parameter for the text, so it is handed over in gSysExText. The
  // previous handle is put back on success and failure alike, and the temporary one is disposed
  // of.
  const Handle kept = gSysExText;
  gSysExText = 0;
  if (TbHandleFromBytes(typed, &gSysExText, int32_t(std::char_traits<char>::length(typed))) != noErr) gSysExText = 0;
  const bool whole = gSysExText != 0 && SysExTextMessage(message, true);
  if (gSysExText != 0) TbHandleDispose(gSysExText);
  gSysExText = kept;
  return whole && int32_t(message->size()) >= kRemoteDisplayMessageLeast &&
         int32_t(message->size()) <= kRemoteDisplayMessageMost && gSysExPlaceholders.value >= 0;
}

intptr_t SysExProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  uint8_t* entry = gSysExEntry;
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, kSysExText, StoredText(entry).c_str());
    SetDlgItemInt(dialog, kSysExLines, std::max<UINT>(entry[kRemoteDisplayLinesAt], 1), false);
    SetDlgItemInt(dialog, kSysExMostCharacters, std::max<UINT>(entry[kRemoteDisplayCharactersAt], 1), false);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    std::vector<uint8_t> bytes;
    if (!TypedMessage(dialog, &bytes)) {
      ShowAppMessage(kMsgSysexInvalid);
      SetFocus(GetDlgItem(dialog, kSysExText));
      // The dialog stays open with the whole text selected, so typing replaces it.
      SendDlgItemMessage(dialog, kSysExText, EM_SETSEL, 0, -1);
      return 1;
    }
    if (!LockRemoteLists(true)) {
      gSysExEntry = nullptr;
      EndDialog(dialog, kItemCancel);
      return 1;
    }
    // Clearing the full message area first keeps the tail of a longer old message from staying
    // behind a shorter new one.
    std::fill_n(entry + kRemoteDisplayMessageAt, kRemoteDisplayMessageMost, 0);
    std::copy(bytes.begin(), bytes.end(), entry + kRemoteDisplayMessageAt);
    // The byte count goes into the upper part of the argument, where StoredText reads it back
    // through RemoteArgumentNumber; the bits below become 0.
    SetRemoteField32(entry, kRemoteArgumentAt, int32_t(bytes.size()) << kRemoteArgumentNumberShift);
    entry[kRemoteDisplayCharactersAt] = uint8_t(DisplayNumber(dialog, kSysExMostCharacters));
    entry[kRemoteDisplayLinesAt] = uint8_t(DisplayNumber(dialog, kSysExLines));
    // The place is stored high byte first, as RemoteDisplayValuePlace reads it: place 5 becomes 0,
    // 5. It comes from the parse in TypedMessage, so no other SysEx text may be parsed in between.
    entry[kRemoteDisplayValueAt] = uint8_t(gSysExPlaceholders.value >> kByteBits);
    entry[kRemoteDisplayValueAt + 1] = uint8_t(gSysExPlaceholders.value & kLowByte);
    UnlockRemoteLists();
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

}  // namespace

int32_t RemoteDisplayValuePlace(const uint8_t* entry) {
  return (entry[kRemoteDisplayValueAt] << kByteBits) | entry[kRemoteDisplayValueAt + 1];
}

OSErr EditRemoteEntrySysEx(int32_t row) {
  std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  if (row < 0 || size_t(row + 1) * kRemoteEntrySize > list.size()) return kErrParam;
  gSysExEntry = list.data() + size_t(row) * kRemoteEntrySize;
  const int32_t answer = RunModalDialog(kRemoteSysExDialog, SysExProc, nullptr);
  const bool refused = gSysExEntry == nullptr;
  gSysExEntry = nullptr;
  // Tested before the answer, since a refused lock also answers as a cancel.
  if (refused) return kErrRunAgain;
  if (answer != kItemOk) return 1;
  MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return noErr;
}
