// The stand-ins in generators/ for the routines and slots generators/ will own; each
// part says what it answers until then.
#include "generators/generator_preparation.h"
#include "generators/generator_patterns.h"
#include "generators/keyboard_window.h"
#include "generators/tool_windows.h"

// STAND-IN(generators): the Keyboard window's own code is not built yet;
// nothing ever locks it.
bool IsKeyboardWindowLocked() { return false; }

// STAND-IN(generators): the arpeggiator options window has no controls of
// its own yet: it takes no message, so its commands go on to the frame.
bool HandleToolWindowMessage(HWND, int16_t, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
