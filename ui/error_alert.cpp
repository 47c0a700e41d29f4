// The error alert decodes the program's status codes; it is the only place
// that does, so a code means the same wherever it comes from.
#include <cstdio>
#include <string>

#include "ui/toolkit/app_messages.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "midi/files/error_texts.h"
#include "platform/files.h"
#include "ui/alerts.h"
#include "ui/dialog_hooks.h"

// Zero means no type is waiting to be reported; ShowErrorAlert clears it when it shows the
// message.
std::atomic<int32_t> gUnsupportedAsioType{0};

namespace {
constexpr auto kPathTooLong = PStringLiteral("Path Too Long!");
constexpr OSErr kMsgBadRecordInput = 110;
}  // namespace

void ShowErrorAlert(OSErr code) {
  Str255 text;
  // The positive ranges are tested first: 502 asks for the system text of errno 2, while 1 to 500
  // are message numbers.
  if (code > kLastAppMessage) {
    ShowErrorText(GetSystemErrorText(code - kErrnoBase, text));
  } else if (code >= 1) {
    ShowAppMessage(code);
  } else if (code == kErrNotHandled || IsUserStop(code)) {
    return;
  } else if (code == kErrPathTooLong) {
    ShowErrorText(kPathTooLong);
  } else if (code == kErrMemFull) {
    ShowMemoryAlert(code);
  } else if (code == kErrUnimplemented && gUnsupportedAsioType.load() != 0) {
    // The exchange reads and clears in one step, so a later kErrUnimplemented gets its ordinary
    // text unless a new type has been stored.
    const int32_t asioType = gUnsupportedAsioType.exchange(0);
    char message[256];
    std::snprintf(message, sizeof message, "Error: ASIO Type %d Unsupported!", int(asioType));
    ShowErrorText(CStringToPascal(message));
  } else {
    ShowErrorText(GetErrorText(code, text));
  }
}

void ShowErrorString(const std::string& text) {
  Str255 message;
  ShowErrorText(PascalFromString(text, message));
}

// Success, user stops and kErrNotHandled show nothing, and a memory shortage gets the memory alert
// without the file's name.
void ShowFileErrorAlert(const FileSpec* spec, OSErr code) {
  if (code == noErr || code == kErrNotHandled || IsUserStop(code)) return;
  if (code == kErrMemFull) {
    ShowMemoryAlert(code);
    return;
  }
  ShowErrorString(FileErrorText(spec, code));
}

void ShowErrorAlertWithFlag(OSErr code) {
  const uint8_t saved = gAlertFlags;
  gAlertFlags = uint8_t(gAlertFlags | kAlertKeepPumpClear);
  ShowErrorAlert(code);
  // Puts back only the kAlertKeepPumpClear bit, so changes made to the other flags while the alert
  // ran are kept.
  gAlertFlags = uint8_t((gAlertFlags & ~kAlertKeepPumpClear) | (saved & kAlertKeepPumpClear));
  if (code == kMsgBadRecordInput) gDialogShell.ResetRecordInputSelection();
}
