// The data lanes' value scale.
#include "editors/lane_value_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "platform/draw/shapes.h"

namespace {

// Pitch bend: the values 8192 to 8319 (one row or so around the centre at
// any lane height) read as the centre, so that a drawn line can rest there.
constexpr int32_t kBendCentre = 8192;
// Counts lane values, not pixel rows.
constexpr int32_t kBendCentreRows = 128;

}  // namespace

// Only the top moves here; the mapping functions subtract the bottom margin themselves, so they
// need this rectangle, not one already shortened below.
Rect SetLaneScaleRect(int16_t slot) {
  Rect scale = EditorLaneRect(slot);
  scale.top = int16_t(scale.top + kLaneScaleMargin);
  return scale;
}

void PaintLaneTick(int16_t y, int16_t left, int16_t right) {
  const Rect tick{y, left, int16_t(y + 1), right};
  TbRectPaint(&tick);
}

int32_t ValueToLaneY(double value, double maximum, const Rect& scale) {
  const int32_t whole = int32_t(maximum);
  // A maximum below 1 leaves here too, before it could become a zero divisor.
  if (value >= maximum || whole <= 0) return scale.top;
  const int32_t bottom = scale.bottom - kLaneScaleMargin;
  // Adding half the divisor rounds the integer division: with top 4, bottom 104 and maximum 128,
  // value 64 gives 100 - 6208 / 128 = row 52.
  return bottom - ((bottom - scale.top) * int32_t(value) + std::abs(whole / 2)) / whole;
}

double LaneYToValue(int32_t y, double maximum, uint8_t laneKind, const Rect& scale) {
  // Cancels the 1 that LaneYToIntValue takes off, so an effect lane's top row reaches the full
  // maximum.
  if (laneKind == kLaneEffect) maximum += 1.0;
  const int32_t span = scale.bottom - scale.top - kLaneScaleMargin;
  if (span <= 0) return 0.0;
  double value = double(scale.bottom - kLaneScaleMargin - y) * maximum / double(span);
  value = std::clamp(value, 0.0, maximum);
  if (laneKind == kLanePitchBend) {
    const int32_t whole = int32_t(value);
    if (whole >= kBendCentre && whole < kBendCentre + kBendCentreRows) value = kBendCentre;
  }
  return value;
}

int32_t LaneYToIntValue(int32_t y, double maximum, uint8_t laneKind, const Rect& scale) {
  // Truncates: for maximum 128, 48 rows up a 96-row span is 63.5, giving 63.
  return int32_t(LaneYToValue(y, maximum - 1.0, laneKind, scale));
}

// PutLaneCurve passes a negative ry to mirror the quarter vertically.
int32_t ArcPoints(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t startDegrees, const ArcPointFn& fn) {
  constexpr int32_t kQuarterTurn = 90;
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
  int32_t firstX = cx;
  for (int32_t d = startDegrees; d <= startDegrees + kQuarterTurn; ++d) {
    const double angle = d * kRadiansPerDegree;
    const int32_t x = cx + int32_t(std::lround(rx * std::cos(angle)));
    const int32_t y = cy + int32_t(std::lround(ry * std::sin(angle)));
    if (d == startDegrees) firstX = x;
    fn(x, y, d != startDegrees);
  }
  return firstX;
}
