// The data lanes' scale between values and rows, from its definition: rows
// count up from 4 above the bottom to the top of the scale rectangle (whose
// top keeps the margin), the maximum and above at the top; the EFX lane's
// scale reaches one unit further, and the pitch-bend rows at the centre
// give the centre exactly.
#include "editors/lane_value_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editors/lane_kinds.h"

namespace {

constexpr int16_t kMargin = 4;

TEST(LaneValueMapping, ValuesToRows) {
  const Rect scale{20, 0, 120, 50};  // top, left, bottom, right
  const int32_t bottom = scale.bottom - kMargin;
  struct Case {
    double value, maximum;
  } const cases[] = {{0, 128}, {1, 128}, {64, 128}, {127, 128}, {128, 128}, {500, 128},
                     {8192, 16384}, {16383, 16384}, {32768, 32769}, {3, 7}};
  for (const Case& c : cases) {
    const int32_t m = int32_t(c.maximum);
    const int32_t expected =
        c.value >= c.maximum ? scale.top : bottom - ((bottom - scale.top) * int32_t(c.value) + std::abs(m / 2)) / m;
    EXPECT_EQ(ValueToLaneY(c.value, c.maximum, scale), expected) << c.value << " of " << c.maximum;
  }
  EXPECT_EQ(ValueToLaneY(0, 128, scale), bottom);
  EXPECT_EQ(ValueToLaneY(128, 128, scale), scale.top);
}

TEST(LaneValueMapping, RowsToValuesClampedWithTheLanesOwnRules) {
  const Rect scale{20, 0, 120, 50};
  const int32_t bottom = scale.bottom - kMargin, span = scale.bottom - scale.top - kMargin;
  struct Case {
    int32_t y;
    double maximum;
    uint8_t kind;
    double expected;
  } const cases[] = {
      {bottom, 127, kLaneController, 0.0},
      {bottom + 3, 127, kLaneController, 0.0},  // below the scale: 0
      {scale.top - kMargin, 127, kLaneController, 127.0},  // above: the maximum
      {bottom - 37, 127, kLaneController, 37.0 * 127 / span},
      {bottom - 37, 127, kLaneEffect, 37.0 * 128 / span},  // one unit further
      {scale.top, 16383, kLaneEffect, 16384.0 * (bottom - scale.top) / span},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LaneYToValue(c.y, c.maximum, c.kind, scale), c.expected) << c.y << " kind " << int(c.kind);
  }
  EXPECT_EQ(LaneYToIntValue(bottom - 37, 128, kLaneController, scale), int32_t(37.0 * 127 / span));
}

TEST(LaneValueMapping, PitchBendRowsAtTheCentreGiveTheCentre) {
  // A scale of one value a row.
  constexpr double kMaximum = 16383;
  const Rect scale{0, 0, int16_t(kMaximum + kMargin), 10};
  const int32_t bottom = scale.bottom - kMargin;
  struct Case {
    int32_t value;  // the row's plain value
    double expected;
  } const cases[] = {{8191, 8191}, {8192, 8192}, {8200, 8192}, {8319, 8192}, {8320, 8320}, {0, 0}, {16383, 16383}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LaneYToValue(bottom - c.value, kMaximum, kLanePitchBend, scale), c.expected) << c.value;
    // Other lanes take the row's value as it is.
    EXPECT_DOUBLE_EQ(LaneYToValue(bottom - c.value, kMaximum, kLaneController, scale), double(c.value)) << c.value;
  }
}

// A quarter ellipse goes through its points at every whole degree from the
// start angle, 91 of them, x = cx + rx cos d and y = cy + ry sin d rounded;
// the first call is told it is the first, and its x comes back.
TEST(LaneValueMapping, ArcPointsVisitEveryWholeDegreeOfTheQuarter) {
  constexpr double kPi = 3.14159265358979323846;
  struct Case {
    int32_t cx, cy, rx, ry, start;
  } const cases[] = {{100, 50, 40, 30, 90}, {100, 50, 40, -30, 270}, {0, 0, 7, 200, 180}, {10, 10, 0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    struct Point2 {
      int32_t x, y;
      bool following;
    };
    std::vector<Point2> got;
    const int32_t first = ArcPoints(c.cx, c.cy, c.rx, c.ry, c.start,
                                    [&](int32_t x, int32_t y, bool following) { got.push_back({x, y, following}); });
    ASSERT_EQ(got.size(), 91u);
    for (int32_t i = 0; i <= 90; ++i) {
      const double angle = (c.start + i) * kPi / 180;
      EXPECT_EQ(got[size_t(i)].x, c.cx + std::lround(c.rx * std::cos(angle))) << i;
      EXPECT_EQ(got[size_t(i)].y, c.cy + std::lround(c.ry * std::sin(angle))) << i;
      EXPECT_EQ(got[size_t(i)].following, i != 0) << i;
    }
    EXPECT_EQ(first, got.front().x);
  }
}

}  // namespace
