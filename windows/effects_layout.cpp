// A row's height counts twelve knobs to a line whatever the window's
// width: the width only decides how many of them a line shows, so that a
// narrow window pages through the knobs instead of growing its rows.
#include "windows/effects_layout.h"

#include <algorithm>

#include "platform/draw/rect.h"
#include "plugins/plugin_instance.h"
#include "ui/colour_schemes.h"

namespace {

// The fixed controls above and beside the rack.
constexpr int16_t kEfxPowerTop = 17, kEfxPowerLeft = 12, kEfxPowerSize = 10;
// The gap is taken from the column's width, so neighbouring faders stand 4 pixels apart.
constexpr int16_t kEfxFaderLeft = 12, kEfxFaderGap = 4;
constexpr int16_t kEfxLockWidth = 7, kEfxLockHeight = 10, kEfxLockBelowFaders = 16;
// A row's parts, from the row's top and the rack's left edge.
constexpr int16_t kEfxBypassInset = 4, kEfxBypassSize = 10;
// The line's parts follow one another without overlap: the name ends at 198 and the preset button
// starts at 200; that ends at 304, the editor button runs from 310 to 344, and the MIDI mark
// starts at 350. Widening one means moving those after it.
constexpr int16_t kEfxNameLeft = 18, kEfxNameWidth = 180, kEfxLineTop = 2, kEfxLineHeight = 16;
constexpr int16_t kEfxPresetLeft = 200, kEfxPresetWidth = 104;
constexpr int16_t kEfxEditorLeft = 310, kEfxEditorWidth = 34, kEfxEditorHeight = 18;
// The same in the rack look: the name on the unit's first line, the
// bypass button and the preset button on the second, the counts on the
// third; the editor button at the right with the clear button under it.
constexpr int16_t kRackUnitInset = 4, kRackUnitLineStep = 24;
constexpr int16_t kRackBypassLeft = 17, kRackBypassSize = 26;
// The name ends at 36 + 220 = 256, exactly where the editor button starts.
constexpr int16_t kRackNameLeft = 36, kRackNameWidth = 220;
constexpr int16_t kRackPresetLeft = 92, kRackPresetWidth = 128;
// The input count ends at 184, five pixels before the output count starts.
constexpr int16_t kRackInputCountLeft = 124, kRackOutputCountLeft = 189, kRackCountWidth = 60;
constexpr int16_t kRackEditorLeft = 256, kRackEditorHeight = 23, kRackClearBelow = 42;
// The MIDI mark.
constexpr int16_t kEfxMidiMarkLeft = 350, kRackMidiMarkLeft = 17, kEfxMidiMarkWidth = 30;
constexpr int16_t kEfxCellsLeft = 12, kEfxCellHeight = 60;
constexpr int16_t kEfxPageButtonWidth = 5, kEfxPageButtonHeight = 9, kEfxPageButtonTop = 20, kEfxPageButtonGap = 2;
// Inside a parameter cell: the knob under the name, the value text's band
// under the knob.
constexpr int16_t kEfxKnobTop = 11, kEfxKnobSize = 24, kEfxValueBandHeight = 10;
// The margin the plain look keeps right of the knob grid.
constexpr int16_t kEfxGridRightMargin = 20;

// Takes left before top, while Rect stores top before left. Sums are made in 32 bits and cut to 16
// at the end, so callers must keep coordinates within the 16-bit range.
Rect MakeRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

bool Inside(Point point, const Rect& rect) { return TbPointInRect(point, &rect); }

}  // namespace

// True gives the plain rows with a knob grid, false the rack units. Nearly all the geometry here
// reads the flag when called, so a rectangle computed before a change must not be used after it.
bool RetroEfxEditor = true;

// The rack look starts its rows lower by the height of its frame. Faders and rows both start from
// here, so they move together.
int16_t EfxRowsTop() { return RetroEfxEditor ? kEfxRowsTop : int16_t(kEfxRowsTop + kEfxRackFrameTop); }

float EfxFaderMaximum(int32_t fader) {
  switch (fader) {
    case kEfxFaderSend: return kEfxSendMaximum;
    case kEfxFaderDry: return kEfxDryMaximum;
    default: return kEfxWetMaximum;
  }
}

