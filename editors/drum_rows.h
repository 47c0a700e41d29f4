// The rows of the drum lanes (Drum Strikes, Drum Bars, Drum Polyrhythms):
// where each row of a track's drum set lies in the lane, which row a point
// is in, and how a strike shows its velocity (a picture by step, or a bar
// of the row's height). In Drum Bars a tall row takes four row heights.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/drum_sets.h"
#include "platform/types.h"

// The header row (above row 1) is this much taller in the raised style.
constexpr int16_t kDrumHeaderRaisedExtra = 9;
constexpr int16_t kDrumTallRowHeights = 4;
// DrumRowFromY below the last row of Drum Bars.
constexpr int16_t kDrumRowBelowLast = 0x7FFF;
// The strike pictures: base + velocity step; ghosts (loop repeats) apart.
constexpr int16_t kStrikePictureBase = 350, kGhostStrikePictureBase = 358;
constexpr int32_t kStrikeSteps = 5;

// What the row geometry depends on: the row height, the style and the lane
// kind, and the set whose rows are tall.
struct DrumRowLayout {
  int16_t rowHeight;
  bool raised;
  uint8_t laneKind;
  const DrumSet* set;  // may be null: no tall rows
};

// The row height of the style and lane kind: the list font in the raised
// style, else the small font; its ascent 3 larger in the raised style and
// in the Drum Polyrhythms lane.
int16_t DrumRowHeightFor(int16_t ascent, int16_t descent, bool raised, uint8_t laneKind);
// The lane's row height (the editor's fonts), recomputed on a change of
// lane kind or style.
extern int16_t gDrumRowHeight;
void SetDrumRowHeight(bool raised, uint8_t laneKind);

bool IsTallDrumRow(const DrumRowLayout& layout, int32_t row);
// The offset of row n + 1 below the lane's first pixel (n = -1 gives 0).
int32_t DrumRowOffset(const DrumRowLayout& layout, int32_t n);
// The height of a row: four heights for a tall row in Drum Bars; row 0 is
// the header row.
int32_t DrumRowSpan(const DrumRowLayout& layout, int32_t row);
// The row's rectangle in a lane whose top is laneTop and whose event area
// starts at left and ends at right; row 0 is the header row.
Rect DrumRowRect(const DrumRowLayout& layout, int32_t row, int16_t laneTop, int16_t left, int16_t right);
// The first pixel row of row n (0 the header row).
int32_t DrumRowTop(const DrumRowLayout& layout, int32_t row, int16_t laneTop);
// The row at y: 0 above the first row; in Drum Bars kDrumRowBelowLast
// below the last.
int32_t DrumRowFromY(const DrumRowLayout& layout, int16_t laneTop, int16_t y);
// How many rows fit in a lane of that height below the header row.
int32_t DrumVisibleRowCount(const DrumRowLayout& layout, int32_t laneHeight);

// The strike step of a velocity: how many of the five thresholds exceed it
// (0 loudest to 5 softest), and the picture that shows it.
int32_t StrikeStepForVelocity(const DrumSet& set, uint8_t velocity);
int16_t StrikePictureForVelocity(const DrumSet& set, uint8_t velocity, bool ghost);
// The 8 x 8 box of a strike at x in the Drum Strikes and Polyrhythms lanes.
Rect StrikeRect(const Rect& row, int16_t x);
// A Drum Bars strike from x `start` to x `end` in the row: in a tall row
// the velocity's share of the row's height from its bottom, else from the
// row's top.
Rect DrumBarRect(const Rect& row, bool tall, int16_t start, int16_t end, uint8_t velocity);
