// Messages reach the user only through the Error dialog. Bit 6 of
// gAlertFlags gets back its value from entry after every dialog, so nested
// reports and the fatal messages see a consistent pump state.
#include "ui/toolkit/app_messages.h"

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "platform/text.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/modal_dialog_hooks.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/screen_helpers.h"

uint8_t gAlertFlags = 0;

namespace {
constexpr int16_t kMiscFatalResource = 73;  // "Misc" entry 74
constexpr int16_t kMiscFatalMemory = 74;    // "Misc" entry 75
}  // namespace

// GetDialogContext runs first for every message because it stores the context at WM_INITDIALOG,
// before this procedure reads it.
intptr_t ErrorTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    if (context != nullptr && context->data != nullptr) {
      const auto* text = static_cast<ConstStringPtr>(context->data);
      TbStringCopyPascalToC(text, gCStringScratch);
      SetDlgItemText(dialog, kErrorDialogMessageItem, gCStringScratch);
    }
    // ShowErrorText tests this value, so its beep-only guard starts once the dialog initialises,
    // not when it is requested.
    gModalActive = kModalErrorDialog;
    return 1;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

int32_t ShowErrorText(ConstStringPtr message) {
  if (gModalActive == kModalErrorDialog) {
    PlayBeep(5);
    return 0;
  }
  // The copy comes before the pump: ShowMessageWithCode passes gPascalScratch, a shared buffer
  // that code run by the pump or the dialog could overwrite.
  Str255 text;
  CopyPascalString(message, text);
  uint8_t entryFlags = gAlertFlags;
  if (!(entryFlags & kAlertNoPump)) PumpMessagesKeepPort(kPumpPaint);
  // This reads gAlertFlags again rather than entryFlags, so a bit 7 changed during the pump
  // counts.
  if (gAlertFlags & kAlertKeepPumpClear) {
    gAlertFlags = uint8_t(gAlertFlags & ~kAlertNoPump);
  } else {
    gAlertFlags = uint8_t(gAlertFlags | kAlertNoPump);
  }
  // The journal keeps what was shown even when the dialog is answered
  // before it draws (scripted runs, tests).
  MessageJournalAddText(text);
  DialogContext context = {};
  context.data = text;
  int32_t item = gModalDialogs.RunModalDialog(kErrorDialogTemplate, ErrorTextDialogProc, &context);
  // Only bit 6 returns to its entry value; the other bits keep changes made meanwhile. Entered
  // with 0xC0, the flags are 0x80 during the dialog and 0xC0 again afterwards.
  gAlertFlags = uint8_t((gAlertFlags & ~kAlertNoPump) | (entryFlags & kAlertNoPump));
  return item;
}

int32_t ShowErrorMessage(ConstStringPtr message) { return ShowErrorText(message); }

void ShowAppMessage(int16_t n) {
  Str255 text;
  // The length byte must be zero first, since the indexed string is appended to what is there.
  text[0] = 0;
  AppendIndexedString(kErrStringList, n, text);
  ShowErrorMessage(text);
}

// Builds the line in gPascalScratch, replacing its contents: code -5 with "Failed" shows "Failed
// -5".
void ShowMessageWithCode(OSErr code, ConstStringPtr message) {
  static constexpr auto kGap = PStringLiteral("    ");
  ShowArrowCursor();
  Str255 number;
  number[0] = 0;
  TbNumberToString(code, number);
  CopyPascalString(message, gPascalScratch);
  AppendPString(gPascalScratch, kGap);
  AppendPString(gPascalScratch, number);
  ShowErrorText(gPascalScratch);
}

void ShowMemoryAlert(OSErr code) {
  static constexpr auto kInsufficientMemory = PStringLiteral(" Insufficient Memory");
  gMemoryErrorPending = 1;
  ShowMessageWithCode(code, kInsufficientMemory);
}

namespace {
// Setting bit 6 first means ShowErrorText runs no pump before the dialog and leaves the bit set
// until QuitProgram. If an Error dialog is already showing, the user hears only the beep before
// the program quits.
void ShowFatalMessage(int16_t miscIndex, OSErr code) {
  gAlertFlags = uint8_t(gAlertFlags | kAlertNoPump);
  Str255 text;
  GetMiscString(miscIndex, text);
  ShowMessageWithCode(code, text);
  gProgram.QuitProgram(1);
}
}  // namespace

void ShowFatalResourceError(OSErr code) { ShowFatalMessage(kMiscFatalResource, code); }

void ShowFatalMemoryError(OSErr code) { ShowFatalMessage(kMiscFatalMemory, code); }
