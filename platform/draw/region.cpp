// Set operations walk two regions band by band and sweep each band's
// interval ends in x order, so every operation costs the number of
// intervals, not the number of pixels.
#include "platform/draw/region.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/draw/rect.h"
#include "platform/draw/region_spans.h"

namespace {

// Asked only where an interval starts or ends. No operation keeps a pixel outside both regions,
// which lets RegionCombine skip rows without bands.
bool Keep(RegionOp op, bool inA, bool inB) {
  switch (op) {
    case RegionOp::kUnion: return inA || inB;
    case RegionOp::kIntersect: return inA && inB;
    case RegionOp::kDifference: return inA && !inB;
    case RegionOp::kXor: return inA != inB;
  }
  return false;
}

// Bands have different tops and the spans of one band share theirs, so comparing tops is enough to
// find its end.
size_t BandEnd(const std::vector<RegionSpan>& spans, size_t begin) {
  size_t end = begin;
  while (end < spans.size() && spans[end].top == spans[begin].top) ++end;
  return end;
}

// Merges the band starting at `start` (the last one of `out`) into the band
// before it when they meet and hold the same intervals.
void Coalesce(std::vector<RegionSpan>* out, size_t previous, size_t start) {
  std::vector<RegionSpan>& spans = *out;
  if (previous == start || start == spans.size()) return;
  // Equal interval counts also keep the loop below inside the vector.
  if (spans[previous].bottom != spans[start].top || start - previous != spans.size() - start) return;
  for (size_t k = 0; k < start - previous; ++k) {
    if (spans[previous + k].x0 != spans[start + k].x0 || spans[previous + k].x1 != spans[start + k].x1) return;
  }
  const int32_t bottom = spans[start].bottom;
  // Rows 0..2 and 2..5 that both hold x 3..8 become one band 0..5; the later copy is then cut off.
  for (size_t k = previous; k < start; ++k) spans[k].bottom = bottom;
  spans.resize(start);
}

// Appends the band top..bottom holding the intervals op keeps of rows a and b.
void CombineBand(const RegionSpan* a, size_t na, const RegionSpan* b, size_t nb, int32_t top, int32_t bottom,
                 RegionOp op, std::vector<RegionSpan>* out) {
  // i and j count interval ends rather than spans: an even index is an x0, an odd one an x1, so
  // index 5 is the right end of span 2.
  size_t i = 0, j = 0;
  bool inA = false, inB = false, inResult = false;
  int32_t start = 0;
  while (i < 2 * na || j < 2 * nb) {
    const int32_t xa = i < 2 * na ? (i % 2 == 0 ? a[i / 2].x0 : a[i / 2].x1) : INT32_MAX;
    const int32_t xb = j < 2 * nb ? (j % 2 == 0 ? b[j / 2].x0 : b[j / 2].x1) : INT32_MAX;
    const int32_t x = std::min(xa, xb);
    // Both lists step past an end at the same x before Keep is asked. In the union of 0..5 and
    // 5..9, a closes and b opens at 5, the result stays on, and one interval 0..9 comes out
    // instead of two that touch.
    if (xa == x) inA = (i++ % 2 == 0);
    if (xb == x) inB = (j++ % 2 == 0);
    const bool keep = Keep(op, inA, inB);
    if (keep && !inResult) {
      start = x;
    } else if (!keep && inResult) {
      out->push_back({top, bottom, start, x});
    }
    inResult = keep;
  }
}

void CombineShifted(std::vector<RegionSpan>* spans, int32_t unitH, int32_t unitV, int32_t count, RegionOp op) {
  // Each copy is shifted from the untouched region; shifting the running result would add the
  // distances up.
  const std::vector<RegionSpan> original = *spans;
  // Every distance matters, not just the largest: when 0..5 and 6..10 shrink by 2, pixel 4 finds 2
  // and 6 covered, and only the copies one pixel away reveal the gap at 5.
  for (int32_t step = 1; step <= count; ++step) {
    for (int32_t sign : {1, -1}) {
      std::vector<RegionSpan> moved = original;
      RegionShift(&moved, sign * step * unitH, sign * step * unitV);
      *spans = RegionCombine(*spans, moved, op);
    }
  }
}

// Null reads as an empty region here, so callers need no check of their own for sources.
const std::vector<RegionSpan>& SpansOf(const TbRegion* region) {
  static const std::vector<RegionSpan> none;
  return region != nullptr ? region->spans : none;
}

void Combine(const TbRegion* a, const TbRegion* b, TbRegion* destination, RegionOp op) {
  // The result is complete in a new vector before it is assigned, so destination may be a or b.
  if (destination != nullptr) destination->spans = RegionCombine(SpansOf(a), SpansOf(b), op);
}

}  // namespace

