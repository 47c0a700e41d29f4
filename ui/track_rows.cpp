// The row header's places come from the style record, the column edges from
// the current section; both are read into gTracksLayout so that drawing and
// hit-testing never see a layout that is out of order. A style without a
// row header (the short factory records) gets the default one written into
// it, as the lane headers do, so that every reader of the style agrees.
#include "ui/track_rows.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "midi/ports/missing_destinations.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/list_columns.h"
#include "model/output_channel.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/window.h"
#include "ui/bitmaps.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"

// Works out where the parts of a track row lie and puts the requested cell into gScratchRect, the
// shared rectangle that the lamp drawing and invalidating code then reads.
// LoadTrackRowHeaderLayout has to run before LoadTracksColumnEdges, which compares the loop edge
// with nameLeft. The cell functions need both, and take the row from gCurrentTrackNumber and the
// scroll position. ForEachVisibleTrack moves the current track down the rows so that a callback
// can use them as they are. The port functions at the end refresh the output ports held in tracks
// and channel records.
TracksLayout gTracksLayout = {};

namespace {

// The row header of the style record.
constexpr uint16_t kStyleNumberLeft = 1032;
constexpr uint16_t kStyleRecordLeft = 1034;
constexpr uint16_t kStyleMuteLeft = 1036;
constexpr uint16_t kStyleSoloLeft = 1038;
constexpr uint16_t kStyleSoloBound = 1040;
constexpr uint16_t kStyleNameLeft = 1042;
constexpr uint16_t kStyleCompactBase = 1044;
constexpr uint16_t kStyleCompactWidth = 1046;
// The default row header: swatch, number "32", R, M and S buttons 12 wide,
// the name right after the solo button.
constexpr int16_t kDefaultRowHeader[8] = {8, 28, 40, 52, 64, 64, 0, 0};
// The header band: the buttons' strip and, below, the titles and the bar
// ruler, each a list row high.
constexpr int16_t kHeaderStrips = 2;
constexpr int16_t kNoSwatchBelow = 4;
// Offsets from the loop edge when the header is not compact: with the edge at 200, the loop cell
// is 200 to 211, the bars cell 215 to 237, and outputs start at 238.
constexpr int16_t kLoopCellWidth = 11;
constexpr int16_t kBarsCellStart = 15, kBarsCellEnd = 37, kOutputsStart = 38;
constexpr int16_t kNameCellGap = 4;
constexpr int16_t kColumnRightMargin = 16;
constexpr int16_t kLampBitmapOff = 332, kLampBitmapOn = 333;
constexpr int16_t kLampBitmapHeight = 10, kLampBitmapHalfWidth = 6;
constexpr int16_t kAltLampColour = 72;

bool RowsInAltLayout() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

int16_t ListTop() { return int16_t(gTracksLayout.headerBottom + 1); }

// A row scrolled far away would wrap round in 16 bits. The upper limit matches the one for the
// bottom in SetDrawRectToTrackRow, so top cannot pass bottom.
int16_t CurrentRowTop() { return int16_t(std::clamp<int32_t>(TracksRowTopOf(gCurrentTrackNumber), -32767, 32766)); }

// The port's left and right with the current track's row.
void StartRowRect() {
  // The bounds overwrite all four sides, so they have to come before the row's top and bottom.
  gScratchRect = TracksWindowBounds();
  SetDrawRectToTrackRow();
}

int16_t PortRightLimit() { return int16_t(TracksWindowBounds().right - kColumnRightMargin); }

}  // namespace

TbPort* TracksWindowPort() { return gTrackWindow != nullptr ? gTrackWindow->port : nullptr; }

Rect TracksWindowBounds() {
  Rect bounds{};
  if (TbPort* port = TracksWindowPort()) GetPortBoundsLocal(port, &bounds);
  return bounds;
}

// Compact means there is a gap between the solo button and the name, where the loop cell then
// goes. The default header has both at 64, so it is not compact.
bool IsCompactTrackHeader() { return gTracksLayout.buttonEdges[3] < gTracksLayout.nameLeft; }

