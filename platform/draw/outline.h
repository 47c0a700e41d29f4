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
// The points of the path from one point to the other, both ends included,
// each visited once: the line every line drawing call follows.
template <typename Visit>
void ForEachLinePoint(Point from, Point to, Visit visit) {
  int32_t x = from.h, y = from.v;
  const int32_t dx = to.h > from.h ? to.h - from.h : from.h - to.h;
  const int32_t dy = -(to.v > from.v ? to.v - from.v : from.v - to.v);
  const int32_t sx = from.h < to.h ? 1 : -1, sy = from.v < to.v ? 1 : -1;
  int32_t error = dx + dy;
  for (;;) {
    visit(x, y);
    if (x == to.h && y == to.v) break;
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}
// The pixels the pen's rectangle (its top-left on the path) passes over
// going from one point to the other.
std::vector<RegionSpan> OutlineLine(Point from, Point to, Point penSize);
// The frame of a filled outline: the outline less itself inset by the pen.
std::vector<RegionSpan> OutlineFrame(const std::vector<RegionSpan>& filled, Point penSize);