// Rounds up to whole lines of twelve: 12 parameters take one line and 13 take two. With no plug-in
// or no parameters it still gives 1.
int32_t ParameterLines(const PluginInstance* instance) {
  if (instance == nullptr || instance->parameters <= 0) return 1;
  return (instance->parameters + kEfxMaxParameterColumns - 1) / kEfxMaxParameterColumns;
}

// An n that is negative or past the end of the chain gives the height of a row without parameters;
// EfxWindowSizeForRack relies on that for its spare row.
int16_t RackRowHeight(PluginInstance* chain, int32_t n) {
  const PluginInstance* instance = n >= 0 ? GetNthPluginInChain(chain, n) : nullptr;
  const int16_t bare = RetroEfxEditor ? kEfxBareRowHeight : kEfxRackUnitHeight;
  if (instance == nullptr || instance->parameters <= 0) return bare;
  // The first grid line has a height of its own and each further line adds one bare height, so a
  // plug-in with 30 parameters gets the first height plus two bare ones.
  return int16_t(ParameterLines(instance) * bare - bare + kEfxFirstGridRowHeight);
}

// Adds up the heights of the rows before n, so n equal to the number of plug-ins gives the bottom
// of the rack. The sum is held at the largest 16-bit value, so a long chain cannot wrap to a
// negative position.
int16_t RackRowTop(PluginInstance* chain, int32_t n) {
  int32_t top = EfxRowsTop();
  for (int32_t i = 0; i < n; ++i) top += RackRowHeight(chain, i);
  return int16_t(std::min<int32_t>(top, INT16_MAX));
}

int32_t ParameterColumnsPerRow(int16_t windowWidth) {
  if (!RetroEfxEditor) return kEfxRackLookColumns;
  // Only columns that fit completely are counted. The lower limit of 1 matters even in a tiny
  // window, because RackParameterCell divides by this number.
  return std::clamp<int32_t>((windowWidth - kEfxRackLeft - kEfxGridRightMargin) / kEfxParameterCellWidth, 1,
                             kEfxMaxParameterColumns);
}

// Asking for the top of row count + 1 adds up every plug-in's row and one bare row after them:
// with two plug-ins, rows 0 and 1 and the empty row 2.
void EfxWindowSizeForRack(PluginInstance* chain, int16_t* width, int16_t* height) {
  *width = kEfxWindowWidth;
  // Room for one bare row past the last: the place a plug-in is added.
  *height = int16_t(RackRowTop(chain, CountPluginChain(chain) + 1) +
                    (RetroEfxEditor ? kEfxBottomMargin : kEfxRackBottomMargin));
}

Rect EfxPowerRect() { return MakeRect(kEfxPowerLeft, kEfxPowerTop, kEfxPowerSize, kEfxPowerSize); }

// The height is the travel plus the knob's own height, so the knob stays inside the track at both
// ends of its travel.
Rect EfxFaderRect(int32_t fader) {
  return MakeRect(kEfxFaderLeft + fader * kEfxColumnWidth, EfxRowsTop(), kEfxColumnWidth - kEfxFaderGap,
                  kEfxFaderTravel + kEfxFaderKnobHeight);
}

Rect EfxFaderKnobRect(int32_t fader, float value) {
  const Rect track = EfxFaderRect(fader);
  // A value outside the fader's range is shown at the nearest end and does not push the knob off
  // its track.
  const float share = std::clamp(value / EfxFaderMaximum(fader), 0.0f, 1.0f);
  // Higher values lie further up: the maximum puts the knob at the track's top, and 0 puts it the
  // full travel below. Adding 0.5 rounds to the nearest pixel.
  const int32_t top = track.top + kEfxFaderTravel - int32_t(float(kEfxFaderTravel) * share + 0.5f);
  return MakeRect(track.left, top, track.right - track.left, kEfxFaderKnobHeight);
}

// Under the faders, between the Dry and Wet columns it ties together.
Rect EfxLockRect() {
  // Centred on the gap to the right of the Dry fader. In whole pixels the left edge is dry.right -
  // 3 + 2, one pixel inside that fader.
  const Rect dry = EfxFaderRect(kEfxFaderDry);
  return MakeRect(dry.right - kEfxLockWidth / 2 + kEfxFaderGap / 2, dry.bottom + kEfxLockBelowFaders, kEfxLockWidth,
                  kEfxLockHeight);
}

