// The program's outline drag: a grey outline of a shape follows the mouse
// while the button is held, over the content of the current port, and the
// distance it travelled is handed back on release. The Tracks window's
// selection drag uses it so far. User-interface thread only; the loop polls
// the mouse, so scripted input drives it headless.
#pragma once
#include <cstdint>

#include "platform/draw/region.h"
#include "platform/types.h"

// How the outline may move: freely, only across, only up and down, or
// along the axis its first clear motion takes (at least 4 pixels across
// and no less than down gives across; more than 3 down and more than
// across gives up and down).
constexpr int16_t kOutlineDragFree = 0, kOutlineDragAcross = 1, kOutlineDragUpDown = 2, kOutlineDragFirstMotion = 5;
// Both distances of a drag released outside its limit.
constexpr int16_t kOutlineDragCancelled = -32768;
// Called while the outline is inside its limit, with the outline's bounds
// and the axis mode in force; scrolls the view when the mouse asks for it
// and answers whether it did.
using OutlineScrollRoutine = bool (*)(const Rect* bounds, int16_t mode);

// Drags the outline of the region (local coordinates of the current port)
// from the start point until the button comes up. The outline shows only
// while the mouse lies inside the limit (only its moving axis counts in
// the one-axis modes). Each scroll is followed by a pause of 20 platform
// ticks, 4 fewer after each further scroll down to 4, back to 20 once a
// pass did not scroll. The distances of the release point from the start
// go to dh and dv, both kOutlineDragCancelled when it lies outside.
void TrackMouseDrag(const TbRegion* region, const Rect* limit, Point start, int16_t mode,
                    OutlineScrollRoutine scroll, int16_t* dh, int16_t* dv, int16_t penSize);
