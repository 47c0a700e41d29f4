// What each kind of window does when it is drawn, pressed or closed: the
// bridge between the window procedures and the code of every window.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/win/manager/toolbox_windows.h"

// Draws the window of the port by its kind; while an error message shows
// only the Transport is drawn.
void RefreshWindowKind(TbPort* port, int16_t kind);
// Routes a mouse-down event (its point in the window's client coordinates)
// to the window's handler, first bringing a background window to the front
// where its kind asks for that. 1 when handled.
int16_t DispatchWindowClick(EventRecord* event, TbPort* port);
// Hides the window and undoes what its being shown implied; with `all` and
// the option modifier held, goes on with the front window until none is left.
void CloseWindowOfKind(TbPort* port, bool all);
// Shows (1) or hides (0) the Transport, Keyboard and generator windows
// whose tool bits (gToolWindowsShown) are set; nothing while a modal
// operation runs. Hiding the Keyboard window ends its hold on the keys.
void ShowHideFloatingWindows(int16_t show);
