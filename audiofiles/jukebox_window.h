// The Jukebox window as its floating-window procedure reaches it: the
// messages its own code answers (its controls' commands through
// HandleJukeboxCommand, its list's notifications, timers and scroll bars).
#pragma once
#include "platform/win/manager/win_types.h"

// True when the Jukebox took the message, with its result in *result.
bool HandleJukeboxWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
