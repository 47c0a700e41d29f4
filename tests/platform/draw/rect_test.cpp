// Rectangle arithmetic: offset, inset, intersection, union and hit tests,
// with the empty rectangle at the edges.
#include <gtest/gtest.h>

#include "platform/draw/rect.h"

namespace {

// Arguments run left, top, right, bottom, while a braced Rect lists top, left, bottom, right, so
// the two forms can't be swapped freely.
Rect Make(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  Rect rect;
  TbRectSet(&rect, left, top, right, bottom);
  return rect;
}

void ExpectRect(const Rect& rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

TEST(DrawRects, OffsetInsetAndEmpty) {
  Rect rect = Make(10, 20, 30, 40);
  TbRectOffset(&rect, 5, -5);
  ExpectRect(rect, 15, 15, 35, 35);
  TbRectInset(&rect, 2, 3);
  ExpectRect(rect, 17, 18, 33, 32);
  TbRectInset(&rect, -2, -3);
  ExpectRect(rect, 15, 15, 35, 35);
  EXPECT_FALSE(TbRectIsEmpty(&rect));
  // The width of 20 loses 10 on both sides, so left and right meet at 25. The result is all zeros
  // although the height, 34 - 16 = 18, is still positive.
  TbRectInset(&rect, 10, 1);  // meets in the middle
  ExpectRect(rect, 0, 0, 0, 0);
  EXPECT_TRUE(TbRectIsEmpty(&rect));
  Rect edge = Make(0, 0, 10, 10);
  TbRectOffset(&edge, INT16_MAX, 0);
  EXPECT_EQ(edge.right, INT16_MAX);  // clamped, not wrapped
}

TEST(DrawRects, IntersectUnionAndPoints) {
  // Row two shares just the edge at 10, which is no overlap, yet the union spans both. In row four
  // the empty operand adds nothing: the union starts at 2, not at 0.
  struct Case {
    Rect a, b;
    bool overlap;
    Rect common, both;
  } cases[] = {
      {Make(0, 0, 10, 10), Make(5, 5, 20, 20), true, Make(5, 5, 10, 10), Make(0, 0, 20, 20)},
      {Make(0, 0, 10, 10), Make(10, 0, 20, 10), false, Make(0, 0, 0, 0), Make(0, 0, 20, 10)},
      {Make(0, 0, 10, 10), Make(2, 2, 4, 4), true, Make(2, 2, 4, 4), Make(0, 0, 10, 10)},
      {Make(0, 0, 0, 0), Make(2, 2, 4, 4), false, Make(0, 0, 0, 0), Make(2, 2, 4, 4)},
  };
  for (const Case& c : cases) {
    Rect out;
    // The out rectangle starts unset, so a false result must still write zeros to it.
    EXPECT_EQ(TbRectIntersect(&c.a, &c.b, &out), c.overlap);
    EXPECT_TRUE(TbRectEqual(&out, &c.common));
    TbRectUnion(&c.a, &c.b, &out);
    EXPECT_TRUE(TbRectEqual(&out, &c.both));
  }
  const Rect rect = Make(10, 20, 30, 40);
  // Point lists v before h: this is row 20, column 10, the top left corner.
  EXPECT_TRUE(TbPointInRect(Point{20, 10}, &rect));
  EXPECT_FALSE(TbPointInRect(Point{40, 10}, &rect));  // bottom edge is outside
  EXPECT_FALSE(TbPointInRect(Point{20, 30}, &rect));  // right edge is outside
  EXPECT_TRUE(TbPointInRect(Point{39, 29}, &rect));
}

}  // namespace
