// The window is drawn straight from the song on every paint: the rows, the
// header and the ruler are cheap, and a cached picture would go stale with
// every edit another window makes. Coordinates are computed in 32 or 64
// bits and clamped once to the 16 bits a Rect holds, keeping their sign, so
// that a span that starts far left of the view still covers it.
#include "windows/tracks_window.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/editor_views.h"
#include "editors/scheme_drawing.h"
#include "editors/status_line.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window_ports.h"
#include "ui/bitmaps.h"
#include "ui/colour_resources.h"
#include "ui/colour_math.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/main_windows.h"
#include "windows/track_list_clicks.h"
#include "windows/track_overviews.h"
#include "windows/tracks_bars_area.h"

int16_t gTracksZoomShift = 6;
int16_t gTracksCursorQuantize = 0;

bool TracksFlatStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

// The raised caption colour in the flat style; in the classic one black or
// white, whichever reads on the scheme's list ground (the dark schemes
// have a dark list).
void SetTracksTextColour() {
  constexpr int16_t kFlatText = 72, kGround = 9;
  constexpr int32_t kDarkGround = 3 * 0x80;
  if (TracksFlatStyle()) {
    SetSchemeForeColor(kFlatText);
    return;
  }
  const uint8_t* ground = GetSchemeColorEntry(kGround);
  const bool dark = ground != nullptr && int32_t(ground[0]) + ground[1] + ground[2] < kDarkGround;
  const TbRGBColor text = dark ? TbRGBColor{0xFFFF, 0xFFFF, 0xFFFF} : TbRGBColor{0, 0, 0};
  SetForeColorIfColor(&text);
}

