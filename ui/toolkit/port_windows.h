// Drawing ports and the windows they draw for: whether a port's window
// shows, changes made to a port other than the current one, its bounds, and
// points between its local coordinates and the screen.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/types.h"

// The window overview's state: 0 idle, 1 being built, 2 shown, 3 ending.
// While it is not 0 ports count as visible and their points stay as they
// are.
extern uint8_t gOverviewState;

// Whether the port's window is visible; a port of no window is not.
bool IsPortWindowVisible(const TbPort* port);
// Invalidates the rectangle (the port's local coordinates) in its window.
void InvalidateRectInPort(TbPort* port, const Rect* rect);
// Inverts the region (local coordinates) in the port; the current port is
// the same afterwards.
void InvertRegionInPort(TbPort* port, const TbRegion* region);
// The bounds of the port's drawing surface in its local coordinates.
void GetPortBoundsLocal(const TbPort* port, Rect* out);
// Converts a point of the current port between its local coordinates and
// the screen (toScreen) or back.
void MapPointToPortWindow(Point* point, bool toScreen);
// The point of the event being handled (gEventRecord's, on the screen) in
// the current port's local coordinates, kept in gMousePoint and returned.
Point GetEventWhereLocal();
