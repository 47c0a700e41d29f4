// STAND-IN(audiofiles): the Jukebox window has no list or controls yet: it
// takes no message, so its commands go on to the frame.
#include "audiofiles/jukebox_window.h"

bool HandleJukeboxWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