namespace {

constexpr int16_t kSmallRowsBelow = 15;
// Scheme entries.
constexpr int16_t kListGround = 9, kBarsGround = 43, kHeaderCell = 19, kColumnsCell = 57;
constexpr int16_t kRulerLabelFlat = 46, kRulerLabel = 25, kMarkerGroundFlat = 66, kMarkerLabelFlat = 67;
constexpr int16_t kFlatTitleCell = 99;
constexpr int16_t kEndMarkLines = 4, kEndMarkSpacing = 2;
constexpr uint8_t kWidestBarLabel[] = {4, '8', '8', '8', '8'};
// Help tags: STR# 189, entry 2k + 1 for area k; a divider's tag spans 12
// pixels above the point to 6 below it.
constexpr int16_t kDividerTagAbove = 12, kDividerTagBelow = 6, kDividerSlop = 2;
enum HelpArea : int16_t {
  kTagZoom = 0,
  kTagQuantize,
  kTagSelectAll,
  kTagDivider,
  kTagStatus,
  kTagColumns,
  kTagSolo,
  kTagMute,
  kTagRecord,
  kTagLoop,
  kTagOutputs,
  kTagLevels,
  kTagBank,
  kTagProgram,
  kTagBars,
  kTagTranspose,
  kTagVelocity,
  kTagInput,
  kTagQuantizeValue,
  kTagNumber,
  kTagPlugs,
  kTagName,
};
// Help areas of the setting columns 1..7.
constexpr int16_t kColumnTags[kTrackColumnCount] = {kTagBank,     kTagProgram,  kTagQuantizeValue, kTagTranspose,
                                                    kTagVelocity, kTagInput,    kTagPlugs};
// Style bit 4 of the flag byte (drawn with one-pixel segments) is the
// meters'; the light-fill test of the frames looks at red and green.
constexpr int32_t kLightComponent = 128;
constexpr int32_t kButtonFaceDarken = 24 * 256;

int16_t Edge(int i) { return gTracksLayout.edges[i]; }
int16_t BarsAreaLeft() { return Edge(kEdgeBarsArea); }
int16_t BarsAreaRight() { return TracksBarsAreaRect().right; }
int16_t ListTop() { return int16_t(gTracksLayout.headerBottom + 1); }
int16_t StripBottom() { return TracksMarkerStripRect().bottom; }
int32_t ScrollBars() { return gWindows.GetTracksScrollValue(); }
int64_t TicksPerPixel() { return int64_t(1) << std::clamp<int16_t>(gTracksZoomShift, 0, 30); }

// The last bar of the section (0-based), at least the first.
int32_t LastBar() { return std::max<int32_t>(TicksToBarCeil(std::max<int32_t>(gCurrentSection->sectionLength, 1)), 1); }

void DrawVerticalLine(int16_t x, int16_t top, int16_t bottom) {
  // Lines the paint under way does not reach cost no call.
  const Point pen = TbPortCurrentGet()->penSize;
  const int16_t end = int16_t(bottom - 1);
  const Rect line{std::min(top, end), x, int16_t(std::max(top, end) + pen.v), int16_t(x + pen.h)};
  if (!IsRectVisible(&line)) return;
  TbPenMoveTo(x, top);
  TbPenLineTo(x, int16_t(bottom - 1));
}

void EraseWith(const Rect& r, int16_t entry) {
  SetSchemeBackColor(entry);
  TbRectErase(&r);
}

// The three header buttons, left to right.
Rect HeaderButton(int k) {
  Rect r{};
  GetTracksHeaderButtonRect(int16_t(k), &r);
  return r;
}
// A beat's clocks take three digits at the resolutions a song may have.
constexpr int16_t kReadoutClockDigits = 3;
Rect ReadoutCell() { return {gTracksLayout.headerTop, Edge(kEdgeLoop), StripBottom(), Edge(kEdgeOutputsEnd)}; }

void DrawHeaderButton(int k, int16_t bitmap) {
  gScratchRect = HeaderButton(k);
  DrawCellFrameIfVisible(kHeaderCell);
  SetTracksTextColour();
  constexpr int16_t kGlyphSize = 12;
  DrawBitmapResource(TracksWindowPort(), int16_t((gScratchRect.left + gScratchRect.right - kGlyphSize) / 2),
                     int16_t((gScratchRect.top + gScratchRect.bottom - kGlyphSize) / 2), bitmap);
}

// The status line in the status cell (the current track's subsections, or
// the name of the subsection shown), and the snapped position under the
// mouse as bars, beats and clocks from 1.
void DrawHeaderTexts() {
  const int16_t baseline = int16_t(StripBottom() - 1 - gListFontMeasures.descent - 1);
  uint8_t status[256], fitted[256];
  SectionStatusText(status);
  const Rect cell = TracksStatusCellRect();
  SetTracksTextColour();
  TbPenMoveTo(int16_t(cell.left + 3), baseline);
  TbTextDraw(FitPStringToWidth(status, fitted, int16_t(cell.right - cell.left - 6), false));
  if (gTracksPositionReadout < 0) return;
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(gTracksPositionReadout, &bar, &beat, &clock);
  const Rect readout = ReadoutCell();
  TbPenMoveTo(int16_t(readout.left + 3), baseline);
  DrawNumber(bar + 1);
  TbTextDrawChar('.');
  DrawNumberPadded(beat + 1, 2);
  TbTextDrawChar('.');
  DrawNumberPadded(clock, kReadoutClockDigits);
}

// The region of the selected rows, filled with the style's bars picture
// where the style has one.
void DrawEndOfSectionMark() {
  const int16_t x = TickToTracksX(gCurrentSection->sectionLength);
  const int16_t top = ListTop(), bottom = int16_t(TracksWindowBounds().bottom - gScrollBarWidth);
  SetSchemeForeColor(kRulerLabel);
  for (int i = 0; i < kEndMarkLines; ++i) {
    const int32_t lx = int32_t(x) + i * kEndMarkSpacing;
    if (lx < BarsAreaLeft() || lx >= BarsAreaRight()) continue;
    DrawVerticalLine(int16_t(lx), top, bottom);
  }
}

// The overviews of the visible rows, each clipped to its row of the bars
// area.
void DrawRowOverviews() {
  const int32_t first = GetTracksVScrollValue();
  // The row cut by the window's bottom is drawn too.
  const int32_t end = std::min<int32_t>(GetTrackRowsEnd() + 1, kTracksRowCount);
  const int32_t savedIndex = GetCurrentTrackIndex(), savedNumber = gCurrentTrackNumber;
  const Rect bounds = TracksWindowBounds();
  for (int32_t n = first; n < end; ++n) {
    if (gTrackNumberMap[n] == kTrackNumberUnused) continue;
    SelectTrackNumber(n);
    Rect row = {TrackRowTop(int16_t(n)), BarsAreaLeft(), 0, BarsAreaRight()};
    row.bottom = int16_t(std::min<int32_t>(row.top + TracksRowHeight() - 1, bounds.bottom - gScrollBarWidth));
    if (row.bottom <= row.top || row.right <= row.left) continue;
    TbClipRectSet(&row);
    gScratchRect = row;
    if (TracksRowHeight() < kSmallRowsBelow) {
      DrawTrackOverviewSummary();
    } else {
      DrawTrackOverviewNotes();
    }
  }
  SetCurrentTrackIndex(savedIndex);
  gCurrentTrackNumber = savedNumber;
  TbClipRectSet(&bounds);
}

// A title's cell in the header: the flat style erases and frames it.
Rect TitleCell(int16_t left, int16_t right) {
  const Rect cell = {StripBottom(), left, ListTop(), right};
  if (TracksFlatStyle()) {
    EraseWith(cell, kFlatTitleCell);
    SetSchemeForeColor(kRulerLabel);
    TbRectFrame(&cell);
  }
  return cell;
}

// The text clipped to the cell, so that a title never spills over its
// neighbour's.
void DrawTitleText(ConstStringPtr title, int16_t x, const Rect& cell, int16_t baseline) {
  TbClipRectSet(&cell);
  SetTracksTextColour();
  TbPenMoveTo(x, baseline);
  TbTextDraw(title);
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
}

void DrawTitle(int16_t n, int16_t left, int16_t right, int16_t baseline) {
  if (right <= left) return;
  constexpr int16_t kInset = 2;
  Str255 title;
  TrackColumnTitle(n, title);
  Rect visible = {StripBottom(), left, ListTop(), right};
  if (!IsRectVisible(&visible)) return;
  const Rect cell = TitleCell(left, right);
  // A bold title too wide for its narrow column is drawn plain, which
  // often fits whole; one wider still is cut by its cell.
  const bool bold = !TracksFlatStyle();
  if (bold && TbTextWidth(title) > right - left - kInset) TbTextStyleSet(0);
  DrawTitleText(title, int16_t(left + kInset), cell, baseline);
  if (bold) TbTextStyleSet(kTbStyleBold);
}

// The x positions where the list's divider lines run.
int CollectDividers(int16_t* out) {
  const TracksLayout& l = gTracksLayout;
  int count = 0;
  auto add = [&](int16_t x) {
    if (x > 0 && (count == 0 || out[count - 1] != x)) out[count++] = x;
  };
  if (l.swatchRight > l.swatchLeft) add(l.swatchRight);
  add(l.numberRight);
  for (int i = 1; i < 3; ++i) add(l.buttonEdges[i]);
  add(std::min(l.buttonEdges[3], l.nameLeft));
  add(Edge(kEdgeLoop));
  for (int i = kEdgeOutputsEnd; i <= kEdgeBarsArea; ++i) add(Edge(i));
  return count;
}

// The divider lines, left out in the header where the "Name" title
// (titleLeft..titleRight) runs over a cell edge.
void DrawDividers(int16_t titleLeft, int16_t titleRight) {
  int16_t xs[kTracksColumnEdgeCount + 8];
  const int count = CollectDividers(xs);
  const int16_t bottom = int16_t(TrackRowTop(GetTrackRowsEnd()));
  for (int i = 0; i < count; ++i) {
    const bool underTitle = xs[i] >= titleLeft && xs[i] <= titleRight;
    const int16_t top = underTitle ? ListTop() : StripBottom();
    SetSchemeForeColor(48);
    DrawVerticalLine(xs[i], top, bottom);
    if (TracksFlatStyle()) continue;
    // The raised look: a light line right of the divider, a dark one left
    // of it in the header.
    SetSchemeForeColor(49);
    DrawVerticalLine(int16_t(xs[i] + 1), top, bottom);
    if (underTitle) continue;
    SetSchemeForeColor(51);
    DrawVerticalLine(int16_t(xs[i] - 1), StripBottom(), ListTop());
  }
}

int16_t TitleBaseline() {
  if (!TracksFlatStyle()) return int16_t(gTracksLayout.headerBottom - 4);
  const int16_t height = int16_t(gListFontMeasures.ascent + gListFontMeasures.descent);
  return int16_t(StripBottom() + (ListTop() - StripBottom() - height) / 2 + gListFontMeasures.ascent);
}

void ScrollRowsTo(int32_t first) {
  const int32_t last = std::max<int32_t>(kTracksRowCount - CountVisibleTrackRows(), 0);
  first = std::clamp<int32_t>(first, 0, last);
  const int32_t now = GetTracksVScrollValue();
  if (gTrackWindow == nullptr || first == now) return;
  SetScrollBarValue(gTrackWindow, 0, kAxisVertical, first);
  if (!ShiftTracksRows(now)) gWindows.InvalidateTracksWindow();
}

void ScrollBarsTo(int32_t bar) {
  if (gCurrentSection == nullptr) return;  // no length to keep the bars within
  const int32_t target = std::clamp<int32_t>(bar, 0, LastBar());
  const int32_t now = ScrollBars();
  if (target == now) return;
  const int32_t firstTick = gTracksFirstTick;
  ScrollTracksWindowByBars(target - now);
  if (!ShiftTracksBarsArea(firstTick)) gWindows.InvalidateTracksWindow();
}

}  // namespace

