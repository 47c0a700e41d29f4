// Between a data lane's values and its pixel rows: the lane's scale runs
// from its bottom, less a margin, up to its top, below a margin of the same
// size, so that the largest value and the smallest both stay visible.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/types.h"

// Rows kept free at the lane's top (and at its bottom, under value 0).
constexpr int16_t kLaneScaleMargin = 4;

// The pane's lane with its top moved down by the margin: the rectangle the
// mapping works in.
Rect SetLaneScaleRect(int16_t slot);
// A one-pixel line across row y from left up to (not including) right, in
// the pen's colour: a scale's tick or a value's grid line.
void PaintLaneTick(int16_t y, int16_t left, int16_t right);
// The row of a value: the scale's top for the maximum and above, else
// counted up from the bottom less the margin, rounded to the nearest row.
int32_t ValueToLaneY(double value, double maximum, const Rect& scale);
// The value of a row, 0 to maximum. The EFX lane's scale reaches one unit
// further; the pitch-bend lane's rows at its centre give the centre
// exactly.
double LaneYToValue(int32_t y, double maximum, uint8_t laneKind, const Rect& scale);
// The whole value of a row for a lane whose values run below `maximum`.
int32_t LaneYToIntValue(int32_t y, double maximum, uint8_t laneKind, const Rect& scale);

// A quarter of the ellipse about (cx, cy) with radii rx and ry, through its
// points at every whole degree d from start to start + 90: x = cx + rx x
// cos d, y = cy + ry x sin d, rounded to whole units; fn gets each in turn,
// with following false for the first only (a stroke moves there, then
// draws on). Returns the first x.
using ArcPointFn = std::function<void(int32_t x, int32_t y, bool following)>;
int32_t ArcPoints(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t startDegrees, const ArcPointFn& fn);
