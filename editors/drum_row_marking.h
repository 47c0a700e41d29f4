// The drum row under the pointer: while the pointer moves over a drum pane
// of a selected track, the name of the row under it shows marked, so that
// the drummer sees which drum a press there plays. User-interface thread
// only.
#pragma once
#include <cstdint>

// The pointer is at y of the graphic editor (its port current): the row
// marked before is drawn plainly again and the row under the pointer, in
// a drum pane whose track is selected, marked (its name on scheme ground
// 17); over anything else no row is marked.
void TrackDrumRowUnderMouse(int16_t y);
// The pointer left the rows or the editor: a marked row is drawn plainly
// again (the editor's port current).
void ForgetDrumRowUnderMouse();
// The marked row: its pane (-1 none) and row.
struct MarkedDrumRow {
  int16_t slot = -1;
  int32_t row = 0;
};
MarkedDrumRow DrumRowUnderMouse();
