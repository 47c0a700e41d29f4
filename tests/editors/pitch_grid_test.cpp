// The note panes' pitch axis at three row zooms: each pitch's row where
// twelve rows share an octave, every y of a row answering that row's pitch,
// the keys' colours and the key the keyboard starts from.
#include "editors/pitch_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/layout_sizes.h"

namespace {

struct ZoomCase {
  int16_t step;
  int32_t octave;  // the classic octave of 38 pixels scaled by the step's ratio, rounded
};
// Ratios 1, 2 (step 4) and 1 / 1.5 (step -2).
const ZoomCase kZooms[] = {{0, 38}, {4, 76}, {-2, 25}};

class PitchGridTest : public ::testing::TestWithParam<ZoomCase> {
 protected:
  void SetUp() override { ApplyZoomStep(GetParam().step); }
  void TearDown() override { ApplyZoomStep(0); }
  // Row k's top: k twelfths of an octave, truncated.
  static int32_t RowTop(int32_t k) { return k * GetParam().octave / 12; }
};

TEST_P(PitchGridTest, RowsShareOctavesAndEveryPixelOfARowAnswersItsPitch) {
  ASSERT_EQ(gOctaveHeight, GetParam().octave);
  const int16_t laneTop = 100;
  for (const int32_t firstRow : {0, 17, 60}) {
    const int32_t axis = PitchAxisTop(laneTop, firstRow);
    EXPECT_EQ(axis, laneTop - RowTop(firstRow));
    for (int16_t pitch = 0; pitch < kPitchRowCount; ++pitch) {
      const int32_t k = 131 - pitch;
      const int32_t top = axis + RowTop(k), bottom = axis + RowTop(k + 1);
      ASSERT_EQ(PitchToY(axis, pitch), top) << pitch;
      ASSERT_EQ(PitchKeyHeight(pitch), bottom - top) << pitch;
      for (int32_t y = top; y < bottom; ++y) ASSERT_EQ(PitchAtY(axis, y), pitch) << pitch << " at " << y;
    }
    // Octaves start on the same pixel: C to C is one octave height.
    EXPECT_EQ(PitchToY(axis, 48) - PitchToY(axis, 60), GetParam().octave);
    // Beyond the ends: the top and bottom pitches.
    EXPECT_EQ(PitchAtY(axis, axis - 5), 131);
    EXPECT_EQ(PitchAtY(axis, axis + 11 * GetParam().octave + 3), 0);
  }
  EXPECT_EQ(NoteRowHeight(), gSemitoneHeight);
  EXPECT_LE(NoteRowHeight(), PitchKeyHeight(60));
  // A pane of n octaves shows 12 n rows.
  EXPECT_EQ(PixelsToSemitones(3 * GetParam().octave), 36);
}

INSTANTIATE_TEST_SUITE_P(RowZooms, PitchGridTest, ::testing::ValuesIn(kZooms));

TEST(PitchGridKeys, BlackKeysAndTheFirstKeyOfALane) {
  const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
  for (int16_t pitch = 0; pitch < kPitchRowCount; ++pitch) EXPECT_EQ(IsBlackKey(pitch), black[pitch % 12]) << pitch;
  EXPECT_EQ(TopKeyOfLane(0), 131);
  EXPECT_EQ(TopKeyOfLane(1), 131);
  EXPECT_EQ(TopKeyOfLane(40), 92);
  const Rect lane{50, 28, 150, 600};
  const Rect strip = KeyboardStripRect(lane);
  EXPECT_EQ(strip.top, 50);
  EXPECT_EQ(strip.bottom, 150);
  EXPECT_EQ(strip.left, 0);
  EXPECT_EQ(strip.right, 28);
}

}  // namespace
