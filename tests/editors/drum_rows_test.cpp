// The drum lanes' rows: offsets with the raised style's taller header and
// Drum Bars' tall rows, the row under a point, the rows that fit, strike
// pictures by velocity step, and the strike boxes and bars.
#include "editors/drum_rows.h"

#include <gtest/gtest.h>

#include "editors/lane_kinds.h"

namespace {

// Checks the geometry of drum lanes by building a small drum set, wrapping it in a row layout and
// comparing the computed rectangles, row hits, counts and picture numbers with sums worked out
// here. The layouts borrow the set by pointer, so each test keeps its set alive while it uses
// them. Rows count from 1, row 0 is the header, and the first pixel below the lane's top belongs
// to no row.
constexpr int16_t kHeight = 12, kLaneTop = 100, kLeft = 40, kRight = 400;

// A set of four rows on pitches 36, 38, 42, 46; the given rows are tall.
DrumSet SetWithTallRows(std::initializer_list<int> tallRows) {
  DrumSet set{};
  const uint8_t pitches[] = {36, 38, 42, 46};
  for (const uint8_t p : pitches) AddPitchToDrumSet(&set, p);
  // The flags are indexed by pitch, not by row, so the pitches must be added first for rowToPitch
  // to lead to the right entry.
  for (const int row : tallRows) set.pitchFlags[set.rowToPitch[row]] |= kDrumPitchTallRow;
  // Five descending limits split the velocities into six steps, 0 to 5.
  const uint8_t thresholds[] = {122, 100, 78, 56, 34};
  std::copy(std::begin(thresholds), std::end(thresholds), set.strikeThresholds);
  return set;
}

TEST(DrumRows, RowsLieBelowTheHeaderAndTallRowsTakeFourHeightsOnlyInDrumBars) {
  const DrumSet set = SetWithTallRows({2});
  struct Case {
    const char* name;
    uint8_t kind;
    bool raised;
    int tallExtraFromRow;  // the first row below the tall row 2, 0 when no row is tall
  };
  const Case cases[] = {
      {"strikes", kLaneDrumStrikes, false, 0},
      {"strikes, raised", kLaneDrumStrikes, true, 0},
      {"bars", kLaneDrumBars, false, 3},
      {"bars, raised", kLaneDrumBars, true, 3},
      {"polyrhythms", kLaneDrumPolyrhythms, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrumRowLayout layout{kHeight, c.raised, c.kind, &set};
    const int header = kHeight + (c.raised ? kDrumHeaderRaisedExtra : 0);
    for (int row = 1; row <= 4; ++row) {
      // A tall row pushes down only the rows after it. With 12-pixel rows and no raised header,
      // row 2 spans 125 to 173 and row 3 starts at 173 instead of 137.
      const int extra = c.tallExtraFromRow != 0 && row >= c.tallExtraFromRow ? 3 * kHeight : 0;
      const int top = kLaneTop + 1 + header + (row - 1) * kHeight + extra;
      const int span = c.tallExtraFromRow != 0 && row == 2 ? 4 * kHeight : kHeight;
      const Rect r = DrumRowRect(layout, row, kLaneTop, kLeft, kRight);
      EXPECT_EQ(r.top, top) << row;
      EXPECT_EQ(r.bottom, top + span) << row;
      EXPECT_EQ(r.left, kLeft);
      EXPECT_EQ(r.right, kRight);
      // Every pixel row of the rectangle maps back to its row.
      EXPECT_EQ(DrumRowFromY(layout, kLaneTop, int16_t(top)), row);
      // The bottom edge is exclusive, so the row's last pixel is top + span - 1.
      EXPECT_EQ(DrumRowFromY(layout, kLaneTop, int16_t(top + span - 1)), row);
    }
    const Rect headerRow = DrumRowRect(layout, 0, kLaneTop, kLeft, kRight);
    EXPECT_EQ(headerRow.top, kLaneTop + 1);
    EXPECT_EQ(headerRow.bottom, kLaneTop + 1 + header);
    EXPECT_EQ(DrumRowFromY(layout, kLaneTop, int16_t(kLaneTop + header)), 0);
  }
}

TEST(DrumRows, BelowTheLastDrumBarsRowNoRowIsHit) {
  const DrumSet set = SetWithTallRows({2});
  const DrumRowLayout bars{kHeight, false, kLaneDrumBars, &set};
  const Rect last = DrumRowRect(bars, 4, kLaneTop, kLeft, kRight);
  EXPECT_EQ(DrumRowFromY(bars, kLaneTop, last.bottom), kDrumRowBelowLast);
  // The fourth height of the tall row is still row 2.
  const Rect tall = DrumRowRect(bars, 2, kLaneTop, kLeft, kRight);
  // This is y 162, inside row 2's 125 to 173. With single-height rows it would already lie past
  // row 4, which would end at 161.
  EXPECT_EQ(DrumRowFromY(bars, kLaneTop, int16_t(tall.top + 3 * kHeight + 1)), 2);
}

TEST(DrumRows, VisibleRowsCountTallRowsAsFour) {
  const DrumSet set = SetWithTallRows({1});
  struct Case {
    uint8_t kind;
    int laneHeight;
    int rows;
  };
  // The header uses height too and only whole rows count: 48 pixels hold the header and three
  // rows, 47 only two. In bars the tall first row needs 12 + 48 = 60, so 59 shows none, and spare
  // height never gives more than the set's four rows.
  const Case cases[] = {
      {kLaneDrumStrikes, kHeight * 4, 3},     {kLaneDrumStrikes, kHeight * 4 - 1, 2},
      {kLaneDrumBars, kHeight * 5, 1},        {kLaneDrumBars, kHeight * 6, 2},
      {kLaneDrumBars, kHeight * 5 - 1, 0},    {kLaneDrumBars, kHeight * 100, 4},
  };
  for (const Case& c : cases) {
    const DrumRowLayout layout{kHeight, false, c.kind, &set};
    EXPECT_EQ(DrumVisibleRowCount(layout, c.laneHeight), c.rows) << int(c.kind) << " " << c.laneHeight;
  }
}

TEST(DrumRows, AStrikesPictureStepsDownWithItsVelocity) {
  const DrumSet set = SetWithTallRows({});
  struct Case {
    uint8_t velocity;
    int step;
  };
  // A velocity equal to a limit belongs to the louder step: 122 gives step 0, 121 gives 1, and 33,
  // under all five limits, gives 5.
  const Case cases[] = {{127, 0}, {122, 0}, {121, 1}, {100, 1}, {99, 2}, {78, 2}, {56, 3}, {34, 4}, {33, 5}, {1, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(StrikeStepForVelocity(set, c.velocity), c.step) << int(c.velocity);
    EXPECT_EQ(StrikePictureForVelocity(set, c.velocity, false), kStrikePictureBase + c.step);
    EXPECT_EQ(StrikePictureForVelocity(set, c.velocity, true), kGhostStrikePictureBase + c.step);
  }
}

TEST(DrumRows, StrikeBoxesAndBarsSitInTheirRows) {
  // Rect's fields run top, left, bottom, right, so this row spans y 200 to 212.
  const Rect row{200, kLeft, int16_t(200 + kHeight), kRight};
  const Rect box = StrikeRect(row, 90);
  EXPECT_EQ(box.left, 90 - 3);
  EXPECT_EQ(box.right - box.left, 8);
  EXPECT_EQ(box.bottom - box.top, 8);
  EXPECT_EQ(box.top, row.top + (kHeight - 6) / 2);

  const Rect tallRow{200, kLeft, int16_t(200 + 4 * kHeight), kRight};
  struct Case {
    const Rect* row;
    bool tall;
    uint8_t velocity;
    int top;
  };
  const int tallHeight = 4 * kHeight;
  // A tall row's bar grows with velocity, rounded to the nearest pixel: 64 gives (48 * 64 + 63) /
  // 127 = 24, so its top is 248 - 24 = 224. Velocity 0 leaves an empty bar. In a plain row even
  // velocity 10 fills all but the top pixel, where scaling would give a height of 1.
  const Case cases[] = {
      {&tallRow, true, 127, tallRow.top},
      {&tallRow, true, 0, tallRow.bottom},
      {&tallRow, true, 64, tallRow.bottom - (tallHeight * 64 + 63) / 127},
      {&row, false, 10, row.top + 1},
  };
  for (const Case& c : cases) {
    const Rect bar = DrumBarRect(*c.row, c.tall, 100, 148, c.velocity);
    EXPECT_EQ(bar.top, c.top) << int(c.velocity);
    EXPECT_EQ(bar.bottom, c.row->bottom);
    EXPECT_EQ(bar.left, 101);
    EXPECT_EQ(bar.right, 148);
  }
}

TEST(DrumRows, RowHeightsComeFromTheFontAndAreTallerRaisedOrForPolyrhythms) {
  // The row height is the sum of the two font measures, 9 + 3 = 12, and the raised style or a
  // polyrhythm lane adds 3 more.
  EXPECT_EQ(DrumRowHeightFor(9, 3, false, kLaneDrumStrikes), 12);
  EXPECT_EQ(DrumRowHeightFor(9, 3, false, kLaneDrumBars), 12);
  EXPECT_EQ(DrumRowHeightFor(9, 3, false, kLaneDrumPolyrhythms), 15);
  EXPECT_EQ(DrumRowHeightFor(9, 3, true, kLaneDrumStrikes), 15);
}

}  // namespace
