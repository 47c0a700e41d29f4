// Regions: set operations over a table of shapes, checked pixel by pixel
// against the same operation on plain sets of points; offset, inset,
// bounds, hits and equal regions made in different ways being equal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/draw/rect.h"
#include "platform/draw/region.h"

namespace {

struct RegionDeleter {
  void operator()(TbRegion* region) const { TbRegionDispose(region); }
};
using RegionPtr = std::unique_ptr<TbRegion, RegionDeleter>;

// Takes the edges as left, top, right, bottom and reorders them for the braced Rect, which starts
// with top. The caller owns the returned region.
RegionPtr RectRegion(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  RegionPtr region(TbRegionNew());
  const Rect rect{top, left, bottom, right};
  TbRegionSetRect(region.get(), &rect);
  return region;
}

// Writes the union over its first operand, which is moved in and handed back, so calls can be
// nested. The second operand is just read.
RegionPtr Unite(RegionPtr a, const RegionPtr& b) {
  TbRegionUnion(a.get(), b.get(), a.get());
  return a;
}

// Shapes of the table: rectangles, a ring with a hole, a region with rows
// of several intervals and an empty one.
std::vector<std::function<RegionPtr()>> Shapes() {
  // Factories rather than finished regions: the test overwrites an operand in place, so each pair
  // and operation needs fresh copies.
  return {
      [] { return RectRegion(2, 2, 12, 12); },
      [] { return RectRegion(8, 0, 20, 6); },
      [] {
        RegionPtr ring = RectRegion(0, 0, 16, 16);
        // The temporary inner region lives until the end of this statement, long enough for the
        // call to read it.
        TbRegionDifference(ring.get(), RectRegion(4, 4, 12, 12).get(), ring.get());
        return ring;
      },
      [] { return Unite(Unite(RectRegion(0, 5, 3, 9), RectRegion(6, 3, 9, 7)), RectRegion(12, 6, 18, 14)); },
      [] { return RegionPtr(TbRegionNew()); },
  };
}

// Takes h before v, as x and y, and swaps them for Point.
bool Inside(const TbRegion* region, int h, int v) { return TbPointInRegion(Point{int16_t(v), int16_t(h)}, region); }

TEST(DrawRegions, SetOperationsMatchPointSets) {
  struct Op {
    void (*call)(const TbRegion*, const TbRegion*, TbRegion*);
    // The same operation on two membership bits; it gives the expected answer for one pixel.
    bool (*keep)(bool, bool);
  } ops[] = {
      {TbRegionUnion, [](bool a, bool b) { return a || b; }},
      {TbRegionIntersect, [](bool a, bool b) { return a && b; }},
      {TbRegionDifference, [](bool a, bool b) { return a && !b; }},
      {TbRegionXor, [](bool a, bool b) { return a != b; }},
  };
  const auto shapes = Shapes();
  for (const auto& makeA : shapes) {
    for (const auto& makeB : shapes) {
      for (const Op& op : ops) {
        RegionPtr a = makeA(), b = makeB(), out(TbRegionNew());
        op.call(a.get(), b.get(), out.get());
        bool any = false;
        // The shapes lie between 0 and 20, so -2 to 23 also catches pixels wrongly added outside
        // them.
        for (int v = -2; v < 24; ++v) {
          for (int h = -2; h < 24; ++h) {
            // Both operands must still be intact here; the in-place call below overwrites the
            // first one.
            const bool expected = op.keep(Inside(a.get(), h, v), Inside(b.get(), h, v));
            ASSERT_EQ(Inside(out.get(), h, v), expected) << h << "," << v;
            any = any || expected;
          }
        }
        EXPECT_EQ(TbRegionIsEmpty(out.get()), !any);
        // The result in place of an operand is the same region.
        op.call(a.get(), b.get(), a.get());
        EXPECT_TRUE(TbRegionEqual(a.get(), out.get()));
      }
    }
  }
}

TEST(DrawRegions, SameAreaMadeTwoWaysIsEqual) {
  // The halves share the edge at row 5. Equality must not depend on how a region was built, so
  // touching rows have to compare like one block, and so do the touching columns of the second
  // pair.
  RegionPtr halves = Unite(RectRegion(0, 0, 10, 5), RectRegion(0, 5, 10, 10));
  RegionPtr whole = RectRegion(0, 0, 10, 10);
  EXPECT_TRUE(TbRegionEqual(halves.get(), whole.get()));
  RegionPtr sides = Unite(RectRegion(0, 0, 5, 10), RectRegion(5, 0, 10, 10));
  EXPECT_TRUE(TbRegionEqual(sides.get(), whole.get()));
}

TEST(DrawRegions, OffsetInsetBoundsAndHits) {
  RegionPtr region = Unite(RectRegion(0, 0, 10, 10), RectRegion(20, 0, 30, 4));
  Rect bounds;
  TbRegionBounds(region.get(), &bounds);
  const Rect expected{0, 0, 10, 30};
  EXPECT_TRUE(TbRectEqual(&bounds, &expected));
  // The rectangles now cover columns 5 to 14, rows 7 to 16, and columns 25 to 34, rows 7 to 10.
  TbRegionOffset(region.get(), 5, 7);
  EXPECT_TRUE(Inside(region.get(), 5, 7));
  EXPECT_FALSE(Inside(region.get(), 4, 7));
  // One pixel goes from each side: the thin part keeps rows 8 and 9, so row 10 is outside.
  TbRegionInset(region.get(), 1, 1);
  EXPECT_TRUE(Inside(region.get(), 6, 8));
  EXPECT_FALSE(Inside(region.get(), 5, 7));
  EXPECT_TRUE(Inside(region.get(), 26, 8));  // the thin part keeps its inside
  EXPECT_FALSE(Inside(region.get(), 26, 10));
  // A negative inset grows the region again by one pixel, back to column 5 and row 7.
  TbRegionInset(region.get(), -1, -1);
  EXPECT_TRUE(Inside(region.get(), 5, 7));
  // Columns 16 to 23 fall between the parts, which end at 14 and start again at 25. Widening the
  // right edge to 26 takes in column 25 and makes a hit.
  const Rect gap{0, 16, 20, 24};
  EXPECT_FALSE(TbRegionHitsRect(&gap, region.get()));
  const Rect touching{0, 16, 20, 26};
  EXPECT_TRUE(TbRegionHitsRect(&touching, region.get()));
  TbRegionClear(region.get());
  EXPECT_TRUE(TbRegionIsEmpty(region.get()));
  TbRegionBounds(region.get(), &bounds);
  EXPECT_TRUE(TbRectIsEmpty(&bounds));
}

}  // namespace