void RegionAddRows(std::vector<RegionSpan>* rows, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right <= left) return;
  for (int32_t y = top; y < bottom; ++y) rows->push_back({y, y + 1, left, right});
}

void RegionNormalizeRows(std::vector<RegionSpan>* rows) {
  // In this order a row can overlap or touch only the last span written, so one pass is enough.
  std::sort(rows->begin(), rows->end(),
            [](const RegionSpan& a, const RegionSpan& b) { return a.top != b.top ? a.top < b.top : a.x0 < b.x0; });
  std::vector<RegionSpan> out;
  out.reserve(rows->size());
  size_t previous = 0, start = 0;
  for (const RegionSpan& row : *rows) {
    if (row.x1 <= row.x0) continue;
    if (start < out.size() && out.back().top == row.top && row.x0 <= out.back().x1) {
      out.back().x1 = std::max(out.back().x1, row.x1);
      continue;
    }
    if (start < out.size() && out.back().top != row.top) {
      const size_t before = out.size();
      Coalesce(&out, previous, start);
      // After a merge previous already names the joined band; otherwise the band just finished is
      // the next one to merge into.
      if (out.size() == before) previous = start;
      start = out.size();
    }
    out.push_back(row);
  }
  Coalesce(&out, previous, start);
  *rows = std::move(out);
}

std::vector<RegionSpan> RegionCombine(const std::vector<RegionSpan>& a, const std::vector<RegionSpan>& b,
                                      RegionOp op) {
  std::vector<RegionSpan> out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0, previous = 0;
  int32_t y = std::min(a.empty() ? INT32_MAX : a.front().top, b.empty() ? INT32_MAX : b.front().top);
  while (i < a.size() || j < b.size()) {
    const bool inA = i < a.size() && a[i].top <= y;
    const bool inB = j < b.size() && b[j].top <= y;
    // The next row where either region enters or leaves a band; up to there the intervals of both
    // stay the same. With bands 0..10 in a and 4..6 in b the strips are 0..4, 4..6 and 6..10, and
    // Coalesce joins neighbours whose results match.
    int32_t next = INT32_MAX;
    if (i < a.size()) next = std::min(next, inA ? a[i].bottom : a[i].top);
    if (j < b.size()) next = std::min(next, inB ? b[j].bottom : b[j].top);
    const size_t iEnd = inA ? BandEnd(a, i) : i;
    const size_t jEnd = inB ? BandEnd(b, j) : j;
    if (inA || inB) {
      const size_t start = out.size();
      CombineBand(a.data() + i, iEnd - i, b.data() + j, jEnd - j, y, next, op, &out);
      const size_t before = out.size();
      Coalesce(&out, previous, start);
      // An empty strip adds no spans, so previous stays on the last band that has some.
      if (out.size() == before && start != out.size()) previous = start;
    }
    y = next;
    // A band reaching below this strip stays current and is combined again in the next one.
    if (inA && a[i].bottom <= y) i = iEnd;
    if (inB && b[j].bottom <= y) j = jEnd;
  }
  return out;
}

void RegionShift(std::vector<RegionSpan>* spans, int32_t dh, int32_t dv) {
  for (RegionSpan& span : *spans) {
    span.top += dv;
    span.bottom += dv;
    span.x0 += dh;
    span.x1 += dh;
  }
}

void RegionErode(std::vector<RegionSpan>* spans, int32_t dh, int32_t dv) {
  // Every case combines the region with its copies shifted by 1 to n
  // pixels both ways: all of them must cover a pixel that stays.
  if (dh != 0) CombineShifted(spans, 1, 0, std::abs(dh), dh > 0 ? RegionOp::kIntersect : RegionOp::kUnion);
  if (dv != 0) CombineShifted(spans, 0, 1, std::abs(dv), dv > 0 ? RegionOp::kIntersect : RegionOp::kUnion);
}