int16_t ClampTracksCoordinate(int32_t value) { return int16_t(std::clamp<int32_t>(value, -32767, 32766)); }

int16_t TickToTracksX(int32_t tick) {
  const int64_t pixels = (int64_t(tick) - gTracksFirstTick) >> std::clamp<int16_t>(gTracksZoomShift, 0, 30);
  return ClampTracksCoordinate(int32_t(std::clamp<int64_t>(BarsAreaLeft() + pixels, INT32_MIN, INT32_MAX)));
}

int32_t TracksXToTick(int16_t x) {
  const int64_t tick = int64_t(x - BarsAreaLeft()) * TicksPerPixel() + gTracksFirstTick;
  return int32_t(std::clamp<int64_t>(tick, 1, INT32_MAX));
}

int16_t TrackRowTop(int16_t trackNumber) { return ClampTracksCoordinate(TracksRowTopOf(trackNumber)); }

int16_t TrackRowAtY(int16_t y) {
  // Rows begin one pixel below the header, as TrackRowTop places them.
  const int32_t offset = int32_t(y) - ListTop();
  const int32_t row = offset < 0 ? -1 : offset / std::max<int16_t>(TracksRowHeight(), 1);
  return int16_t(std::clamp<int32_t>(row + GetTracksVScrollValue(), 0, kTracksRowCount - 1));
}