// In the rack look the button starts 4 + 24 = 28 pixels below the row's top, on the unit's second
// line.
Rect RackBypassRect(int16_t rowTop) {
  if (!RetroEfxEditor)
    return MakeRect(kEfxRackLeft + kRackBypassLeft, rowTop + kRackUnitInset + kRackUnitLineStep, kRackBypassSize,
                    kRackBypassSize);
  return MakeRect(kEfxRackLeft + kEfxBypassInset, rowTop + kEfxBypassInset, kEfxBypassSize, kEfxBypassSize);
}
Rect RackNameRect(int16_t rowTop) {
  if (!RetroEfxEditor)
    return MakeRect(kEfxRackLeft + kRackNameLeft, rowTop + kRackUnitInset, kRackNameWidth, kEfxLineHeight);
  return MakeRect(kEfxRackLeft + kEfxNameLeft, rowTop + kEfxLineTop, kEfxNameWidth, kEfxLineHeight);
}
int16_t EfxRoutingCellWidth(int32_t cells, int16_t windowWidth) {
  // The fixed width also serves a count of 0, which keeps the division below from dividing by
  // zero.
  if ((gDrawFlags & kDrawFlagAltLayout) == 0 || cells <= 0) return kEfxRoutingCellWidth;
  constexpr int32_t kFlatRowMargin = 200, kNarrowestCell = 2 * kEfxRoutingSelectorWidth;
  // Shares what the window has left after the margin: 1000 pixels and 8 cells give 800 / 8 = 100.
  // A cell never gets narrower than two selectors, so with many pins they may not all fit.
  return int16_t(std::max((windowWidth - kFlatRowMargin) / cells, kNarrowestCell));
}
int32_t EfxRoutingCellsShown(int32_t cells, int16_t windowWidth) {
  const int32_t width = EfxRoutingCellWidth(cells, windowWidth);
  // Counts whole cells only. The lower limit of 0 covers a window narrower than the row's left
  // edge and keeps the bounds of the clamp below in order.
  const int32_t room = std::max(0, (windowWidth - kEfxRoutingLeft) / width);
  return std::clamp(cells, 0, room);
}
Rect EfxRoutingCellRect(int32_t pin, int16_t cellWidth) {
  // The cell is 2 pixels narrower than its step, which leaves a gap before the next one. The fixed
  // kEfxRowsTop is used and not EfxRowsTop(), so this row stays in place in both looks.
  return MakeRect(kEfxRoutingLeft + pin * cellWidth, kEfxHeaderHeight + 2, cellWidth - 2,
                  kEfxRowsTop - kEfxHeaderHeight - 5);
}
Rect EfxRoutingSelectorRect(int32_t pin, int16_t cellWidth) {
  const Rect cell = EfxRoutingCellRect(pin, cellWidth);
  // The selector is the right end of the cell and lies inside it, so a hit test has to try it
  // before the cell.
  return MakeRect(cell.right - kEfxRoutingSelectorWidth, cell.top, kEfxRoutingSelectorWidth, cell.bottom - cell.top);
}

