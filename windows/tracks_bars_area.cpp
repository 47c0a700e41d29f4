// A press in the bars area selects a range of time on a set of tracks: the
// band of the selected rows follows the mouse until the button comes up,
// the window scrolling when the mouse leaves it. The bands are painted in
// the highlight transfer mode, which swaps the bars' colour with the
// highlight colour and back, so a band is taken away by painting it again
// and the overviews below never need redrawing while the mouse moves.
#include "model/windows_hooks.h"
#include "windows/tracks_bars_area.h"

#include <algorithm>

#include "core/win32_helpers.h"
#include "editors/lane_events.h"
#include "editors/lane_kinds.h"
#include "editors/scheme_drawing.h"
#include "midi/playback/song_position.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/locators.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/menu_popups.h"
#include "ui/numeric_entry.h"
#include "ui/track_rows.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_panes.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"
#include "windows/tracks_bars_area_parts.h"
#include "windows/tracks_window.h"

int32_t gTracksPositionReadout = -1;
int32_t gTracksDragEnd = 0;

namespace {

constexpr int16_t kQuantizeSixteenth = 1, kQuantizeEighth = 2, kQuantizeQuarter = 3, kQuantizeBar = 4;
constexpr int16_t kBarsColor = 43, kBarsWithDataColor = 46;
constexpr uint8_t kStyleOptionFramedData = 0x40;
constexpr int16_t kTrackQuantizeList = 133, kTrackZoomList = 134;
constexpr int16_t kZoomItemBase = 9;  // item k of the zoom popup is shift 9 - k
constexpr int16_t kMarkerHitOffset = 8;
constexpr int16_t kButtonRedrawOutset = 2;
// Pacing of the drag's auto-scroll, in platform ticks: the wait after a
// scroll halves from the first, and returns to the reset value once a
// pass did not scroll.
constexpr uint32_t kFirstAutoScrollWait = 40, kResetAutoScrollWait = 30;
constexpr int32_t kOutlinePatternPeriod = 6;

// The bands drawn now: each visible selected row's rectangle and the
// colour it was swapped with, so that painting them again takes exactly
// those pixels back, whatever changed meanwhile.
struct ShownBand {
  Rect rect;
  int16_t color;
};
ShownBand gShownBands[kTracksRowCount];
int32_t gShownBandCount = 0;

// The 8-row pattern of the selection outline; rotated to make it move.
// The outline is drawn by exclusive-or too, so it is taken away by drawing
// it again over the same region with the pattern it was drawn with.
TbPattern gOutlinePattern{{0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C}};
uint32_t gOutlineRotatedAt = 0;
TbRegion* gOutlineRegion = nullptr;
TbPattern gOutlineDrawnWith{};
bool gOutlineShown = false;
bool gSelectionRedrawn = false;

void ToggleOutline() {
  TbPenState pen;
  TbPenStateGet(&pen);
  TbPenSize(1, 1);
  TbPenModeSet(kTbModePatXor);
  TbPenPatternSet(&gOutlineDrawnWith);
  TbRegionFrame(gOutlineRegion);
  TbPenStateSet(&pen);
}

// The last press, for the double click: its track, the range start it
// left and its time.
int32_t gLastPressTrack = -1;
int32_t gLastPressStart = 0;
uint32_t gLastPressTime = 0;

bool TrackHoldsData(const Track* track) {
  return track != nullptr && (TrackHoldsEvents(track) || track->audioData != 0);
}

int16_t BandColorOf(int16_t number) {
  if ((gStyle[kStyleOptions] & kStyleOptionFramedData) != 0 && TrackHoldsData(GetTrackByNumber(number)))
    return kBarsWithDataColor;
  return kBarsColor;
}

int16_t HeaderStripBottom() { return int16_t(gTracksLayout.headerTop + gListRowHeight + 2); }

void PaintBand(const ShownBand& band) {
  SetSchemeBackColor(band.color);
  gScratchRect = band.rect;
  PaintSelectionHilite();
}

// The rectangles of the bands the selection gives now, on visible rows;
// for an empty range a line one pixel wide at its start when asked.
int32_t CollectBands(ShownBand* out, bool lineWhenEmpty) {
  const bool empty = gSelectionEndTick <= gSelectionStartTick;
  if (empty && !lineWhenEmpty) return 0;
  const Rect area = TracksBarsAreaRect();
  const int16_t left = std::max(TickToTracksX(gSelectionStartTick), area.left);
  const int16_t right = empty ? int16_t(left + 1) : std::min(TickToTracksX(gSelectionEndTick), area.right);
  if (right <= left || right > area.right) return 0;
  int32_t count = 0;
  const int16_t first = int16_t(GetTracksVScrollValue());
  const int16_t last = int16_t(GetTrackRowsEnd() - 1);
  for (int16_t n = first; n <= last; ++n) {
    if (!IsSelectionBitSet(&gTrackSelection, n)) continue;
    const int16_t top = TrackRowTop(n);
    Rect rect{top, left, int16_t(top + TracksRowHeight()), right};
    if (!TbRectIntersect(&rect, &area, &rect)) continue;
    out[count++] = {rect, BandColorOf(n)};
  }
  return count;
}

void PaintBands(const ShownBand* bands, int32_t count) {
  TbRGBColor fore, back;
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  const Rect saved = gScratchRect;
  for (int32_t i = 0; i < count; ++i) PaintBand(bands[i]);
  gScratchRect = saved;
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
}

// The range between the anchor and the tick, snapped; with Alt held the
// press selects tracks only and the range stays.
void SetDragRange(int32_t anchor, int32_t tick, bool keepRange) {
  if (keepRange) return;
  SetRangeTicks(SnapTracksTick(std::min(anchor, tick)), SnapTracksTick(std::max(anchor, tick)));
}

void RedrawRowsOfSelection() {
  const int16_t first = int16_t(GetTracksVScrollValue());
  const int16_t last = int16_t(GetTrackRowsEnd() - 1);
  for (int16_t n = first; n <= last; ++n) DrawTrackRow(n);
}

// Shift-extension of the track selection: the row replaces the last
// selected track when it lies past the middle of the selected block, else
// the first.
void ExtendTrackSelection(int16_t row) {
  RecomputeSelectionBounds(&gTrackSelection, false);
  int32_t first = gTrackSelection.first, last = gTrackSelection.last;
  if (row * 2 > first + last) {
    last = row;
  } else {
    first = row;
  }
  SelectTracksByTest(std::min(first, last), std::max(first, last));
}

// The marker whose label the point hits (tested from the last marker back),
// -1 for none.
int32_t MarkerAtPoint(Point where) {
  for (int32_t i = GetMarkerCount() - 1; i >= 0; --i) {
    const Marker* marker = GetMarker(i);
    if (marker == nullptr) continue;
    const int16_t x = TickToTracksX(marker->time);
    const StringPtr label = GetMarkerLabel(i, marker);
    const int16_t width = label != nullptr ? TbTextWidth(label) : 0;
    if (where.h >= x + kMarkerHitOffset && where.h < x + kMarkerHitOffset + width) return i;
  }
  return -1;
}

void ClickMarkerStrip(Point where, int32_t tick) {
  const int32_t hit = MarkerAtPoint(where);
  const int32_t time = SnapTracksTick(tick);
  EditMarker(hit >= 0 ? GetMarker(hit)->time : time, hit, hit >= 0, false);
}

// The popups of the header buttons count their items from 0, the list's
// title being item 0, so the menu's commands (from 1) are those items.
int16_t RunHeaderPopup(int16_t listId, int16_t checked, const Rect& button) {
  const HMENU menu = BuildMenuFromStringList(listId, 0, 0);
  if (menu == 0) return 0;
  CheckMenuItem(menu, UINT(checked), MF_BYCOMMAND | MF_CHECKED);
  const int16_t item = RunStringListPopup(menu, listId, 0, &button, false);
  DestroyPopupMenu(menu);
  return item;
}

void RunZoomPopup(const Rect& button) {
  const int16_t item = RunHeaderPopup(kTrackZoomList, int16_t(kZoomItemBase - gTracksZoomShift), button);
  if (item < 1) return;
  gTracksZoomShift = int16_t(kZoomItemBase - item);
  gWindows.RebuildAllTrackSummaries();
  RedrawTracksWindowNow();
}

void RunQuantizePopup(const Rect& button) {
  const int16_t item = RunHeaderPopup(kTrackQuantizeList, int16_t(gTracksCursorQuantize + 1), button);
  if (item >= 1) gTracksCursorQuantize = int16_t(item - 1);
}

bool ClickHeaderButton(Point where) {
  for (int16_t button = kTracksZoomButton; button <= kTracksSelectAllButton; ++button) {
    Rect rect;
    GetTracksHeaderButtonRect(button, &rect);
    if (TbRectIsEmpty(&rect) || !TbPointInRect(where, &rect)) continue;
    switch (button) {
      case kTracksZoomButton: RunZoomPopup(rect); break;
      case kTracksQuantizeButton: RunQuantizePopup(rect); break;
      default:
        SelectAllTracks();
        StoreSelectionInSection();
        gEditors.RedrawTrackViews(true);
        break;
    }
    if (FocusTracksPort()) {
      TbRectInset(&rect, -kButtonRedrawOutset, -kButtonRedrawOutset);
      InvalidateTracksRect(rect);
    }
    return true;
  }
  return false;
}

bool InRulerBand(Point where) {
  const Rect band = TracksRulerBandRect();
  return TbPointInRect(where, &band);
}

bool InMarkerStrip(Point where) {
  const Rect strip = TracksMarkerStripRect();
  return TbPointInRect(where, &strip);
}

// Steps the drag's auto-scroll when its wait is over; true when it
// scrolled. The tick and the row follow the scroll.
struct DragScroll {
  uint32_t wait = kFirstAutoScrollWait;
  uint32_t allowedAt = 0;

