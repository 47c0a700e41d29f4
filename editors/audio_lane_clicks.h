// The arrow's presses in the graphic editor's audio lane: a double click
// opens the Region Edit dialog on the region under the pointer, and a
// press on a corner handle of a region's frame drags that edge and trims
// the region where it is let go. In the sample-frame view a press on a
// sample's handle drags it up or down and sets its value where it is let
// go, and a double click on it types the value, each one undo step.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/rect.h"

// The side of a corner handle, the square in the top-left and the
// bottom-right corner of a region's frame.
constexpr int16_t kRegionHandleSize = 8;

// The press at `where` in the lane of the current pane, which shows the
// current track's audio; true when the lane took it. With Alt a dragged
// right edge may pass its file's end.
bool ClickAudioLane(int16_t slot, Point where, bool doubleClick, uint16_t modifiers);