Rect RackPresetRect(int16_t rowTop) {
  if (!RetroEfxEditor)
    return MakeRect(kEfxRackLeft + kRackPresetLeft, rowTop + kRackUnitInset + kRackUnitLineStep, kRackPresetWidth,
                    kEfxLineHeight);
  return MakeRect(kEfxRackLeft + kEfxPresetLeft, rowTop + kEfxLineTop, kEfxPresetWidth, kEfxLineHeight);
}
Rect RackEditorRect(int16_t rowTop) {
  if (!RetroEfxEditor)
    return MakeRect(kEfxRackLeft + kRackEditorLeft, rowTop + kRackUnitInset, kEfxEditorWidth, kRackEditorHeight);
  return MakeRect(kEfxRackLeft + kEfxEditorLeft, rowTop, kEfxEditorWidth, kEfxEditorHeight);
}
// Starts 46 pixels below the row's top, 19 below the end of the editor button. It does not look at
// RetroEfxEditor, since HitRackRow tests it in the rack look only.
Rect RackClearRect(int16_t rowTop) {
  return MakeRect(kEfxRackLeft + kRackEditorLeft, rowTop + kRackUnitInset + kRackClearBelow, kEfxEditorWidth,
                  kRackEditorHeight);
}
Rect RackMidiMarkRect(int16_t rowTop) {
  if (!RetroEfxEditor)
    return MakeRect(kEfxRackLeft + kRackMidiMarkLeft, rowTop + kRackUnitInset + 2 * kRackUnitLineStep,
                    kEfxMidiMarkWidth, kEfxLineHeight);
  return MakeRect(kEfxRackLeft + kEfxMidiMarkLeft, rowTop + kEfxLineTop, kEfxMidiMarkWidth, kEfxLineHeight);
}
// On the unit's third line, 4 + 2 * 24 = 52 pixels below the row's top. Like the output count, it
// has a place in the rack look only.
Rect RackInputCountRect(int16_t rowTop) {
  return MakeRect(kEfxRackLeft + kRackInputCountLeft, rowTop + kRackUnitInset + 2 * kRackUnitLineStep,
                  kRackCountWidth, kEfxLineHeight);
}
Rect RackOutputCountRect(int16_t rowTop) {
  return MakeRect(kEfxRackLeft + kRackOutputCountLeft, rowTop + kRackUnitInset + 2 * kRackUnitLineStep,
                  kRackCountWidth, kEfxLineHeight);
}
Rect RackUnitRect(PluginInstance* chain, int32_t n) {
  const int16_t top = RackRowTop(chain, n);
  return MakeRect(kEfxRackLeft, top, kEfxRackUnitWidth, RackRowHeight(chain, n));
}
Rect RackPreviousPageRect(int16_t rowTop) {
  return MakeRect(kEfxRackLeft + kEfxBypassInset, rowTop + kEfxGridTop + kEfxPageButtonTop, kEfxPageButtonWidth,
                  kEfxPageButtonHeight);
}
// Lies just right of the last column, so columns must be the number the grid is laid out with, or
// the button lands on a knob or away from the grid.
Rect RackNextPageRect(int16_t rowTop, int32_t columns) {
  return MakeRect(kEfxRackLeft + kEfxCellsLeft + columns * kEfxParameterCellWidth + kEfxPageButtonGap,
                  rowTop + kEfxGridTop + kEfxPageButtonTop, kEfxPageButtonWidth, kEfxPageButtonHeight);
}

Rect RackParameterCell(int16_t rowTop, int32_t columns, int32_t shown) {
  const int32_t column = shown % columns, line = shown / columns;
  return MakeRect(kEfxRackLeft + kEfxCellsLeft + column * kEfxParameterCellWidth,
                  rowTop + kEfxGridTop + line * kEfxGridLineHeight, kEfxParameterCellWidth, kEfxCellHeight);
}
Rect RackParameterKnob(const Rect& cell) {
  const int32_t centre = (cell.left + cell.right) / 2;
  return MakeRect(centre - kEfxKnobSize / 2, cell.top + kEfxKnobTop, kEfxKnobSize, kEfxKnobSize);
}
Rect RackParameterValueBand(const Rect& cell) {
  // Starts on the pixel where the knob ends, 11 + 24 = 35 below the cell's top, so the two never
  // overlap.
  return MakeRect(cell.left, cell.top + kEfxKnobTop + kEfxKnobSize, cell.right - cell.left, kEfxValueBandHeight);
}

