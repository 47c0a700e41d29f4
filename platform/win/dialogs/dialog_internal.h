// What the dialog manager shares with the message boxes and the choosers
// built on it.
#pragma once
#include "platform/win/dialogs/dialog.h"

// Asks the modal hook; true with the answer when it answers the request.
bool WinAnswerModal(const ModalRequest& request, intptr_t* answer);
// Runs a modal dialog without asking the modal hook: for dialogs that
// have a hook of their own.
intptr_t WinRunModalDialog(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                           LPARAM param);
