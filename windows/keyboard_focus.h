// Whether the Keyboard window has the keyboard: while it does, its notes are
// read from the PC keys by the MIDI timer thread alone, and IsKeyDown answers
// from the map that thread froze (ui/toolkit/key_map.h). The shell tells this
// module whenever activation or focus changes. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"

// The Keyboard window's port has the keyboard: false for no port. A visible
// floating Keyboard window always has it; otherwise it has it when the focus
// is the window or a direct child of it, or when it is the front window.
bool IsKeyboardWindowActive(TbPort* port);
// Called on every change of activation or focus: 0 clears the flag, else it
// becomes IsKeyboardWindowActive of the Keyboard window. On Windows Vista a
// non-zero argument counts only while some window is in the foreground.
void UpdateKeyboardFocusFlag(int16_t active);