namespace {

// The part of row n (top at rowTop) under the point; kNothing when none.
EfxHit HitRackRow(PluginInstance* instance, int32_t n, int16_t rowTop, Point point, int32_t columns) {
  const auto hit = [n](EfxPart part, int32_t index = -1) { return EfxHit{part, n, index}; };
  if (Inside(point, RackBypassRect(rowTop))) return hit(EfxPart::kBypass);
  if (Inside(point, RackNameRect(rowTop))) return hit(EfxPart::kName);
  if (Inside(point, RackPresetRect(rowTop))) return hit(EfxPart::kPreset);
  if (Inside(point, RackEditorRect(rowTop))) return hit(EfxPart::kEditor);
  if (!RetroEfxEditor) {
    // Without MIDI the mark takes no clicks, and the point goes on to the tests below.
    if (instance->wantsMidi != 0 && Inside(point, RackMidiMarkRect(rowTop))) return hit(EfxPart::kMidiMark);
    if (Inside(point, RackInputCountRect(rowTop))) return hit(EfxPart::kInputCount);
    if (Inside(point, RackOutputCountRect(rowTop))) return hit(EfxPart::kOutputCount);
    // The rack look ends here, so parameters and page buttons can be hit only in the plain look.
    return hit(Inside(point, RackClearRect(rowTop)) ? EfxPart::kClear : EfxPart::kNothing);
  }
  if (instance->parameters <= 0) return hit(EfxPart::kNothing);
  // Brings a stored first parameter beyond the last one back into range. The test above has made
  // sure that there is at least one, so the bounds are in order.
  const int32_t first = std::clamp(instance->firstShownParameter, 0, instance->parameters - 1);
  // With 30 parameters and 5 columns the row has 3 lines and shows 15. From parameter 20 only the
  // remaining 10 are shown, so no empty cell can be hit.
  const int32_t shown = std::min(columns * ParameterLines(instance), instance->parameters - first);
  // A page button counts only while there is something to page to: the previous one when the page
  // does not start at 0, the next one when parameters remain after it.
  if (first > 0 && Inside(point, RackPreviousPageRect(rowTop))) return hit(EfxPart::kPreviousPage);
  if (first + shown < instance->parameters && Inside(point, RackNextPageRect(rowTop, columns)))
    return hit(EfxPart::kNextPage);
  for (int32_t p = 0; p < shown; ++p) {
    const Rect cell = RackParameterCell(rowTop, columns, p);
    // The index is the plug-in's own parameter number, not the position on the page. A point on
    // the cell's name, outside knob and value band, hits nothing.
    if (Inside(point, RackParameterKnob(cell))) return hit(EfxPart::kParameter, first + p);
    if (Inside(point, RackParameterValueBand(cell))) return hit(EfxPart::kParameterValue, first + p);
  }
  return hit(EfxPart::kNothing);
}

}  // namespace

EfxHit HitEfxRoutingRow(Point point, int32_t cells, int16_t windowWidth) {
  const int16_t width = EfxRoutingCellWidth(cells, windowWidth);
  // Uses the same width and count as the layout, so pins that do not fit cannot be hit. The hit
  // has row -1 because this strip belongs to no plug-in.
  for (int32_t pin = 0; pin < EfxRoutingCellsShown(cells, windowWidth); ++pin) {
    if (Inside(point, EfxRoutingSelectorRect(pin, width))) return {EfxPart::kRoutingSelector, -1, pin};
    if (Inside(point, EfxRoutingCellRect(pin, width))) return {EfxPart::kRoutingCell, -1, pin};
  }
  return {};
}

EfxHit HitEffectsWindow(PluginInstance* chain, Point point, int16_t windowWidth) {
  // The header is decided by height alone, whatever the horizontal position.
  if (point.v < kEfxHeaderHeight) return {EfxPart::kHeader};
  if (Inside(point, EfxPowerRect())) return {EfxPart::kPower};
  if (Inside(point, EfxLockRect())) return {EfxPart::kLock};
  for (int32_t f = 0; f < kEfxFaderCount; ++f)
    if (Inside(point, EfxFaderRect(f))) return {EfxPart::kFader, -1, f};
  // Left of the rack only the power button, the lock and the faders respond, and they have been
  // tested by now.
  if (point.h < kEfxRackLeft) return {};
  const int32_t columns = ParameterColumnsPerRow(windowWidth);
  int16_t top = EfxRowsTop();
  int32_t n = 0;
  for (PluginInstance* p = chain; p != nullptr; p = p->next, ++n) {
    const int16_t height = RackRowHeight(chain, n);
    // The top edge belongs to the row and the bottom edge to the next one, so each height falls in
    // one row only. n must advance with p, since the height is looked up by number.
    if (point.v >= top && point.v < top + height) return HitRackRow(p, n, top, point, columns);
    top = int16_t(top + height);
  }
  // After the loop, top is the bottom of the last row, so a point at or below it is in the free
  // space under the rack. A point above the first row hits nothing here; the routing strip in that
  // area has its own test, HitEfxRoutingRow.
  return point.v >= top ? EfxHit{EfxPart::kBelowRows} : EfxHit{};
}
