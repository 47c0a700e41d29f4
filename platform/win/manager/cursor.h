// Cursors: the system's standard cursors and the program's cursor
// resources, the current cursor and the show counter. The headless desktop
// draws no cursor; it keeps the current one and the counter, so that a
// test can ask which cursor the program would show.
#pragma once
#include "platform/win/manager/win_types.h"

using HCURSOR = uint32_t;  // 0 is none

// The standard cursors, by their published ids.
constexpr uintptr_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                    IDC_UPARROW = 32516, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
                    IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
                    IDC_APPSTARTING = 32650;

// With instance 0 one of the standard cursors; with any other instance the
// program's cursor resource ('CURS') of that id in the resource chain.
// 0 when there is no such cursor.
HCURSOR LoadCursor(HINSTANCE instance, uintptr_t name);
// Makes the cursor current (0 hides it); returns the one current before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Raises or lowers the show counter and returns its new value; the cursor
// shows while the counter is not negative.
int32_t ShowCursor(bool show);
