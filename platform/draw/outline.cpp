// Curves are sampled at pixel centres, one row at a time, so filling costs
// the shape's height and not its area (wedges, tested pixel by pixel, are
// the exception).
#include "platform/draw/outline.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/rect.h"

namespace {

// Half the width of an ellipse of radii rx, ry at vertical distance dy
// from its centre; negative outside.
double HalfWidth(double rx, double ry, double dy) {
  // OutlineRoundRect calls this only for a positive dy, which cannot occur when ry is 0, so the
  // division is sound. With both radii 5 and dy 3, t is 0.6 and the half width 4.
  const double t = dy / ry;
  return t * t >= 1.0 ? -1.0 : rx * std::sqrt(1.0 - t * t);
}

// Halves go up on both sides of zero (2.5 to 3, -2.5 to -2), so moving a shape by whole pixels
// does not change its rounding.
int32_t Round(double value) { return int32_t(std::floor(value + 0.5)); }

}  // namespace

std::vector<RegionSpan> OutlineRect(const Rect& rect) {
  std::vector<RegionSpan> spans;
  if (!TbRectIsEmpty(&rect)) spans.push_back({rect.top, rect.bottom, rect.left, rect.right});
  return spans;
}

std::vector<RegionSpan> OutlineOval(const Rect& rect) {
  const int16_t width = int16_t(rect.right - rect.left), height = int16_t(rect.bottom - rect.top);
  return OutlineRoundRect(rect, width, height);
}

std::vector<RegionSpan> OutlineRoundRect(const Rect& rect, int16_t cornerWidth, int16_t cornerHeight) {
  std::vector<RegionSpan> spans;
  if (TbRectIsEmpty(&rect)) return spans;
  // Corners are clamped to the rectangle, so opposite ones meet at most in the middle and a row
  // lies in only one corner band.
  const double rx = std::clamp<int32_t>(cornerWidth, 0, rect.right - rect.left) / 2.0;
  const double ry = std::clamp<int32_t>(cornerHeight, 0, rect.bottom - rect.top) / 2.0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const double centre = y + 0.5;
    // Distance into the corner band from the straight part of the sides.
    double dy = 0.0;
    // In a 10 by 10 oval at the origin, row 0 has its centre at 0.5 and dy 4.5; the half width is
    // about 2.18, the inset 2.82, and the span runs from 3 up to 7. Row 9 mirrors it.
    if (centre < rect.top + ry) dy = rect.top + ry - centre;
    if (centre > rect.bottom - ry) dy = centre - (rect.bottom - ry);
    double inset = 0.0;
    if (dy > 0.0) {
      const double half = HalfWidth(rx, ry, dy);
      if (half < 0.0) continue;
      inset = rx - half;
    }
    const int32_t x0 = Round(rect.left + inset), x1 = Round(rect.right - inset);
    if (x1 > x0) spans.push_back({y, y + 1, x0, x1});
  }
  RegionNormalizeRows(&spans);
  return spans;
}

std::vector<RegionSpan> OutlineArc(const Rect& rect, int16_t startAngle, int16_t arcAngle) {
  std::vector<RegionSpan> spans;
  if (arcAngle == 0) return spans;
  if (arcAngle >= 360 || arcAngle <= -360) return OutlineOval(rect);
  // A negative arc becomes a clockwise one from its other end: start 90 with arc -90 is start 0
  // with sweep 90.
  double start = arcAngle > 0 ? startAngle : startAngle + arcAngle;
  const double sweep = std::abs(arcAngle);
  // fmod keeps the sign of its argument, so 360 is added before the second one: -30 becomes 330.
  start = std::fmod(std::fmod(start, 360.0) + 360.0, 360.0);
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
  const double rx = (rect.right - rect.left) / 2.0, ry = (rect.bottom - rect.top) / 2.0;
  for (const RegionSpan& band : OutlineOval(rect)) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      int32_t runStart = 0;
      bool inRun = false;
      // The loop goes one step past the band, where inside stays false, to close a run that
      // reaches the edge. A wide wedge can leave two runs in one row.
      for (int32_t x = band.x0; x <= band.x1; ++x) {
        bool inside = false;
        if (x < band.x1) {
          // Passing the horizontal offset first makes 0 point up and angles grow clockwise.
          // Dividing by the radii puts 45 degrees at the corner of a rectangle of any proportions.
          const double angle = std::atan2((x + 0.5 - cx) / rx, (cy - y - 0.5) / ry) * 180.0 / M_PI;
          // Adding 720 keeps the value positive before fmod. With start 270 and sweep 90, an angle
          // of -45 gives 405, then 45, which is inside.
          inside = std::fmod(angle - start + 720.0, 360.0) < sweep;
        }
        if (inside && !inRun) runStart = x;
        if (!inside && inRun) spans.push_back({y, y + 1, runStart, x});
        inRun = inside;
      }
    }
  }
  RegionNormalizeRows(&spans);
  return spans;
}

