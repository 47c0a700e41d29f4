// The outline of a selection drawn over a port's content and taken away
// again: one outline at a time, kept with the pixels it covers from the
// moment it is drawn until it is erased. User-interface thread only.
#pragma once
#include "platform/draw/region.h"

// Draws the outline of the region (the region less its inset by 1, the
// current port's local coordinates) in the system's highlight colour. An
// outline still showing is erased first.
void OutlineSelectionRegion(const TbRegion* region);
// Puts back the pixels the outline covered, in the port it was drawn in
// (the same origin assumed); nothing when no outline shows or its window
// is gone.
void EraseSelectionOutline();
