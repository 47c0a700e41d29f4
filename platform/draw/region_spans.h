// The inside of a region, shared by the files that turn shapes into regions
// and draw them: bands of rows, each band a list of half-open x-intervals.
// Spans are sorted by top and then x; the spans of one band share top and
// bottom, never overlap or touch, and bands never overlap; two bands that
// meet with the same intervals are one band. So a rectangle is one span
// and two equal regions have equal spans.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/draw/region.h"

struct RegionSpan {
  int32_t top, bottom, x0, x1;
};
inline bool operator==(const RegionSpan& a, const RegionSpan& b) {
  return a.top == b.top && a.bottom == b.bottom && a.x0 == b.x0 && a.x1 == b.x1;
}
inline bool operator!=(const RegionSpan& a, const RegionSpan& b) { return !(a == b); }

struct TbRegion {
  std::vector<RegionSpan> spans;
};

// Appends one span per row of the rectangle: what shape builders collect
// before RegionNormalizeRows.
void RegionAddRows(std::vector<RegionSpan>* rows, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Turns spans one row high, in any order and possibly overlapping, into
// bands.
void RegionNormalizeRows(std::vector<RegionSpan>* rows);
enum class RegionOp { kUnion, kIntersect, kDifference, kXor };
std::vector<RegionSpan> RegionCombine(const std::vector<RegionSpan>& a, const std::vector<RegionSpan>& b, RegionOp op);
void RegionShift(std::vector<RegionSpan>* spans, int32_t dh, int32_t dv);
// Shrinks the region by dh across and dv down (negative values grow it).
void RegionErode(std::vector<RegionSpan>* spans, int32_t dh, int32_t dv);
