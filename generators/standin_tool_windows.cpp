// STAND-IN(generators): the generator, Keyboard and arpeggiator options
// windows have no controls of their own yet: they take no message, so
// their commands go on to the frame.
#include "generators/tool_windows.h"

bool HandleToolWindowMessage(HWND, int16_t, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
