// The blocks of subsection placements in a note pane's top row, by the
// mouse: a press on a block's body moves it in time (a double click opens
// its event dialog), a press near its start or end edge moves that edge.
// Each change is one undo step; Escape changes nothing. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

// The parts of a block the pointer can take.
enum SubsectionBlockPart : int16_t {
  kBlockMissed = 0,
  kBlockBody = 1,
  kBlockStartEdge = 3,
  kBlockEndEdge = 4,
};
// The edge zones: this far right of the start, and from this far left of
// the end to this far right of it.
constexpr int16_t kBlockStartZone = 11, kBlockEndZoneBefore = 11, kBlockEndZoneAfter = 2;

// The part of the block of gCurrentEvent (a subsection record of the
// current pane's track) under x and the pointer's row (gMousePoint, the
// editor's port); with click, the press goes on to move the part found.
int16_t HitSubsectionBlock(int16_t x, bool click);
// The body drag of the block of gCurrentEvent, or its dialog on a double
// click (doubleClick). kErrDragCancelled on Escape.
OSErr DragSubsectionBlock(bool doubleClick);
// The edge drag (kBlockStartEdge, kBlockEndEdge) of the block of
// gCurrentEvent: the end sets the length (at least 1 clock); the start
// moves by whole bars of the subsection's meter, its offset into the
// subsection with it (never before the subsection's start), and the end
// stays. kErrDragCancelled on Escape.
OSErr ResizeSubsectionBlock(int16_t edge);
