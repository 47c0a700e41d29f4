// What the dialog manager shares with the message boxes built on it.
#pragma once
#include "platform/win/dialog.h"

// Asks the modal hook; true with the answer when it answers the request.
bool WinAnswerModal(const ModalRequest& request, intptr_t* answer);
