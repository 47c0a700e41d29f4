// The generator, Keyboard and arpeggiator options windows as their
// floating-window procedure reaches them: the messages each kind's own
// code answers (commands of its controls, timers, scroll bars, list
// notifications, the generator's context menu).
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// True when the window of the kind (20, 23 or 24) took the message, with
// its result in *result.
bool HandleToolWindowMessage(HWND dialog, int16_t kind, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