std::vector<RegionSpan> OutlinePolygon(const Point* points, int32_t count) {
  std::vector<RegionSpan> spans;
  if (points == nullptr || count < 3) return spans;
  int32_t top = points[0].v, bottom = points[0].v;
  for (int32_t i = 1; i < count; ++i) {
    top = std::min<int32_t>(top, points[i].v);
    bottom = std::max<int32_t>(bottom, points[i].v);
  }
  std::vector<double> crossings;
  for (int32_t y = top; y < bottom; ++y) {
    // Points have whole coordinates, so a row's centre cannot fall on a vertex. Level edges are
    // skipped below, which keeps the divisor from being zero.
    const double centre = y + 0.5;
    crossings.clear();
    for (int32_t i = 0; i < count; ++i) {
      const Point a = points[i], b = points[(i + 1) % count];
      if ((a.v <= centre) == (b.v <= centre)) continue;
      crossings.push_back(a.h + (centre - a.v) * (b.h - a.h) / double(b.v - a.v));
    }
    std::sort(crossings.begin(), crossings.end());
    // A closed outline crosses each row's centre an even number of times, so sorted crossings pair
    // up as entry and exit.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel counts from the first centre at or right of the crossing: 2.5 gives 2 and 2.6
      // gives 3. Both ends use the same rule, so shapes meeting at an edge do not share its
      // pixels.
      const int32_t x0 = int32_t(std::ceil(crossings[i] - 0.5)), x1 = int32_t(std::ceil(crossings[i + 1] - 0.5));
      if (x1 > x0) spans.push_back({y, y + 1, x0, x1});
    }
  }
  RegionNormalizeRows(&spans);
  return spans;
}

std::vector<RegionSpan> OutlineLine(Point from, Point to, Point penSize) {
  std::vector<RegionSpan> spans;
  if (penSize.h <= 0 || penSize.v <= 0) return spans;
  if (from.h == to.h || from.v == to.v) {
    // A straight line is one rectangle: the pen at every point of it covers
    // exactly that, without a span per point to sort and merge.
    RegionAddRows(&spans, std::min(from.h, to.h), std::min(from.v, to.v), std::max(from.h, to.h) + penSize.h,
                  std::max(from.v, to.v) + penSize.v);
    RegionNormalizeRows(&spans);
    return spans;
  }
  // The rectangles of neighbouring points overlap, so the spans need normalizing before they are
  // returned.
  ForEachLinePoint(from, to, [&](int32_t x, int32_t y) { RegionAddRows(&spans, x, y, x + penSize.h, y + penSize.v); });
  RegionNormalizeRows(&spans);
  return spans;
}

std::vector<RegionSpan> OutlineFrame(const std::vector<RegionSpan>& filled, Point penSize) {
  // Eroding works in place, so it gets a copy; the untouched outline is still needed for the
  // difference.
  std::vector<RegionSpan> inner = filled;
  RegionErode(&inner, std::max<int16_t>(penSize.h, 0), std::max<int16_t>(penSize.v, 0));
  return RegionCombine(filled, inner, RegionOp::kDifference);
}