int32_t TracksLastVisibleTick() {
  const int64_t tick = int64_t(BarsAreaRight() - BarsAreaLeft()) * TicksPerPixel() + gTracksFirstTick;
  return int32_t(std::clamp<int64_t>(tick, 1, INT32_MAX));
}

int32_t TracksVisibleBars() {
  return std::max<int32_t>(TicksToBarFloor(TracksLastVisibleTick()) - ScrollBars() - 1, 1);
}

void DrawTracksWindow() {
  TbPort* saved = TbPortCurrentGet();
  DrawTracksContent();
  TbPortCurrentSet(saved);
}

void ClickTracksWindow() { HandleTracksClick(); }

void DrawTracksContent() {
  TbPort* port = TracksWindowPort();
  if (port == nullptr) return;
  TbPortCurrentSet(port);
  if (gCurrentSection == nullptr) {
    // With no section there is nothing to show, only what was shown to clear.
    const Rect all = TracksWindowBounds();
    TbClipRectSet(&all);
    EraseWith(all, kListGround);
    return;
  }
  LoadTrackRowHeaderLayout();
  LoadTracksColumnEdges();
  UseListFont();
  // Texts are laid over their cells' grounds.
  TbTextModeSet(kTbModeSrcOr);
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
  DrawTracksBackground();
  DrawTracksHeader();
  if ((gNumericEntry.flags & kNumericEntryOpen) != 0 && gNumericEntry.port == port) DrawNumericEntry();
  // The grounds just drawn covered the bands and cursors that showed.
  DrawTracksSelectionAndCursors();
}