TbRegion* TbRegionNew() { return new (std::nothrow) TbRegion; }

void TbRegionDispose(TbRegion* region) { delete region; }

void TbRegionClear(TbRegion* region) {
  if (region != nullptr) region->spans.clear();
}

void TbRegionCopy(const TbRegion* source, TbRegion* destination) {
  if (destination != nullptr && source != destination) destination->spans = SpansOf(source);
}

void TbRegionSetRect(TbRegion* region, const Rect* rect) {
  if (region == nullptr) return;
  region->spans.clear();
  if (!TbRectIsEmpty(rect)) region->spans.push_back({rect->top, rect->bottom, rect->left, rect->right});
}

void TbRegionUnion(const TbRegion* a, const TbRegion* b, TbRegion* destination) {
  Combine(a, b, destination, RegionOp::kUnion);
}

void TbRegionIntersect(const TbRegion* a, const TbRegion* b, TbRegion* destination) {
  Combine(a, b, destination, RegionOp::kIntersect);
}

void TbRegionDifference(const TbRegion* a, const TbRegion* b, TbRegion* destination) {
  Combine(a, b, destination, RegionOp::kDifference);
}

void TbRegionXor(const TbRegion* a, const TbRegion* b, TbRegion* destination) {
  Combine(a, b, destination, RegionOp::kXor);
}

void TbRegionOffset(TbRegion* region, int16_t dh, int16_t dv) {
  if (region != nullptr) RegionShift(&region->spans, dh, dv);
}

void TbRegionInset(TbRegion* region, int16_t dh, int16_t dv) {
  if (region != nullptr) RegionErode(&region->spans, dh, dv);
}

bool TbRegionIsEmpty(const TbRegion* region) { return SpansOf(region).empty(); }

bool TbRegionEqual(const TbRegion* a, const TbRegion* b) {
  const std::vector<RegionSpan>& x = SpansOf(a);
  const std::vector<RegionSpan>& y = SpansOf(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const RegionSpan& p, const RegionSpan& q) {
    return p.top == q.top && p.bottom == q.bottom && p.x0 == q.x0 && p.x1 == q.x1;
  });
}

// Bands are in row order, so the first and last spans give top and bottom, while any band may be
// the widest and x takes a full scan.
void TbRegionBounds(const TbRegion* region, Rect* out) {
  const std::vector<RegionSpan>& spans = SpansOf(region);
  if (spans.empty()) {
    *out = Rect{0, 0, 0, 0};
    return;
  }
  int32_t left = INT32_MAX, right = INT32_MIN;
  for (const RegionSpan& span : spans) {
    left = std::min(left, span.x0);
    right = std::max(right, span.x1);
  }
  *out = Rect{int16_t(spans.front().top), int16_t(left), int16_t(spans.back().bottom), int16_t(right)};
}

bool TbPointInRegion(Point point, const TbRegion* region) {
  const std::vector<RegionSpan>& spans = SpansOf(region);
  // The band holding the row is the last one starting at or above it.
  auto end = std::partition_point(spans.begin(), spans.end(),
                                  [&](const RegionSpan& span) { return span.top <= point.v; });
  // Goes back through that band only, stopping at a span with another top. With bands 0..5 and
  // 10..12, row 7 finds the band 0..5, whose bottom is not past it, and gives false.
  for (auto it = end; it != spans.begin();) {
    --it;
    if (it->top != (end - 1)->top || it->bottom <= point.v) return false;
    if (point.h >= it->x0 && point.h < it->x1) return true;
  }
  return false;
}

bool TbRegionHitsRect(const Rect* rect, const TbRegion* region) {
  if (TbRectIsEmpty(rect)) return false;
  for (const RegionSpan& span : SpansOf(region)) {
    // Both sides are half-open, so the comparisons are strict: a span ending at row 10 and a
    // rectangle starting at row 10 share no pixel.
    if (span.top < rect->bottom && span.bottom > rect->top && span.x0 < rect->right && span.x1 > rect->left) {
      return true;
    }
  }
  return false;
}