  bool Step(Point where, int32_t* tick, int16_t* row, bool rows) {
    if (int32_t(TbTicks() - allowedAt) < 0) return false;
    const Rect area = TracksBarsAreaRect();
    bool scrolled = false;
    const int32_t end = gCurrentSection != nullptr ? gCurrentSection->sectionLength : 1;
    if (where.h >= area.right && *tick < end) {
      const int32_t before = gTracksFirstTick;
      ScrollTracksBars(kTracksScrollLineDown, 0);
      scrolled = gTracksFirstTick != before;
      *tick = std::min(TracksLastVisibleTick(), end);
    } else if (*tick < gTracksFirstTick && gWindows.GetTracksScrollValue() > 0) {
      ScrollTracksBars(kTracksScrollLineUp, 0);
      scrolled = true;
      *tick = gTracksFirstTick;
    }
    const int32_t first = GetTracksVScrollValue();
    if (rows && (where.v <= gTracksLayout.headerBottom || *row >= GetTrackRowsEnd())) {
      const bool up = where.v <= gTracksLayout.headerBottom;
      ScrollTracksRows(up ? kTracksScrollLineUp : kTracksScrollLineDown, 0);
      scrolled = scrolled || GetTracksVScrollValue() != first;
      *row = int16_t(up ? GetTracksVScrollValue() : GetTrackRowsEnd() - 1);
    }
    if (scrolled) {
      // The window is drawn anew at once, so the band starts afresh.
      RedrawTracksWindowNow();
      allowedAt = TbTicks() + wait;
      wait /= 2;
    } else {
      wait = kResetAutoScrollWait;
    }
    return scrolled;
  }
};

int32_t TickAtPoint(Point where) {
  const Rect area = TracksBarsAreaRect();
  return std::max<int32_t>(TracksXToTick(int16_t(std::min<int32_t>(where.h, area.right))), 1);
}

// The range start remembered for the double click after a press.
void RememberPress(int32_t track) {
  gLastPressTrack = track;
  gLastPressStart = gSelectionStartTick;
  gLastPressTime = gEventRecord.when;
}

// A press outside the selection: a new selection is dragged out from the
// point.
void DragNewSelection(Point where, int32_t tick, uint16_t modifiers) {
  gTracksPositionReadout = -1;
  EraseTrackPlayCursors();
  ToggleTracksSelectionBandOff();
  const bool inRows = where.v > gTracksLayout.headerBottom;
  int16_t row = inRows ? TrackRowAtY(where.v) : int16_t(-1);
  int32_t anchor = tick;
  const bool timeDrag = SelectTrackAndRange(where, tick, modifiers, &anchor);
  const bool keepRange = (modifiers & kModifierOption) != 0;
  DrawTracksSelectionBandOn();
  RedrawRowsOfSelection();
  gTracksDragEnd = tick;
  gTracksPositionReadout = SnapTracksTick(tick);
  const HWND window = gTrackWindow->window;
  SetCapture(window);
  DragScroll scroll;
  const int16_t anchorRow = row;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const Point now = gMousePoint;
    int32_t nowTick = timeDrag ? TickAtPoint(now) : tick;
    int16_t nowRow = inRows ? TrackRowAtY(now.v) : row;
    const bool scrolled = scroll.Step(now, &nowTick, &nowRow, inRows);
    if (!timeDrag) nowTick = tick;
    if (nowTick != gTracksDragEnd || nowRow != row || scrolled) {
      ToggleTracksSelectionBandOff();
      if (inRows && nowRow != row && (modifiers & kModifierCommand) == 0) {
        SelectTracksByTest(std::min(anchorRow, nowRow), std::max(anchorRow, nowRow));
        RedrawRowsOfSelection();
      }
      row = nowRow;
      gTracksDragEnd = nowTick;
      if (timeDrag) SetDragRange(anchor, nowTick, keepRange);
      gTracksPositionReadout = SnapTracksTick(nowTick);
      DrawTracksSelectionBandOn();
    } else if (!HoldButtonForTicks(1)) {
      break;
    }
  }
  TracksFollowPlayback();
  DrawTracksSelectionOutline();
  RecomputeSelectionBounds(&gTrackSelection, true);
  StoreSelectionInSection();
  SelectTrackNumber(gTrackSelection.first);
  gEditors.RedrawTrackViews(false);
  HandleTracksDoubleClick(tick);
  LocateSongPosition(gSelectionStartTick);
  PositionRecord start{}, end{};
  GetSelectionLocators(&start, &end);
  SetCurrentRange(&start, &end);
  if (GetCapture() == window) ReleaseCapture();
}

}  // namespace

