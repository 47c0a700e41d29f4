// The Transport window docked in the frame as a document window or floating
// above it, switched by the Float Transport Window command. Docked, it
// keeps its window procedure behind TransportSubclassProc, so that a click
// never takes the activation from the window the user works in.
#pragma once
#include "platform/status.h"
#include "platform/win/manager/win_types.h"

// Makes the Transport window of the other sort with the same place, client
// size and visibility; docked, its procedure is subclassed and the docked
// bit of gWindowOptionWord set, floating the bit is cleared. kErrParam
// without a Transport window, else RecreateWindowAsFloating's status.
OSErr ToggleFloatingTransport();

// Whether the Transport window floats (false without it).
bool IsTransportFloating();

// A window of the frame coming to the top (pos of its WM_WINDOWPOSCHANGING)
// goes right behind the docked Transport, which stays in front where it is
// docked; a floating or hidden Transport changes nothing.
void KeepDockedTransportInFront(HWND window, WINDOWPOS* pos);

// The docked Transport's procedure: a click does not activate it
// (MA_NOACTIVATE); an activation by other means goes to the window
// procedures as WM_CHILDACTIVATE and answers 0, a click activation answers
// 0 alone; every other message goes to the procedure it replaced.
LRESULT TransportSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
