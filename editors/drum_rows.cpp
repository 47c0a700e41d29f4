// The geometry of the drum lanes' rows and strikes. Rows are counted from
// 1; row 0 is the header row above them. Only Drum Bars has tall rows.
#include "editors/drum_rows.h"

#include <algorithm>

#include "editors/lane_kinds.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"

namespace {

// The ascent is this much larger in the raised style and in the
// polyrhythm lane, whose rows hold number cells.
constexpr int16_t kDrumRowAscentExtra = 3;
// A strike box: 8 pixels square, its left 3 before the strike's x.
constexpr int16_t kStrikeBoxSize = 8, kStrikeBoxLead = 3, kStrikeBoxInset = 6;
constexpr int32_t kFullVelocity = 127;

int32_t HeaderSpan(const DrumRowLayout& layout) {
  return layout.rowHeight + (layout.raised ? kDrumHeaderRaisedExtra : 0);
}

// The stored count is capped so that walks over the rows stay within the limit; without a set
// there are no rows.
int32_t LastRow(const DrumRowLayout& layout) {
  return layout.set == nullptr ? 0 : std::min<int32_t>(layout.set->rowCount, kMaxDrumRows);
}

}  // namespace

int16_t gDrumRowHeight = 0;

int16_t DrumRowHeightFor(int16_t ascent, int16_t descent, bool raised, uint8_t laneKind) {
  const bool taller = raised || laneKind == kLaneDrumPolyrhythms;
  return int16_t(ascent + descent + (taller ? kDrumRowAscentExtra : 0));
}

void SetDrumRowHeight(bool raised, uint8_t laneKind) {
  const TbFontInfo& font = raised ? gListFontMeasures : gSmallFontMeasures;
  gDrumRowHeight = DrumRowHeightFor(font.ascent, font.descent, raised, laneKind);
}

bool IsTallDrumRow(const DrumRowLayout& layout, int32_t row) {
  if (layout.laneKind != kLaneDrumBars || layout.set == nullptr || row < 1 || row > kMaxDrumRows) return false;
  // The tall flag belongs to the pitch, so it follows a drum to whichever row it is on.
  return (layout.set->pitchFlags[layout.set->rowToPitch[row] & 0x7F] & kDrumPitchTallRow) != 0;
}

int32_t DrumRowOffset(const DrumRowLayout& layout, int32_t n) {
  // The distance from the top of the header to the bottom of row n: -1 gives 0 and 0 gives the
  // header's height. With plain rows 12 high, n = 2 gives 36.
  int32_t offset = layout.rowHeight * (n + 1);
  // The extra belongs to the header, so it counts only once the header itself lies above.
  if (layout.raised && n >= 0) offset += kDrumHeaderRaisedExtra;
  const int32_t last = std::min<int32_t>(n, kMaxDrumRows);
  for (int32_t row = 1; row <= last; ++row)
    if (IsTallDrumRow(layout, row)) offset += (kDrumTallRowHeights - 1) * layout.rowHeight;
  return offset;
}

int32_t DrumRowSpan(const DrumRowLayout& layout, int32_t row) {
  if (row == 0) return HeaderSpan(layout);
  return IsTallDrumRow(layout, row) ? kDrumTallRowHeights * layout.rowHeight : layout.rowHeight;
}

int32_t DrumRowTop(const DrumRowLayout& layout, int32_t row, int16_t laneTop) {
  // A row begins where the one before it ends, one pixel further down than the lane's top. With
  // the lane at 100 and plain rows of 12, row 2 starts at 24 + 100 + 1 = 125.
  return DrumRowOffset(layout, row - 1) + laneTop + 1;
}

Rect DrumRowRect(const DrumRowLayout& layout, int32_t row, int16_t laneTop, int16_t left, int16_t right) {
  const int32_t top = DrumRowTop(layout, row, laneTop);
  return Rect{int16_t(top), left, int16_t(top + DrumRowSpan(layout, row)), right};
}

int32_t DrumRowFromY(const DrumRowLayout& layout, int16_t laneTop, int16_t y) {
  const int32_t below = y - (laneTop + 1) - HeaderSpan(layout);
  // The header and anything above it give row 0.
  if (below < 0 || layout.rowHeight <= 0) return 0;
  // Rows of equal height need only a division: 30 pixels below the header at height 12 is row 3.
  // The result is not limited to the set's rows, so callers compare it with the count.
  if (layout.laneKind != kLaneDrumBars) return 1 + below / layout.rowHeight;
  int32_t bottom = 0;
  for (int32_t row = 1; row <= LastRow(layout); ++row) {
    bottom += DrumRowSpan(layout, row);
    if (below < bottom) return row;
  }
  return kDrumRowBelowLast;
}

int32_t DrumVisibleRowCount(const DrumRowLayout& layout, int32_t laneHeight) {
  if (layout.rowHeight <= 0) return 0;
  int32_t room = laneHeight - HeaderSpan(layout);
  // This counts the rows there is room for, whether or not the set has that many; Drum Bars below
  // counts only rows that exist.
  if (layout.laneKind != kLaneDrumBars) return std::max<int32_t>(0, room / layout.rowHeight);
  int32_t count = 0;
  // Stops at the first row that does not fit whole, even if a lower one would.
  for (int32_t row = 1; row <= LastRow(layout) && room >= DrumRowSpan(layout, row); ++row) {
    room -= DrumRowSpan(layout, row);
    ++count;
  }
  return count;
}

int32_t StrikeStepForVelocity(const DrumSet& set, uint8_t velocity) {
  // Counts the thresholds above the velocity, so harder strikes get lower steps. Of the thresholds
  // 100, 64 and 30, velocity 70 is under one and gives step 1; a velocity equal to a threshold is
  // not under it.
  return int32_t(std::count_if(set.strikeThresholds, set.strikeThresholds + kStrikeSteps,
                               [velocity](uint8_t threshold) { return threshold > velocity; }));
}

int16_t StrikePictureForVelocity(const DrumSet& set, uint8_t velocity, bool ghost) {
  return int16_t((ghost ? kGhostStrikePictureBase : kStrikePictureBase) + StrikeStepForVelocity(set, velocity));
}

Rect StrikeRect(const Rect& row, int16_t x) {
  // Centring uses the inset and not the full box size, so the box sits slightly low: in a row from
  // 100 to 112 it runs from 103 to 111.
  const auto top = int16_t(row.top + (row.bottom - row.top - kStrikeBoxInset) / 2);
  const auto left = int16_t(x - kStrikeBoxLead);
  return Rect{top, left, int16_t(top + kStrikeBoxSize), int16_t(left + kStrikeBoxSize)};
}

Rect DrumBarRect(const Rect& row, bool tall, int16_t start, int16_t end, uint8_t velocity) {
  const int32_t height = row.bottom - row.top;
  // The bar's share of the row, rounded to the nearest pixel by adding half the divisor: height 24
  // at velocity 100 gives (2400 + 63) / 127 = 19. The cap keeps the bar from rising above its row.
  const int32_t share = (height * std::min<int32_t>(velocity, kFullVelocity) + kFullVelocity / 2) / kFullVelocity;
  // Only a tall row shows velocity, growing up from its bottom; in other rows the bar fills all
  // but the top pixel.
  const auto top = int16_t(tall ? row.bottom - share : row.top + 1);
  return Rect{top, int16_t(start + 1), row.bottom, end};
}
