// STAND-IN(generators): the Keyboard window's own code is not built yet;
// nothing ever locks it.
#include "generators/keyboard_window.h"

bool IsKeyboardWindowLocked() { return false; }
