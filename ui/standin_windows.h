// STAND-IN(windows): what tests use of the windows' defaults for a scheme
// change.
#pragma once
#include <utility>
#include <vector>

#include "ui/colour_hooks.h"

// What a scheme change asked of each window, in order: 'c' clip to the
// port, 'i' invalidate, 'r' redraw with the scroll bar.
std::vector<std::pair<SchemeWindow, char>>& SchemeWindowRequests();
