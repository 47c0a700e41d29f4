// Small routines between the program's user interface and the system: the
// beep, the mouse button held down, the display's depth and highlight
// colour, the arrows of up-down controls and a window's text. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// A 1000 Hz beep of n x 16 ms.
void PlayBeep(int16_t n);
// True while the mouse button last pressed is still down. Mouse moves
// waiting meanwhile are dropped; key messages met meanwhile are posted
// again, so that a press loop loses no typing.
bool IsMouseButtonStillDown();
// Two presses this far apart in either direction are no double click.
constexpr int16_t kDoubleClickSlop = 4;
// Whether a press at `where` at `when` (milliseconds) is the second press of
// a double click after the press at `lastWhere` at `lastWhen` (0: none):
// within the system's double-click time and kDoubleClickSlop of it.
bool IsSecondPressOfDoubleClick(Point lastWhere, uint32_t lastWhen, Point where, uint32_t when);
// Waits until `ticks` platform ticks have passed or the button came up;
// true while it is still down. The polling lets scripted input run the
// virtual clock on.
bool HoldButtonForTicks(uint32_t ticks);
// The bits per pixel of the display, 0 when it cannot be told.
int16_t GetDisplayBitsPerPixel();
// The system's highlight colour, each 8-bit component in the high byte.
void GetHighlightColor(TbRGBColor* out);

// A press of an up-down control's arrows as its parent receives it
// (WM_NOTIFY with UDN_DELTAPOS): true with the control's item and the step.
bool TakeArrowStep(UINT message, LPARAM lParam, int32_t* item, int32_t* delta);

// The window's text (its title) from a length-prefixed string.
void SetWindowTextFromPString(HWND window, ConstStringPtr text);
