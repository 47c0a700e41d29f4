// The cells are this program's own classic look: text lines of one height
// above the pan knob, the fader's track as tall as its travel plus the knob,
// and the meter in the strip's right margin beside the fader.
#include "windows/mixer_window_layout.h"

#include <algorithm>
#include <cmath>

#include "core/arithmetic.h"
#include "model/outputs_table_records.h"
#include "ui/colour_schemes.h"
#include "ui/window_panes.h"

namespace {

// A cell's place inside its strip, from the strip's left edge and top.
struct MixerCellPlace {
  int16_t left, top, width, height;
};

// The pan knob is small enough that the strip, its number row included,
// keeps the style's height of 259 pixels; the flat style's pan bar runs
// across the strip.
constexpr int16_t kMixerPanKnobSize = 16;
constexpr int16_t kMixerPanBarInset = 2;
constexpr int16_t kMixerButtonWidth = 16;
// Wide enough for an audio strip's two meters side by side.
constexpr int16_t kMixerMeterWidth = 4;
constexpr int16_t kMixerClipLightHeight = 5;
constexpr int16_t kMixerCellGap = 2;
constexpr int16_t kMixerPanKnobTop = 5 * kMixerCellHeight;
// The port, channel, bank and program lines.
constexpr int16_t kMixerTitleLines = 4;
constexpr int16_t kMixerVolumeTop = kMixerPanKnobTop + kMixerPanKnobSize;
constexpr int16_t kMixerButtonsTop = kMixerVolumeTop + kMixerCellHeight + 1;
constexpr int16_t kMixerFaderTop = kMixerButtonsTop + kMixerCellHeight + kMixerCellGap;
constexpr int16_t kMixerFaderHeight = kMixerFaderTravel + kMixerFaderKnobHeight;
constexpr int16_t kMixerClipTop = kMixerFaderTop + kMixerFaderHeight + kMixerCellGap;
constexpr int16_t kMixerNumberTop = kMixerClipTop + kMixerClipLightHeight + kMixerCellGap;
constexpr int16_t kMixerNameTop = kMixerNumberTop + kMixerCellHeight;
// The two name rows and a margin under them.
constexpr int16_t kMixerBottomMargin = 6;

MixerCellPlace PlaceOf(MixerCell cell) {
  switch (cell) {
    case kMixerCellPort: return {0, 0, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellChannel: return {0, kMixerCellHeight, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellBank: return {0, 2 * kMixerCellHeight, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellProgram: return {0, 3 * kMixerCellHeight, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellPanValue: return {0, 4 * kMixerCellHeight, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellTitle: return {0, 0, kMixerStripWidth, kMixerTitleLines * kMixerCellHeight};
    case kMixerCellPanKnob:
      if (MixerFlatStyle())
        return {kMixerPanBarInset, kMixerPanKnobTop, int16_t(kMixerStripWidth - 2 * kMixerPanBarInset),
                kMixerPanKnobSize};
      return {int16_t((kMixerStripWidth - kMixerPanKnobSize) / 2), kMixerPanKnobTop, kMixerPanKnobSize,
              kMixerPanKnobSize};
    case kMixerCellVolumeValue: return {0, kMixerVolumeTop, kMixerStripWidth, kMixerCellHeight};
    case kMixerCellMute: return {1, kMixerButtonsTop, kMixerButtonWidth, kMixerCellHeight};
    case kMixerCellSolo:
      return {int16_t(kMixerStripWidth - 1 - kMixerButtonWidth), kMixerButtonsTop, kMixerButtonWidth,
              kMixerCellHeight};
    case kMixerCellFader: return {kMixerFaderLeft, kMixerFaderTop, kMixerFaderKnobWidth, kMixerFaderHeight};
    case kMixerCellMeter:
      return {int16_t(kMixerFaderLeft + kMixerFaderKnobWidth + 1), kMixerFaderTop, kMixerMeterWidth,
              kMixerFaderHeight};
    case kMixerCellClipLight: return {kMixerFaderLeft, kMixerClipTop, kMixerFaderKnobWidth, kMixerClipLightHeight};
    case kMixerCellName:
      if (MixerFlatStyle()) return {1, kMixerNameTop, int16_t(kMixerStripWidth - 2), int16_t(2 * kMixerCellHeight)};
      return {int16_t((kMixerStripWidth - kMixerNameWidth) / 2), kMixerNameTop, kMixerNameWidth, kMixerCellHeight};
    case kMixerCellNumber: return {0, kMixerNumberTop, kMixerStripWidth, kMixerCellHeight};
  }
  return {0, 0, 0, 0};
}

// The window is never narrower than five strips, and leaves this margin
// right of the master.
constexpr int32_t kMixerNarrowestStrips = 5;
constexpr int16_t kMixerRightMargin = 8;

// The label column, the busses, the master and the empty column before
// them: what a window holds besides its main strips.
int32_t MixerWidthBesideMainStrips() {
  // The master and, in the classic style, the empty column.
  return kMixerLabelColumnWidth + kMixerAuxGap + (gAuxChannelCount + 1 + MixerSeparatingColumns()) * kMixerStripWidth;
}

// A main output's column among those shown, or -1 when the View list hides
// it. Counts the table does not hold records for are laid out as if every
// such output were shown in its own column.
int32_t MainColumn(int32_t index) {
  const OutputChannel* record = GetOutputRecord(index);
  if (record == nullptr) return index;
  return record->hidden != 0 || record->displayColumn == kNoMixerColumn ? -1 : record->displayColumn;
}

// The column a strip is drawn in, counted from the first column shown; a
// bus's column counts the empty one before the busses.
int32_t StripColumn(const MixerView& view, int32_t index) {
  if (index < gMainOutputCount) return MainColumn(index) - view.scroll;
  return view.visibleStrips + MixerSeparatingColumns() + (std::min(index, MixerMasterIndex()) - gMainOutputCount);
}

}  // namespace

bool MixerFlatStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

int32_t MixerSeparatingColumns() { return MixerFlatStyle() ? 0 : 1; }

int32_t MixerMasterIndex() { return gMainOutputCount + gAuxChannelCount; }

int16_t MixerContentHeight() { return kMixerStripTop + kMixerNameTop + 2 * kMixerCellHeight + kMixerBottomMargin; }

int32_t MixerVisibleStrips(int16_t windowWidth) {
  return std::max<int32_t>(1, (windowWidth - MixerWidthBesideMainStrips()) / kMixerStripWidth);
}

int16_t MixerMinWidth() {
  const int32_t strips =
      std::max(gAuxChannelCount + kMixerStripsBesideBusses - 1 + MixerSeparatingColumns(), kMixerNarrowestStrips);
  return int16_t(kMixerLabelColumnWidth + kMixerAuxGap + strips * kMixerStripWidth + kMixerRightMargin);
}

int32_t MixerStripAtColumn(int32_t column) {
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (MainColumn(index) == column) return index;
  return -1;
}

int16_t MixerMaxWidth() {
  const int32_t widest = MixerWidthBesideMainStrips() + CountMixerStrips(nullptr) * kMixerStripWidth + kMixerRightMargin;
  return int16_t(std::clamp<int32_t>(widest, MixerMinWidth(), INT16_MAX));
}

int16_t MixerStripX(int32_t column, bool aux) {
  return int16_t(column * kMixerStripWidth + kMixerLabelColumnWidth + (aux ? kMixerAuxGap : 0));
}

int16_t StripColumnX(const MixerView& view, int32_t index) {
  return MixerStripX(StripColumn(view, index), index >= gMainOutputCount);
}

bool IsMixerStripVisible(const MixerView& view, int32_t index) {
  if (index >= gMainOutputCount) return true;
  const int32_t column = MainColumn(index);
  return column >= 0 && column >= view.scroll && column <= view.scroll + view.visibleStrips - 1;
}

Rect SetMixerCellRect(const MixerView& view, int32_t index, MixerCell cell) {
  MixerCellPlace place = PlaceOf(cell);
  // Odd columns' names go one line lower than their neighbours'.
  if (cell == kMixerCellName && !MixerFlatStyle() && (StripColumn(view, index) & 1) != 0)
    place.top += kMixerCellHeight;
  const int16_t left = int16_t(StripColumnX(view, index) + place.left);
  const int16_t top = int16_t(kMixerStripTop + place.top);
  return Rect{top, left, int16_t(top + place.height), int16_t(left + place.width)};
}

Rect MixerFaderKnobRect(const MixerView& view, int32_t index, int32_t level) {
  const Rect track = SetMixerCellRect(view, index, kMixerCellFader);
  const int32_t clamped = std::clamp(level, 0, kMixerTopValue);
  const auto top = int16_t(track.top + kMixerFaderTravel - MulDivRounded(clamped, kMixerFaderTravel, kMixerTopValue));
  return Rect{top, track.left, int16_t(top + kMixerFaderKnobHeight), track.right};
}

double RotaryKnobDegrees(Point centre, Point mouse) {
  constexpr double kDegreesPerRadian = 57.29577951308232, kFromStop = 225.0, kTurn = 360.0, kGap = 315.0;
  double degrees = std::atan2(double(mouse.v - centre.v), double(mouse.h - centre.h)) * kDegreesPerRadian + kFromStop;
  if (degrees >= kTurn) degrees -= kTurn;
  if (degrees < 0.0) degrees += kTurn;
  return degrees >= kGap ? 0.0 : degrees;
}

int32_t HitTestMixerStrip(const MixerView& view, int16_t x) {
  const int16_t busEdge = MixerStripX(view.visibleStrips + MixerSeparatingColumns(), true);
  if (x >= busEdge) {
    // Nothing lies right of the master's strip.
    const int32_t bus = (x - busEdge) / kMixerStripWidth;
    return bus <= gAuxChannelCount ? gMainOutputCount + bus : -1;
  }
  if (x < kMixerLabelColumnWidth) return -1;
  const int32_t column = (x - kMixerLabelColumnWidth) / kMixerStripWidth;
  if (column >= view.visibleStrips) return -1;
  return MixerStripAtColumn(view.scroll + column);
}