void DrawTracksBackground() {
  const Rect bounds = TracksWindowBounds();
  // 1. Grounds of the list and the bars area.
  EraseWith({ListTop(), bounds.left, bounds.bottom, BarsAreaLeft()}, kListGround);
  EraseWith({ListTop(), BarsAreaLeft(), bounds.bottom, bounds.right}, kBarsGround);
  // 2. The header's cells and buttons.
  EraseWith({gTracksLayout.headerTop, bounds.left, ListTop(), bounds.right}, kListGround);
  constexpr int16_t kButtonBitmaps[3] = {337, 338, 339};
  for (int k = 0; k < 3; ++k) DrawHeaderButton(k, kButtonBitmaps[k]);
  // The status cell is where the status line is drawn between paints too.
  gStatusLineRect = TracksStatusCellRect();
  gScratchRect = gStatusLineRect;
  DrawCellFrameIfVisible(kHeaderCell);
  gScratchRect = ReadoutCell();
  DrawCellFrameIfVisible(kHeaderCell);
  gScratchRect = TracksDisplayColumnsCellRect();
  DrawCellFrameIfVisible(kColumnsCell);
  DrawHeaderTexts();
  SetSchemeForeColor(48);
  TbPenMoveTo(bounds.left, gTracksLayout.headerBottom);
  TbPenLineTo(bounds.right, gTracksLayout.headerBottom);
  // 3.-6. The end of the section, the ruler, the overviews and the markers.
  TbClipRectSet(&bounds);
  DrawTracksBarRuler();
  DrawRowOverviews();
  Rect bars = {ListTop(), BarsAreaLeft(), int16_t(bounds.bottom - gScrollBarWidth), BarsAreaRight()};
  TbClipRectSet(&bars);
  DrawEndOfSectionMark();
  TbClipRectSet(&bounds);
  DrawTracksMarkerStrip();
}

void DrawTracksBarRuler() {
  const Rect strip = TracksRulerBandRect();
  if (strip.right <= strip.left) return;
  TbClipRectSet(&strip);
  EraseWith(strip, kHeaderCell);
  const int16_t labelWidth = TbTextWidth(kWidestBarLabel);
  const int16_t baseline = int16_t(strip.bottom - 1 - gListFontMeasures.descent - 1);
  const int32_t lastTick = TracksLastVisibleTick();
  const int32_t lastBar = LastBar();
  // The space gathered since the last label drawn: a label waits until
  // there is room for the widest bar number.
  int32_t gathered = labelWidth;
  for (int32_t bar = ScrollBars(); bar <= lastBar; ++bar) {
    const int32_t start = BarToTicks(bar);
    if (start < 0 || start > lastTick) break;
    GetMeterAtTime(std::max<int32_t>(start, 1));
    const int32_t next = BarToTicks(bar + 1);
    const int16_t left = TickToTracksX(start);
    const int16_t right = next > start ? TickToTracksX(next) : BarsAreaRight();
    Rect cell = {strip.top, left, strip.bottom, right};
    const bool odd = TracksFlatStyle() && (bar & 1) != 0;
    if (odd) EraseWith(cell, kBarsGround);
    SetSchemeForeColor(TracksFlatStyle() ? kRulerLabelFlat : kRulerLabel);
    TbRectFrame(&cell);
    // A scheme whose label colour lies close to the ruler's ground gets
    // its labels lightened or darkened until they read.
    SetSchemeBackColor(odd ? kBarsGround : kHeaderCell);
    EnsureTextContrast();
    gathered += right - left;
    if (gathered < labelWidth) continue;
    Str255 label;
    TbNumberToString(bar + 1, label);
    const int16_t x = std::max<int16_t>(int16_t((left + right - TbTextWidth(label)) / 2), BarsAreaLeft());
    TbPenMoveTo(x, baseline);
    TbTextDraw(label);
    gathered = 0;
  }
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
}

