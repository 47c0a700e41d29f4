// Scrolling the graphic editor: its view in time by its horizontal bar (an
// arrow step, a page or the thumb), a pane's rows by the pane's own
// vertical bar, and the same from the keyboard. A scroll in time counts as
// the user's, so the view does not turn pages by itself for a while after
// it. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// A request of a pane's vertical bar (a part code of ui/scroll_bars.h):
// the arrows move one row, the page areas twelve, the thumb goes to
// `thumb`, always within the bar; the pane is drawn again from the new
// value and the pointer takes the shape of what now lies under it. A bar
// that belongs to no pane is left alone. False when the rows stayed.
bool EditorVerticalScroll(HWND bar, int16_t part, int32_t thumb);
// A request of the horizontal bar: the arrows step by one unit of the bar
// (many frames in the audio view), the page areas by its page, the thumb
// goes to `thumb`. The view moves with the bar and is drawn again. False
// when the view stayed where it was.
bool EditorHorizontalScroll(int16_t part, int32_t thumb);
// The view in time by delta units of the horizontal bar (a wheel's steps);
// false when it stayed.
bool ScrollEditorInTime(int32_t delta);

// One page of the horizontal bar left (direction -1) or right (+1).
void ScrollEditorByPage(int32_t direction);
// One arrow step of the horizontal bar left or right.
void ScrollEditorByStep(int32_t direction);
// The current pane's rows one line up (-1) or down (+1), within its bar.
void ScrollCurrentPaneByLine(int32_t direction);
