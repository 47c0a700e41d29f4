// The program's message loop and the handling every message gets, which
// the program's modal message pumps share. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/message.h"
#include "platform/win/manager/win_types.h"

// Shows the desktop in a native window unless headless is asked or there
// is no display. Without a display it says so on one line: that the run goes
// on without one when it has work (a document or a script), else that it
// ends, which the caller then does. True when shown.
bool StartDisplay(bool headless, bool hasWork);
void StopDisplay();

// Runs until the program quits or the frame window is destroyed.
void RunMainLoop();
// The whole handling of one message taken from the queue: the window
// overview's trigger, the tooltip, keys turned into the characters of the
// frame's key commands (from floating windows, or while an idle callback
// runs), the frame's key commands, the floating windows' dialogs, the
// search fields' keys, then dispatch. A message that does not reach its
// window leaves with wParam 0, or the character it became.
void TranslateAndDispatchMessage(MSG* message);
// The character the program's key handling expects for a navigation key;
// any other key as it is.
uint32_t MapNavigationKey(uint32_t virtualKey);
// The window when it is an edit, combo box or rich edit control, else 0.
HWND IsEditLikeWindow(HWND window);
// Makes the Keyboard window the active window, so that the computer
// keyboard plays it, unless the focus is in a text field; true when it did.
// False at once while a modal operation runs, while the Keyboard window is
// missing, hidden or locked.
bool ActivateKeyboardIfNoEdit();