void DrawTracksMarkerStrip() {
  if (gCurrentSection->markerList == 0) return;
  const Rect strip = TracksMarkerStripRect();
  if (strip.right <= strip.left) return;
  TbClipRectSet(&strip);
  if (TracksFlatStyle()) {
    EraseWith(strip, kMarkerGroundFlat);
  } else {
    SetSchemeForeColor(kRulerLabel);
    TbRectFrame(&strip);
  }
  const int32_t firstTick = gTracksFirstTick, lastTick = TracksLastVisibleTick();
  const int32_t count = GetMarkerCount();
  const int16_t baseline = int16_t(strip.bottom - 1 - gListFontMeasures.descent - 1);
  for (int32_t i = 0; i < count; ++i) {
    const Marker* m = GetMarker(i);
    if (m == nullptr || m->time < firstTick || m->time > lastTick) continue;
    const Marker* next = i + 1 < count ? GetMarker(i + 1) : nullptr;
    const int16_t left = TickToTracksX(m->time);
    const int16_t right = next != nullptr ? std::min(TickToTracksX(next->time), strip.right) : strip.right;
    if (right <= left) continue;
    uint8_t fitted[256];
    SetSchemeForeColor(TracksFlatStyle() ? kMarkerLabelFlat : kRulerLabel);
    SetSchemeBackColor(TracksFlatStyle() ? kMarkerGroundFlat : kListGround);
    EnsureTextContrast();
    TbPenMoveTo(int16_t(left + 1), baseline);
    TbTextDraw(FitPStringToWidth(GetMarkerLabel(i, m), fitted, int16_t(right - left - 2), false));
  }
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
}

void DrawTracksHeader() {
  const TracksLayout& l = gTracksLayout;
  const int16_t baseline = TitleBaseline();
  const Rect bounds = TracksWindowBounds();
  if (!TracksFlatStyle()) TbTextStyleSet(kTbStyleBold);
  // "Name" ends 10 pixels right of E0, cut 12 pixels right of it; only its
  // first letter shows, at E0 + 1, when it would run into the R, M, S
  // letters.
  const int16_t e0 = Edge(kEdgeLoop);
  constexpr int16_t kNameEnd = 10, kNameClip = 12;
  Str255 name;
  TrackColumnTitle(1, name);
  const int16_t lettersEnd = std::min(l.buttonEdges[3], l.nameLeft);
  int16_t nameLeft = int16_t(e0 + kNameEnd - TbTextWidth(name));
  if (nameLeft < lettersEnd) {
    name[0] = std::min<uint8_t>(name[0], 1);
    nameLeft = int16_t(e0 + 1);
  }
  const int16_t nameRight = int16_t(nameLeft + TbTextWidth(name));
  if (e0 + kNameClip > lettersEnd)
    DrawTitleText(name, nameLeft, TitleCell(lettersEnd, int16_t(e0 + kNameClip)), baseline);
  if (!TracksFlatStyle()) {
    constexpr uint8_t kLetters[] = "RMS";
    for (int i = 0; i < 3; ++i) {
      const int16_t left = l.buttonEdges[i], right = i == 2 ? lettersEnd : l.buttonEdges[i + 1];
      if (right <= left) continue;
      SetTracksTextColour();
      TbPenMoveTo(int16_t((left + right - TbTextCharWidth(kLetters[i])) / 2), baseline);
      TbTextDrawChar(kLetters[i]);
    }
  }
  gScratchRect = {};
  SetDrawRectToTrackBarsCell();
  DrawTitle(4, gScratchRect.left, gScratchRect.right, baseline);
  DrawTitle(3, OutputColumnStart(), Edge(kEdgeOutputsEnd), baseline);
  for (int16_t n = 1; n <= kTrackColumnCount; ++n) {
    const int16_t left = Edge(n), right = std::min<int16_t>(Edge(n + 1), int16_t(bounds.right - 16));
    if (Edge(n + 1) > Edge(n)) DrawTitle(int16_t(5 + n), left, right, baseline);
  }
  DrawTitle(5, Edge(kEdgeLevels), Edge(kEdgeBarsArea), baseline);
  TbTextStyleSet(0);

  const int32_t first = GetTracksVScrollValue();
  // The row cut by the window's bottom is drawn too.
  const int32_t end = std::min<int32_t>(GetTrackRowsEnd() + 1, kTracksRowCount);
  for (int32_t n = first; n < end; ++n) DrawTrackRow(int16_t(n));
  TbClipRectSet(&bounds);
  DrawDividers(nameLeft, nameRight);
}

