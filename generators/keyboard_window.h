// The Keyboard window as the shell's key routing reaches it.
#pragma once

// True while the Keyboard window holds its own lock: the shell does not
// make it the active window then.
bool IsKeyboardWindowLocked();