void LoadTrackRowHeaderLayout() {
  bool hasHeader = false;
  // The number's place is not examined: a style that sets that alone counts as having no header,
  // and its value is replaced by the default.
  for (uint16_t at = kStyleRecordLeft; at <= kStyleNameLeft; at += 2) hasHeader |= GetStyleWord(at) != 0;
  if (!hasHeader)
    for (int i = 0; i < 8; ++i) PutStyleWord(uint16_t(kStyleNumberLeft + 2 * i), kDefaultRowHeader[i]);
  // With a list row height of 16 this stores 2 * 18 + 1 = 37, which makes headerBottom 36 and puts
  // the first row at 37.
  if (GetStyleWord(kStyleTrackListTop) <= 0)
    PutStyleWord(kStyleTrackListTop, int16_t(kHeaderStrips * (gListRowHeight + 2) + 1));
  TracksLayout& l = gTracksLayout;
  const int16_t numberLeft = std::max<int16_t>(GetStyleWord(kStyleNumberLeft), 0);
  // A number at 8 leaves a swatch from 1 to 7; below 4 the swatch has no width.
  l.swatchLeft = numberLeft >= kNoSwatchBelow ? 1 : 0;
  l.swatchRight = numberLeft >= kNoSwatchBelow ? int16_t(numberLeft - 1) : 0;
  l.numberLeft = numberLeft;
  // Each place at least where the one before it ends.
  int16_t x = numberLeft;
  // Stored places 28, 20, 52, 64 become 28, 28, 52, 64: a misplaced button shrinks to nothing
  // instead of getting a reversed rectangle.
  for (int i = 0; i < 4; ++i) l.buttonEdges[i] = x = std::max(x, GetStyleWord(uint16_t(kStyleRecordLeft + 2 * i)));
  l.numberRight = l.buttonEdges[0];
  // Bounded by the solo button's left, not its right, so the name may start inside the button;
  // SetDrawRectToTrackSoloCell cuts the cell there.
  l.nameLeft = std::max(l.buttonEdges[2], GetStyleWord(kStyleNameLeft));
  l.compactOutputBase = GetStyleWord(kStyleCompactBase);
  l.compactOutputWidth = std::max<int16_t>(GetStyleWord(kStyleCompactWidth), 0);
  l.headerTop = 0;
  l.headerBottom = int16_t(std::max<int16_t>(GetStyleWord(kStyleTrackListTop), 1) - 1);
}

void LoadTracksColumnEdges() {
  int16_t edges[kListColumnCount];
  // Works on a copy, so bounding or replacing the edges leaves the section's own columns as they
  // were until StoreTracksColumnEdges runs.
  std::memcpy(edges, gCurrentSection != nullptr ? gCurrentSection->listColumns : gListColumnPositions, sizeof edges);
  BoundListColumns(edges);
  // A section whose loop cell would cover the row header has no layout of
  // its own (sections made before the window kept its edges there).
  if (edges[kEdgeLoop] <= gTracksLayout.nameLeft) std::memcpy(edges, kDefaultListColumns, sizeof edges);
  std::memcpy(gTracksLayout.edges, edges, sizeof edges);
  std::memcpy(gListColumnPositions, edges, sizeof edges);
  const Rect bounds = TracksWindowBounds();
  // The window's real right edge goes into the layout alone, and just when the window has a width;
  // gListColumnPositions keeps the loaded value.
  if (bounds.right > bounds.left) gTracksLayout.edges[kEdgeWindowRight] = bounds.right;
}

void StoreTracksColumnEdges() {
  // Kept without a section too, since LoadTracksColumnEdges starts from these positions when there
  // is none.
  std::memcpy(gListColumnPositions, gTracksLayout.edges, sizeof gListColumnPositions);
  if (gCurrentSection == nullptr) return;
  std::memcpy(gCurrentSection->listColumns, gTracksLayout.edges, sizeof gCurrentSection->listColumns);
}

// The result is 32 bits wide and may lie outside the window: with the list top at 37, rows 18 high
// and scroll value 5, track 7 is at 73 and track 4 at 19.
int32_t TracksRowTopOf(int32_t trackNumber) {
  return int32_t(ListTop()) + (trackNumber - GetTracksVScrollValue()) * int32_t(TracksRowHeight());
}

int16_t NameColumnRight() {
  const int16_t e0 = gTracksLayout.edges[kEdgeLoop];
  return IsCompactTrackHeader() ? e0 : int16_t(e0 + kBarsCellStart);
}

// Stops short of the loop cell, while NameColumnRight runs past it to the bars cell: for a loop
// edge of 200 they give 196 and 215. In a compact header both give 200.
int16_t NameCellRight() {
  const int16_t e0 = gTracksLayout.edges[kEdgeLoop];
  return IsCompactTrackHeader() ? e0 : int16_t(e0 - kNameCellGap);
}

int16_t OutputColumnStart() {
  const TracksLayout& l = gTracksLayout;
  const int16_t e0 = l.edges[kEdgeLoop];
  // In a compact header, width 30 and base 10 with the loop edge at 200 give 220, which is also
  // where the bars cell ends.
  return IsCompactTrackHeader() ? int16_t(l.compactOutputWidth + e0 - l.compactOutputBase) : int16_t(e0 + kOutputsStart);
}