void TrackColumnTitle(int16_t n, StringPtr title) {
  constexpr int16_t kTitlesList = 146;
  title[0] = 0;
  if (n >= 1) AppendIndexedString(kTitlesList, int16_t(n - 1), title);
}

void DrawCellFrame(int16_t entry, int16_t flags) {
  const Rect r = gScratchRect;
  Rect fill = {r.top, r.left, int16_t(r.bottom - 1), int16_t(r.right - 1)};
  const uint8_t* fillEntry = GetSchemeColorEntry(int16_t(entry + 1));
  const bool light = fillEntry != nullptr && fillEntry[0] > kLightComponent && fillEntry[1] > kLightComponent;
  if ((flags & 0x10) != 0 && light) {
    // The system's button face, darkened unless the low flag bits are 1.
    TbRGBColor face{};
    const COLORREF system = GetSysColor(COLOR_BTNFACE);
    face = {uint16_t((system & 0xFF) << 8), uint16_t(((system >> 8) & 0xFF) << 8),
            uint16_t(((system >> 16) & 0xFF) << 8)};
    if ((flags & 0x0F) != 1) AdjustColorBrightness(&face, -kButtonFaceDarken);
    TbColorBackSet(&face);
  } else {
    SetSchemeBackColor(int16_t(entry + 1));
  }
  TbRectErase(&fill);
  if (IsDeepDisplay()) {
    SetSchemeForeColor(entry);
    TbPenMoveTo(int16_t(r.right - 2), r.top);
    TbPenLineTo(r.left, r.top);
    TbPenLineTo(r.left, int16_t(r.bottom - 2));
    SetSchemeForeColor(int16_t(entry + 2));
    TbPenMoveTo(int16_t(r.right - 2), r.top);
    TbPenLineTo(int16_t(r.right - 2), int16_t(r.bottom - 2));
    TbPenLineTo(r.left, int16_t(r.bottom - 2));
  }
  SetForeColorIfColor(&gBackdropColor);
}

void DrawCellFrameIfVisible(int16_t entry) {
  if (TbRectIsEmpty(&gScratchRect)) return;
  SetForeColorIfColor(&gBackdropColor);
  TbRectFrame(&gScratchRect);
  DrawCellFrame(entry, 1);
}

void ScrollTracksRows(int16_t code, int32_t value) {
  const int32_t first = GetTracksVScrollValue();
  const int32_t page = std::max<int32_t>(CountVisibleTrackRows() - 1, 1);
  switch (code) {
    case kTracksScrollLineUp: ScrollRowsTo(first - 1); break;
    case kTracksScrollLineDown: ScrollRowsTo(first + 1); break;
    case kTracksScrollPageUp: ScrollRowsTo(first - page); break;
    case kTracksScrollPageDown: ScrollRowsTo(first + page); break;
    case kTracksScrollThumb: ScrollRowsTo(value); break;
    default: break;
  }
}

void ScrollTracksBars(int16_t code, int32_t value) {
  const int32_t now = ScrollBars();
  const int32_t page = TracksVisibleBars();
  switch (code) {
    case kTracksScrollLineUp: ScrollBarsTo(now - 1); break;
    case kTracksScrollLineDown: ScrollBarsTo(now + 1); break;
    case kTracksScrollPageUp: ScrollBarsTo(now - page); break;
    case kTracksScrollPageDown: ScrollBarsTo(now + page); break;
    case kTracksScrollThumb: ScrollBarsTo(value); break;
    default: break;
  }
}

void RevealTracksTime(int32_t t) {
  if (gCurrentSection == nullptr) return;
  if (t >= gTracksFirstTick && t <= TracksLastVisibleTick()) return;
  ScrollBarsTo(TicksToBarFloor(std::max<int32_t>(t, 1)) - TracksVisibleBars() / 2);
}

