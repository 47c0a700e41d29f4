// Scrolling the graphic editor from the keyboard: its view in time by a
// page or a step of its horizontal bar, and the current pane's rows by a
// line of the pane's own bar. A scroll counts as the user's, so the view
// does not turn pages by itself for a while after it. User-interface
// thread only.
#pragma once
#include <cstdint>

// One page of the horizontal bar left (direction -1) or right (+1).
void ScrollEditorByPage(int32_t direction);
// One arrow step of the horizontal bar left or right.
void ScrollEditorByStep(int32_t direction);
// The current pane's rows one line up (-1) or down (+1), within its bar.
void ScrollCurrentPaneByLine(int32_t direction);