bool TrackHoldsEvents(const Track* track) {
  if (track == nullptr) return false;
  const EventBlock block = EventBlockOf(track->eventList);
  return block.start != nullptr && block.end - block.start > kEventEndRecordSize;
}

Rect TracksBarsAreaRect() {
  const Rect bounds = TracksWindowBounds();
  Rect area{int16_t(gTracksLayout.headerBottom + 1), gTracksLayout.edges[kEdgeBarsArea],
            int16_t(bounds.bottom - gScrollBarWidth), int16_t(bounds.right - gScrollBarWidth)};
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

// The header's strips are one list row and a 2-pixel margin high: the
// marker strip first, then the ruler down to the rows.
Rect TracksMarkerStripRect() {
  const Rect area = TracksBarsAreaRect();
  return {gTracksLayout.headerTop, area.left, HeaderStripBottom(), area.right};
}

Rect TracksRulerBandRect() {
  const Rect area = TracksBarsAreaRect();
  return {HeaderStripBottom(), area.left, area.top, area.right};
}

void InvalidateTracksRect(const Rect& rect) {
  if (FocusTracksPort()) InvalidatePortRect(&rect);
}

bool FocusTracksPort() {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return false;
  TbPortCurrentSet(gTrackWindow->port);
  return true;
}

void ForgetTracksPress() { gLastPressTrack = -1; }

void ToggleTracksSelectionBandOff() {
  HideTracksSelectionOutline();
  if (gShownBandCount == 0 || !FocusTracksPort()) return;
  PaintBands(gShownBands, gShownBandCount);
  gShownBandCount = 0;
}

void DrawTracksSelectionBandOn() {
  if (gShownBandCount != 0 || !FocusTracksPort()) return;
  gShownBandCount = CollectBands(gShownBands, false);
  PaintBands(gShownBands, gShownBandCount);
}

void ToggleTracksSelectionBand() {
  if (gShownBandCount != 0) {
    ToggleTracksSelectionBandOff();
  } else {
    DrawTracksSelectionBandOn();
  }
}

namespace {

// Moves the pixels of `moved` by dx, dy (what leaves it is lost), the band,
// outline and cursors, drawn by inversion, taken away first so that no
// copy of them stays behind; ShowMovedMarks draws them where they now lie
// once the caller has marked what came into view.
bool MoveTracksPixels(const Rect& moved, int32_t dx, int32_t dy) {
  if (!FocusTracksPort() || gTrackWindow->window == 0) return false;
  const HDC dc = GetDC(gTrackWindow->window);
  if (dc == 0) return false;
  ToggleTracksSelectionBandOff();
  int32_t ticks[kTrackPlayTickCount];
  std::copy(std::begin(gTrackPlayTicks), std::end(gTrackPlayTicks), ticks);
  EraseTrackPlayCursors();
  std::copy(std::begin(ticks), std::end(ticks), gTrackPlayTicks);
  const TbPort* port = TbPortCurrentGet();
  const int32_t x = moved.left - port->portRect.left, y = moved.top - port->portRect.top;
  BitBlt(dc, x + std::max(dx, 0), y + std::max(dy, 0), moved.right - moved.left - std::abs(dx),
         moved.bottom - moved.top - std::abs(dy), dc, x + std::max(-dx, 0), y + std::max(-dy, 0), SRCCOPY);
  ReleaseDC(gTrackWindow->window, dc);
  return true;
}

void ShowMovedMarks() {
  RedrawTracksSelectionBand();
  RedrawTrackPlayCursors();
}

}  // namespace

bool ShiftTracksBarsArea(int32_t oldFirstTick) {
  constexpr int16_t kDividerColumns = 2;
  const int64_t unit = int64_t(1) << std::clamp<int16_t>(gTracksZoomShift, 0, 30);
  const int64_t delta = int64_t(gTracksFirstTick) - oldFirstTick;
  const Rect area = TracksBarsAreaRect();
  const int32_t width = area.right - area.left;
  if (delta % unit != 0 || delta == 0 || std::abs(delta / unit) >= width || area.bottom <= area.top) return false;
  // Content moves left (dx > 0) when later ticks come into view.
  const int32_t dx = int32_t(delta / unit);
  if (!MoveTracksPixels(area, -dx, 0)) return false;
  // The list's last divider and its light line lie on the area's first two
  // columns: they stay there, and their copy is painted over.
  Rect uncovered = area;
  if (dx > 0) {
    uncovered.left = int16_t(area.right - dx);
    InvalidateTracksRect({area.top, area.left, area.bottom, int16_t(area.left + kDividerColumns)});
  } else {
    uncovered.right = int16_t(std::min<int32_t>(area.left - dx + kDividerColumns, area.right));
  }
  InvalidateTracksRect(uncovered);
  InvalidateTracksRect(TracksMarkerStripRect());
  InvalidateTracksRect(TracksRulerBandRect());
  ShowMovedMarks();
  return true;
}

bool ShiftTracksRows(int32_t oldFirstRow) {
  const int32_t rows = GetTracksVScrollValue() - oldFirstRow;  // > 0: the rows move up
  const int32_t fit = CountVisibleTrackRows();
  const int16_t height = TracksRowHeight();
  // A numeric entry keeps its place over the row it edits.
  if (rows == 0 || std::abs(rows) >= fit || (gNumericEntry.flags & kNumericEntryOpen) != 0) return false;
  const Rect bounds = TracksWindowBounds();
  const int16_t top = int16_t(gTracksLayout.headerBottom + 1);
  // The whole rows shown; the row cut by the bottom and what lies below it
  // are painted afresh.
  const Rect moved{top, bounds.left, int16_t(top + fit * height), TracksBarsAreaRect().right};
  if (!MoveTracksPixels(moved, 0, -rows * height)) return false;
  Rect uncovered = moved;
  if (rows > 0) {
    uncovered.top = int16_t(moved.bottom - rows * height);
  } else {
    uncovered.bottom = int16_t(moved.top - rows * height);
  }
  uncovered.right = bounds.right;
  InvalidateTracksRect(uncovered);
  InvalidateTracksRect({moved.bottom, bounds.left, bounds.bottom, bounds.right});
  ShowMovedMarks();
  return true;
}

void RedrawTracksSelectionBand() {
  ToggleTracksSelectionBandOff();
  DrawTracksSelectionBandOn();
  DrawTracksSelectionOutline();
}

void RedrawTracksWindowNow() {
  // Whether the window's own full redraw drew them already.
  gSelectionRedrawn = false;
  DrawTracksContent();
  if (!gSelectionRedrawn) DrawTracksSelectionAndCursors();
}

void DrawTracksSelectionAndCursors() {
  gSelectionRedrawn = true;
  gShownBandCount = 0;
  gOutlineShown = false;
  DrawTracksSelectionBandOn();
  DrawTracksSelectionOutline();
  RedrawTrackPlayCursors();
}

namespace {

TbRegion* NewSelectionRegion(bool lineWhenEmpty) {
  TbRegion* region = TbRegionNew();
  if (region == nullptr) return nullptr;
  ShownBand bands[kTracksRowCount];
  const int32_t count = CollectBands(bands, lineWhenEmpty);
  TbRegion* piece = TbRegionNew();
  if (piece == nullptr) return region;
  for (int32_t i = 0; i < count; ++i) {
    TbRegionSetRect(piece, &bands[i].rect);
    TbRegionUnion(region, piece, region);
  }
  TbRegionDispose(piece);
  return region;
}

}  // namespace

TbRegion* NewTracksSelectionRegion() { return NewSelectionRegion(false); }

void DrawTracksSelectionOutline() {
  if (gOutlineShown || !FocusTracksPort()) return;
  if (gOutlineRegion == nullptr) gOutlineRegion = TbRegionNew();
  if (gOutlineRegion == nullptr) return;
  TbRegion* region = NewSelectionRegion(true);
  if (region == nullptr) return;
  TbRegionCopy(region, gOutlineRegion);
  TbRegionDispose(region);
  gOutlineDrawnWith = gSelectionEndTick > gSelectionStartTick ? gOutlinePattern : kTbPatternBlack;
  ToggleOutline();
  gOutlineShown = true;
}

void HideTracksSelectionOutline() {
  if (!gOutlineShown || !FocusTracksPort()) return;
  ToggleOutline();
  gOutlineShown = false;
}

void AnimateSelectionOutline() {
  const uint32_t now = TbTicks();
  if (int32_t(now - gOutlineRotatedAt) < kOutlinePatternPeriod) return;
  gOutlineRotatedAt = now;
  const uint8_t last = gOutlinePattern.bits[7];
  std::copy_backward(gOutlinePattern.bits, gOutlinePattern.bits + 7, gOutlinePattern.bits + 8);
  gOutlinePattern.bits[0] = last;
  if (!gOutlineShown || gSelectionEndTick <= gSelectionStartTick) return;
  HideTracksSelectionOutline();
  DrawTracksSelectionOutline();
}

int32_t SnapTracksTick(int32_t t) {
  if (gTracksCursorQuantize < kQuantizeSixteenth || gTracksCursorQuantize > kQuantizeBar) return t;
  int32_t bars = 0, remainder = 0;
  TicksToBarsAndRemainder(t, &bars, &remainder);
  const int32_t barStart = t - remainder;
  if (gTracksCursorQuantize == kQuantizeBar) {
    const int32_t barLength = gConductorState.clocksPerBar;
    if (barLength > 0 && remainder > barLength / 2) return barStart + barLength;
    return barStart;
  }
  const int32_t quarter = std::max<int32_t>(gDocClocksPerQuarter, 1);
  const int32_t unit = gTracksCursorQuantize == kQuantizeSixteenth ? quarter / 4
                       : gTracksCursorQuantize == kQuantizeEighth  ? quarter / 2
                       : gTracksCursorQuantize == kQuantizeQuarter ? quarter
                                                                   : 0;
  if (unit <= 0) return t;
  return barStart + remainder / unit * unit;
}

bool SelectTrackAndRange(Point where, int32_t tick, uint16_t modifiers, int32_t* anchor) {
  *anchor = tick;
  const bool shift = (modifiers & kModifierShift) != 0, command = (modifiers & kModifierCommand) != 0;
  const bool inRows = where.v > gTracksLayout.headerBottom;
  const int16_t row = TrackRowAtY(where.v);
  const bool onName = where.h < gTracksLayout.edges[kEdgeBarsArea];
  if (command && inRows) {
    ToggleTrackSelected(&gTrackSelection, row);
    RecomputeSelectionBounds(&gTrackSelection, true);
  } else if (shift && inRows) {
    ExtendTrackSelection(row);
  } else if (!shift) {
    if (inRows) {
      SelectTracksByTest(row, row);
    } else {
      SelectTracksByTest(0, kTracksRowCount - 1);
    }
  }
  if (onName) {
    if (!shift && !command && inRows) SelectTrackNumber(row);
    SetRangeTicks(1, gCurrentSection != nullptr ? gCurrentSection->sectionLength : 1);
    return false;
  }
  if (shift && gSelectionEndTick > gSelectionStartTick) {
    const int64_t middle = (int64_t(gSelectionStartTick) + gSelectionEndTick) / 2;
    *anchor = tick > middle ? gSelectionStartTick : gSelectionEndTick;
  }
  SetDragRange(*anchor, tick, (modifiers & kModifierOption) != 0);
  return true;
}

void HandleTracksDoubleClick(int32_t t) {
  const int32_t track = gCurrentTrackNumber;
  const bool sameStart = gSelectionStartTick == gLastPressStart;
  const bool inTime = gEventRecord.when >= gLastPressTime && gEventRecord.when - gLastPressTime <= GetDoubleClickTime();
  const bool doubleClick = gLastPressTrack == track && sameStart && inTime;
  if (!doubleClick) {
    RememberPress(track);
    return;
  }
  gLastPressTrack = -1;
  SelectTrackNumber(track);
  gEditors.RedrawTrackViews(true);
  const Track* current = HasCurrentTrack() ? gCurrentTrack : nullptr;
  if (current == nullptr) return;
  const bool hasEvents = TrackHoldsEvents(current);
  if (!hasEvents || current->audioData != 0) {
    OpenGraphicEditorAtEvent(nullptr, current->audioData != 0 ? kLaneAudio : kLaneNotes, t);
    return;
  }
  OpenGraphicEditorAtEvent(FindOverviewEvent(t), current->laneKind, t);
}

TrackEvent* FindOverviewEvent(int32_t t) {
  if (!HasCurrentTrack()) return nullptr;
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  if (block.start == nullptr) return nullptr;
  auto shown = [](const TrackEvent* e) { return (e->flags & kEventWorkMarks) == 0; };
  auto isNote = [](const TrackEvent* e) { return (e->status & 0xF0) == kEventKindNote; };
  TrackEvent* const atOrAfter = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, t);
  TrackEvent* found = atOrAfter;
  while (found != nullptr && found->time != 0 && !shown(found)) {
    const int32_t length = CheckedEventLength(found, block.end);
    found = length > 0 ? EventAfter(found, length) : nullptr;
  }
  if (found != nullptr && found->time == 0) found = nullptr;
  if (found != nullptr && isNote(found)) return found;
  // A note that began up to 4 beats earlier and still sounds at t.
  GetMeterAtTime(t);
  const int64_t reach = 4 * int64_t(std::max<int32_t>(gConductorState.clocksPerBeat, 1));
  TrackEvent* walk = atOrAfter;
  while (walk != nullptr) {
    TrackEvent* previous = PreviousEventStart(block.start, reinterpret_cast<uint8_t*>(walk));
    if (previous == nullptr || previous->time < t - reach) break;
    if (shown(previous) && isNote(previous) &&
        int64_t(previous->time) + reinterpret_cast<const NoteEvent*>(previous)->duration > t)
      return previous;
    walk = previous;
  }
  return found;
}