int16_t RowInset() {
  // Rows less than 2 taller than a list row get no inset; 16 taller gives 16 / 8 + 2 = 4.
  const int32_t excess = TracksRowHeight() - gListRowHeight;
  return excess < 2 ? 0 : int16_t(excess / 8 + 2);
}

// Expects gScratchRect to hold the row already: 34 high with an inset of 4 gives (34 - 4 - 2) / 2
// = 14.
int16_t HalfScratchRectHeight() {
  return int16_t((gScratchRect.bottom - gScratchRect.top - RowInset() - 2) / 2);
}

// Left and right keep what the caller put there.
void SetDrawRectToTrackRow() {
  gScratchRect.top = CurrentRowTop();
  gScratchRect.bottom = int16_t(std::min<int32_t>(gScratchRect.top + TracksRowHeight(), 32766));
}

void SetDrawRectToTrackNameCell() {
  StartRowRect();
  gScratchRect.left = gTracksLayout.nameLeft;
  if (!RowsInAltLayout()) {
    gScratchRect.left = int16_t(gScratchRect.left - 2);
    gScratchRect.top = int16_t(gScratchRect.top + 1);
  }
  gScratchRect.right = NameCellRight();
}

void SetDrawRectToTrackColumn(int16_t n) {
  StartRowRect();
  // Column n runs from edge n to edge n + 1, so the last usable n is two below the edge count;
  // others are moved to the nearest column.
  const int16_t column = std::clamp<int16_t>(n, 0, kListColumnCount - 2);
  gScratchRect.left = gTracksLayout.edges[column];
  gScratchRect.right = std::min(PortRightLimit(), gTracksLayout.edges[column + 1]);
}

void SetDrawRectToTrackOutputCell() {
  StartRowRect();
  gScratchRect.left = OutputColumnStart();
  gScratchRect.right = std::min(PortRightLimit(), gTracksLayout.edges[kEdgeOutputsEnd]);
}

// Gives the loop cell, not the space between numberLeft and numberRight: the gap before the name
// in a compact header, otherwise a strip at the loop edge.
void SetDrawRectToTrackNumberColumn() {
  StartRowRect();
  const TracksLayout& l = gTracksLayout;
  if (IsCompactTrackHeader()) {
    gScratchRect.left = l.buttonEdges[3];
    gScratchRect.right = l.nameLeft;
  } else {
    gScratchRect.left = l.edges[kEdgeLoop];
    gScratchRect.right = int16_t(l.edges[kEdgeLoop] + kLoopCellWidth);
  }
}

void SetDrawRectToTrackSoloCell() {
  StartRowRect();
  gScratchRect.left = gTracksLayout.buttonEdges[2];
  gScratchRect.right = std::min(gTracksLayout.buttonEdges[3], gTracksLayout.nameLeft);
}

void SetDrawRectToTrackMuteCell() {
  StartRowRect();
  gScratchRect.left = gTracksLayout.buttonEdges[1];
  gScratchRect.right = gTracksLayout.buttonEdges[2];
}

void SetDrawRectToTrackRecordCell() {
  StartRowRect();
  gScratchRect.left = gTracksLayout.buttonEdges[0];
  gScratchRect.right = gTracksLayout.buttonEdges[1];
}

void SetDrawRectToTrackBarsCell() {
  StartRowRect();
  const int16_t e0 = gTracksLayout.edges[kEdgeLoop];
  if (IsCompactTrackHeader()) {
    gScratchRect.left = e0;
    gScratchRect.right = OutputColumnStart();
  } else {
    gScratchRect.left = int16_t(e0 + kBarsCellStart);
    gScratchRect.right = int16_t(e0 + kBarsCellEnd);
  }
}

Rect TrackWindowContentRect() {
  Rect r = TracksWindowBounds();
  r.right = int16_t(r.right - GetSystemMetrics(SM_CXHSCROLL));
  r.bottom = int16_t(r.bottom - GetSystemMetrics(SM_CYHSCROLL));
  return r;
}

void SetDrawRectToTrackList() {
  // The clip set below belongs to the current port, so the track window's port has to be made
  // current first.
  FocusTrackWindowPort();
  gScratchRect = TracksWindowBounds();
  gScratchRect.right = int16_t(gTracksLayout.edges[kEdgeBarsArea] - 1);
  gScratchRect.top = ListTop();
  // Five rows of 18 from a top of 37 end at 90 + 37 + 1 = 128.
  gScratchRect.bottom = int16_t(TracksRowHeight() * (GetTrackRowsEnd() - GetTracksVScrollValue()) + gScratchRect.top + 1);
  if (TracksWindowPort() != nullptr) TbClipRectSet(&gScratchRect);
}

void FocusTrackWindowPort() {
  if (TbPort* port = TracksWindowPort()) TbPortCurrentSet(port);
}

