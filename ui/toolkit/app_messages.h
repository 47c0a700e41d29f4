// The Error dialog and the program's messages. ShowErrorText never stacks a
// second Error dialog: while one shows (gModalActive 4) it beeps instead.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kErrorDialogTemplate = 804;
constexpr int16_t kErrorDialogMessageItem = 3;
constexpr int32_t kModalErrorDialog = 4;  // gModalActive while the Error dialog shows

// Message flags. Bit 6: no message pump runs before an error message (set
// while one shows, and by the fatal messages). Bit 7: the error dialog being
// opened keeps bit 6 clear.
extern uint8_t gAlertFlags;
constexpr uint8_t kAlertNoPump = 0x40;
constexpr uint8_t kAlertKeepPumpClear = 0x80;

// Shows the message in the Error dialog; the item that closed it (OK 1,
// Cancel 2), or 0 when it only beeped.
int32_t ShowErrorText(ConstStringPtr message);
// The same, under the name older callers use.
int32_t ShowErrorMessage(ConstStringPtr message);
// Shows entry n+1 of "Err" (0-based n).
void ShowAppMessage(int16_t n);
// Shows message + four blanks + the decimal code.
void ShowMessageWithCode(OSErr code, ConstStringPtr message);
// Sets gMemoryErrorPending and shows " Insufficient Memory" with the code.
void ShowMemoryAlert(OSErr code);
// Show "Fatal resource not found Error!" / "Fatal out of memory Error!"
// with the code, then end the program.
void ShowFatalResourceError(OSErr code);
void ShowFatalMemoryError(OSErr code);

// The Error dialog's procedure: its initialisation puts the message (the
// context's data) into item 3 and marks the Error dialog as showing; OK and
// Cancel end it.
intptr_t ErrorTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