void HandleTracksBarsClick() {
  if (!FocusTracksPort()) return;
  const Point where = GetEventWhereLocal();
  const int32_t tick = std::max<int32_t>(TracksXToTick(where.h), 1);
  const uint16_t modifiers = gEventRecord.modifiers;
  if (InMarkerStrip(where)) {
    ClickMarkerStrip(where, tick);
    return;
  }
  if (ClickHeaderButton(where)) return;
  if (gSelectionEndTick > gSelectionStartTick) {
    TbRegion* region = NewTracksSelectionRegion();
    const bool inSelection = region != nullptr && TbPointInRegion(where, region);
    if (inSelection) {
      if (IsMouseButtonStillDown()) {
        DragSelection(region, tick);
      } else {
        HandleTracksDoubleClick(tick);
      }
    }
    if (region != nullptr) TbRegionDispose(region);
    if (inSelection) return;
  }
  const Rect content = TrackWindowContentRect();
  const bool onRow = where.v > gTracksLayout.headerBottom;
  if ((onRow || InRulerBand(where)) && TbPointInRect(where, &content)) {
    DragNewSelection(where, tick, modifiers);
    return;
  }
  TbRegion* region = NewTracksSelectionRegion();
  if (IsMouseButtonStillDown() && region != nullptr) {
    DragSelection(region, tick);
  } else {
    HandleTracksDoubleClick(tick);
  }
  if (region != nullptr) TbRegionDispose(region);
}

void GetTracksHeaderButtonRect(int16_t button, Rect* out) {
  // Square buttons of a list row and its margin, side by side from the
  // header's left.
  const int16_t width = int16_t(gListRowHeight + 2);
  const int16_t left = int16_t(1 + button * width);
  *out = {gTracksLayout.headerTop, left, HeaderStripBottom(), int16_t(left + width)};
}