// Marks the scratch rectangle for redrawing and then opens the clip to the whole port, which
// undoes the narrower clip of SetDrawRectToTrackList.
void ClipToScratchRect() {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  InvalidateRectInPort(port, &gScratchRect);
  Rect bounds{};
  GetPortBoundsLocal(port, &bounds);
  TbClipRectSet(&bounds);
}

// The caller sets the fill colour beforehand; above depth 2 the fore colour is left as
// gBackdropColor afterwards.
void DrawRowLamp(const TbPattern* pattern) {
  TbOvalFill(&gScratchRect, pattern);
  if (gScreenDepth > 2) SetForeColorIfColor(&gBackdropColor);
  TbOvalFrame(&gScratchRect);
}

void DrawRowLampOn() {
  constexpr int16_t kLampOnColour = 56;
  // At depth 2 or less the lamp's state is told by pattern, white for on and gray for off, instead
  // of by scheme colour.
  if (gScreenDepth <= 2) {
    DrawRowLamp(&kTbPatternWhite);
    return;
  }
  gSchemeDrawing.SetSchemeForeColor(kLampOnColour);
  DrawRowLamp(&kTbPatternBlack);
}

void DrawRowLampOff() {
  constexpr int16_t kLampOffColour = 55;
  if (gScreenDepth <= 2) {
    DrawRowLamp(&kTbPatternGray);
    return;
  }
  gSchemeDrawing.SetSchemeForeColor(kLampOffColour);
  DrawRowLamp(&kTbPatternBlack);
}

void DrawCenteredBitmapInRow(bool drawAlways, bool on) {
  if (!RowsInAltLayout() && !drawAlways) return;
  if (RowsInAltLayout()) gSchemeDrawing.SetSchemeForeColor(kAltLampColour);
  // Centres the 12 wide bitmap: a cell from 40 to 52 gives 46 - 6 = 40. The rectangle stays
  // changed, so the caller has to set it again before using the cell.
  gScratchRect.left = int16_t((gScratchRect.left + gScratchRect.right) / 2 - kLampBitmapHalfWidth);
  InsetScratchRect(1);
  const int16_t top = int16_t(gScratchRect.top + (gScratchRect.bottom - gScratchRect.top - kLampBitmapHeight) / 2);
  DrawBitmapResource(TbPortCurrentGet(), gScratchRect.left, top, on ? kLampBitmapOn : kLampBitmapOff);
}

void ResolveCurrentTrackOutput() {
  Track* track = gCurrentTrack;
  if (track == nullptr) return;
  ResolveOutputTypeAndPort(&track->deviceType, &track->outputPort);
}

void ResolvePortSlots(OutputChannel* record) {
  if (record == nullptr) return;
  constexpr uint8_t kPortByNumber = 22;
  for (int32_t slot = 0; slot < kOutputSlots; ++slot) {
    // Slots whose type has a driver, or whose port id is 0, keep their port as it is.
    if (FindOutputDriver(record->slotType[slot]) != nullptr) continue;
    int16_t id = int16_t(record->slotPortId[slot]);
    if (id == 0) continue;
    bool found = false;
    int32_t index = FindPortById(id, &found);
    // A port by number that moved is found again by its hash, as the
    // program-name lists find theirs.
    if (!found && record->slotType[slot] == kPortByNumber) {
      MapHashToPortId(&id);
      // The mapped id is stored before the second search, so the record keeps it even if no port
      // is found; slotPort changes only on a match.
      record->slotPortId[slot] = uint16_t(id);
      index = FindPortById(id, &found);
    }
    if (found) record->slotPort[slot] = uint8_t(index);
  }
  SetOutputPortsOfEntry(record);
}

// Half open, with tick 0 left out in every case: a selection of 480 to 960 holds 480 but not 960.
bool IsTickInSelection(int32_t t) { return t != 0 && gSelectionStartTick <= t && t < gSelectionEndTick; }

void ForEachVisibleTrack(void (*callback)(void* data), void* data) {
  // Index and number are both saved because SelectTrackNumber moves the current track; they are
  // put back after an aborted walk too. The callback stops the walk by setting gWalkAbort, which
  // takes effect before the next row.
  const int32_t savedIndex = GetCurrentTrackIndex();
  const int32_t savedNumber = gCurrentTrackNumber;
  gWalkAbort = 0;
  const int32_t first = GetTracksVScrollValue();
  // Read once, so rows added or removed by the callback do not change where the walk ends.
  const int32_t end = GetTrackRowsEnd();
  for (int32_t n = first; n < end && gWalkAbort == 0; ++n) {
    SelectTrackNumber(n);
    callback(data);
  }
  SetCurrentTrackIndex(savedIndex);
  gCurrentTrackNumber = savedNumber;
}
