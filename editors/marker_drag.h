// Presses in the graphic editor's marker strip: a marker's label dragged
// along the strip moves the marker (one undo step); a double click or a
// press that does not move opens the marker's dialog, a press on empty
// strip the dialog for a new marker at the snapped time there.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The strip stretched by this much above and below still moves the marker.
constexpr int16_t kMarkerDragSlop = 5;

// The marker of the index dragged from the press at where: its time
// follows the pointer (the grab's distance from its left kept, snapped to
// the grid in force) while the pointer is over the strip; on release a
// moved marker gets its new time in one undo step. True when the press was
// a double click, which drags nothing; *moved tells whether the marker
// moved.
bool DragMarker(Point where, int32_t index, bool doubleClick, bool* moved);
// A press in the marker strip at gMousePoint.
void ClickMarkerStrip(bool doubleClick);
