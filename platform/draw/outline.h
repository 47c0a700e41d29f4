// The pixels a shape covers, as region spans: what the drawing calls fill,
// frame and record. A pixel belongs to a curved shape when its centre lies
// inside, so a shape and its copy moved by whole pixels cover the same
// pixels; no shape is smoothed.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/draw/region_spans.h"

std::vector<RegionSpan> OutlineRect(const Rect& rect);
std::vector<RegionSpan> OutlineOval(const Rect& rect);
// Corners are quarters of an oval cornerWidth across and cornerHeight high.
std::vector<RegionSpan> OutlineRoundRect(const Rect& rect, int16_t cornerWidth, int16_t cornerHeight);
// The wedge of the oval from startAngle through arcAngle degrees; 0 points
// up, positive angles turn clockwise, 45 points at the rectangle's corner.
std::vector<RegionSpan> OutlineArc(const Rect& rect, int16_t startAngle, int16_t arcAngle);
// Points enclosed an odd number of times by the closed polygon.
std::vector<RegionSpan> OutlinePolygon(const Point* points, int32_t count);
// The pixels the pen's rectangle (its top-left on the path) passes over
// going from one point to the other.
std::vector<RegionSpan> OutlineLine(Point from, Point to, Point penSize);
// The frame of a filled outline: the outline less itself inset by the pen.
std::vector<RegionSpan> OutlineFrame(const std::vector<RegionSpan>& filled, Point penSize);
