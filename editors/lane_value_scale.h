// The value scale of a data lane: tick marks and labels in the column left
// of the lane, whose width the lane asks of the editor's time origin.
// User-interface thread only.
#pragma once
#include <cstdint>

// Draws the pane's scale left of its lane, or with measureOnly draws
// nothing; returns the width the label column needs (the widest label and
// its margin), 0 for a lane that draws no scale.
int16_t DrawLaneValueScale(int16_t slot, bool measureOnly);
