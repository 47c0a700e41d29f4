// A marker's flag in a time ruler, as the track window's and the graphic
// editor's rulers draw it. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/markers.h"
#include "platform/types.h"

// In the current port: a vertical line down the rectangle's left edge, a
// small square mark at its top for kinds 0 and 1, and the marker's label
// (GetMarkerLabel) to the right of the line, on the rectangle's last
// text line and cut to fit its width.
void DrawMarkerFlag(const Rect* rect, const Marker* marker, int32_t index);
