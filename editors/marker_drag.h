// Presses in the graphic editor's marker strip: a marker's label dragged
// along the strip moves the marker (one undo step); a double click or a
// press that does not move opens the marker's dialog, a press on empty
// strip the dialog for a new marker at the snapped time there; the right
// button chooses which markers the strip shows.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/editor_popups.h"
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
// The marker filter popup's items, one per MarkerFilter in its order, the
// filter in force checked.
std::vector<PopupChoice> MarkerFilterItems();
// A press in the marker strip at gMousePoint: with the right button
// (Control) the filter popup, whose choice becomes the filter and redraws
// the editor.
void ClickMarkerStrip(bool doubleClick, uint16_t modifiers);