bool TracksHelpTag(Point where, StringPtr text, Rect* area) {
  const TracksLayout& l = gTracksLayout;
  int16_t tag = -1;
  Rect found{};
  auto test = [&](int16_t k, const Rect& r) {
    if (tag < 0 && r.right > r.left && TbPointInRect(where, &r)) {
      tag = k;
      found = r;
    }
  };
  for (int k = 0; k < 3; ++k) test(int16_t(kTagZoom + k), HeaderButton(k));
  if (tag < 0 && where.v >= StripBottom() && where.v < ListTop()) {
    int16_t xs[kTracksColumnEdgeCount + 8];
    const int count = CollectDividers(xs);
    for (int i = 0; i < count && tag < 0; ++i)
      if (std::abs(where.h - xs[i]) <= kDividerSlop)
        test(kTagDivider, {int16_t(where.v - kDividerTagAbove), int16_t(xs[i] - kDividerSlop),
                           int16_t(where.v + kDividerTagBelow), int16_t(xs[i] + kDividerSlop + 1)});
  }
  test(kTagStatus, TracksStatusCellRect());
  test(kTagColumns, TracksDisplayColumnsCellRect());
  if (tag < 0 && where.v >= ListTop()) {
    const int32_t savedIndex = GetCurrentTrackIndex(), savedNumber = gCurrentTrackNumber;
    SelectTrackNumber(TrackRowAtY(where.v));
    auto cell = [&](int16_t k, void (*place)()) {
      place();
      test(k, gScratchRect);
    };
    cell(kTagSolo, SetDrawRectToTrackSoloCell);
    cell(kTagMute, SetDrawRectToTrackMuteCell);
    cell(kTagRecord, SetDrawRectToTrackRecordCell);
    cell(kTagLoop, SetDrawRectToTrackNumberColumn);
    cell(kTagOutputs, SetDrawRectToTrackOutputCell);
    SetDrawRectToTrackColumn(kEdgeLevels);
    test(kTagLevels, gScratchRect);
    for (int16_t n = 1; n <= kTrackColumnCount; ++n) {
      SetDrawRectToTrackColumn(n);
      test(kColumnTags[n - 1], gScratchRect);
    }
    cell(kTagBars, SetDrawRectToTrackBarsCell);
    SetDrawRectToTrackRow();
    gScratchRect.left = l.numberLeft;
    gScratchRect.right = l.numberRight;
    test(kTagNumber, gScratchRect);
    cell(kTagName, SetDrawRectToTrackNameCell);
    SetCurrentTrackIndex(savedIndex);
    gCurrentTrackNumber = savedNumber;
  }
  if (tag < 0) return false;
  text[0] = 0;
  AppendIndexedString(kTracksHelpTags, int16_t(2 * tag), text);
  *area = found;
  return true;
}

void ResetTracksControls() {
  if (gTrackWindow == nullptr || gTrackWindow->window == 0) return;
  if (gNumericEntry.flags != 0 && gNumericEntry.port == gTrackWindow->port) CommitNumericEntry();
  ResetScrollBarMinimum(kAxisVertical, 0);
  ResetScrollBarMinimum(kAxisHorizontal, 0);
}

void ActivateTracksWindow(bool active) {
  static int32_t selectionStartWhenLeft = 0;
  if (gTrackWindow == nullptr) return;
  if (!active) {
    CommitNumericEntry();
    EnableScrollBarControl(gTrackWindow, 0, kAxisVertical, 0);
    EnableScrollBarControl(gTrackWindow, 0, kAxisHorizontal, 0);
    selectionStartWhenLeft = gSelectionStartTick;
    RedrawTracksSelectionBand();
    return;
  }
  if (gPlaying) ChooseFollowView();
  if ((!gPlaying || TracksWindowFollowsPlayback()) && gSelectionStartTick != selectionStartWhenLeft)
    RevealTracksTime(gSelectionStartTick);
  RedrawTracksSelectionBand();
  EnableScrollBarControl(gTrackWindow, 0, kAxisVertical, kScrollBarEnable);
  EnableScrollBarControl(gTrackWindow, 0, kAxisHorizontal, kScrollBarEnable);
}
