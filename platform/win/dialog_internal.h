// What the dialog manager shares with the message boxes built on it.
#pragma once
#include "platform/win/dialog.h"

// Asks the modal hook; true with the answer when it answers the request.
bool WinAnswerModal(const ModalRequest& request, intptr_t* answer);
// The modal loop of DialogBoxIndirectParam once the hook has let the dialog run.
intptr_t WinRunModalDialog(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                           LPARAM param);
