// The service pass draws again the velocity offsets the clock took from a
// row, one row a pass in row order, and leaves the values not taken alone.
#include <gtest/gtest.h>

#include <cstring>

#include "midi/playback/velocity.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;  // above every row's range

class VelocityRefillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitVelocityTable(), noErr);
    std::memset(gVelocityTable.rows, kUntouched, sizeof gVelocityTable.rows);
    gRandomVelocityFlags.store(kRandomVelocityUsed);
  }
  void TearDown() override {
    gRandomVelocityFlags.store(0);
    InitVelocityTable();
  }
  static void Take(uint8_t row, int count) {
    for (int i = 0; i < count; ++i) RandomFromRow(row);
  }
  // The positions of the row drawn again (no longer the untouched byte),
  // each checked to lie in the row's range.
  static int Redrawn(int row) {
    int redrawn = 0;
    for (int i = 0; i < kVelocityRowLength; ++i) {
      const uint8_t value = gVelocityTable.rows[row][i];
      if (value == kUntouched) continue;
      EXPECT_LE(value, row) << "row " << row << " position " << i;
      ++redrawn;
    }
    return redrawn;
  }
};

TEST_F(VelocityRefillTest, RedrawsTheTakenValuesOfOneRowAPassInRowOrder) {
  Take(40, 3);
  Take(7, 5);
  RefillVelocityRows();
  EXPECT_EQ(Redrawn(7), 5);
  EXPECT_EQ(Redrawn(40), 0);
  for (int i = 5; i < kVelocityRowLength; ++i) EXPECT_EQ(gVelocityTable.rows[7][i], kUntouched);
  RefillVelocityRows();
  EXPECT_EQ(Redrawn(40), 3);
  // Nothing taken since: a pass changes nothing.
  RefillVelocityRows();
  EXPECT_EQ(Redrawn(7), 5);
  EXPECT_EQ(Redrawn(40), 3);
  // More taken from row 7 later: only the new positions, round the row.
  std::memset(gVelocityTable.rows[7], kUntouched, kVelocityRowLength);
  Take(7, 30);
  RefillVelocityRows();
  EXPECT_EQ(Redrawn(7), 30);
  EXPECT_EQ(gVelocityTable.rows[7][3], kUntouched);
  EXPECT_EQ(gVelocityTable.rows[7][4], kUntouched);
}

TEST_F(VelocityRefillTest, NothingIsDrawnUntilTheTableWasUsed) {
  gRandomVelocityFlags.store(0);
  Take(9, 4);
  RefillVelocityRows();
  EXPECT_EQ(Redrawn(9), 0);
}

}  // namespace
