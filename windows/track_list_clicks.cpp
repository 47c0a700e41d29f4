// Presses in the Tracks window's header and track list.
#include "windows/track_list_clicks.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "editors/play_position.h"
#include "editors/header_boxes.h"
#include "editors/track_toggles.h"
#include "editors/value_drag.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/resources.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "ui/editor_lane_hooks.h"
#include "ui/in_place_edit.h"
#include "ui/numeric_entry.h"
#include "ui/popup_menus.h"
#include "plugins/plugin_insert.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/main_windows.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/track_context_menu.h"
#include "windows/track_list_popups.h"
#include "windows/track_meters.h"
#include "windows/track_output_popup.h"
#include "windows/track_row_drags.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_window.h"

// Index of the track a value drag works on. The drag's callback receives a float and nothing else,
// so the drag starter stores the track here first and StoreSetting looks it up again on each
// change.
int16_t gTrackListDragTrack = 0;

namespace {

// A divider is taken this many pixels left of its edge.
constexpr int16_t kDividerGrip = 4;
// Left bounds of a divider drag beyond the previous edge: the outputs
// column keeps room for its loop and bars cells.
constexpr int16_t kNameDividerRoom = 10, kOutputsDividerRoom = 60, kColumnDividerRoom = 20;
// A column that would end past the window's right edge gets this width instead of its own.
constexpr int16_t kOverflowColumnWidth = 50;
// The width a hidden column gets when the display-columns popup shows it.
constexpr int16_t kShownColumnWidth = 30;
// SetDefaultColumnWidths closes a setting column narrower than this, so no sliver of 1 or 2 pixels
// stays behind.
constexpr int16_t kNarrowestColumn = 3;
constexpr int16_t kDefaultNameWidth = 100, kNarrowestOutputs = 60;
constexpr int16_t kMaxBars = 9999, kMaxTranspose = 48, kMaxVelocityOffset = 127;
constexpr int16_t kRenameCellWidth = 150;
// The cursor of a divider drag.
constexpr int16_t kDividerCursor = 507;
// The display-columns popup: "TrksDisp", its first entry the title.
constexpr int16_t kDisplayColumnsList = 165;
// Index of the levels column in the width arrays, and also the last popup item that
// RunDisplayColumnsPopup accepts; the two must stay equal.
constexpr int16_t kLevelsWidthIndex = 9;
// The status cell asks the user to pick where the current track leads.
constexpr int16_t kPickAtStatusCell = -1;

// Declared ahead because SelectTrackByOffset and the rename loop use it, while its body stands
// further down in a later part of the same unnamed namespace.
void RevealTrackRow(int32_t number);

// One press as the cells see it: the point in the window's local coordinates and the modifiers at
// the time of the event. `right` comes from the event's Control bit.
struct Press {
  Point where;
  bool shift, command, option, right;
};

// The x where column n ends, so column n spans ListEdge(n - 1) to ListEdge(n), and a hidden column
// has two equal edges.
int16_t ListEdge(int32_t n) { return gTracksLayout.edges[n]; }

Rect WindowBounds() {
  Rect bounds{};
  if (gTrackWindow != nullptr && gTrackWindow->port != nullptr) GetPortBoundsLocal(gTrackWindow->port, &bounds);
  return bounds;
}

// Tests whatever gScratchRect holds now, so the rectangle setter of the wanted cell has to run
// just before it.
bool InScratch(Point p) { return TbPointInRect(p, &gScratchRect); }

// The swatch and number cells lie in the row header, between x bounds of
// the layout.
void SetScratchToRowPart(int16_t left, int16_t right) {
  // The row gives the top and bottom; the sides are replaced afterwards, so this call has to come
  // first.
  SetDrawRectToTrackRow();
  gScratchRect.left = left;
  gScratchRect.right = right;
}

// The value drags of the setting cells: the drag shows its first value
// too, which changes nothing.
void StoreSetting(int16_t Track::*field, int16_t cell, float value) {
  // The track is fetched by index on each call instead of being kept as a pointer through the
  // drag; a missing track drops the value. The float is cut toward zero, so 12.7 counts as 12, and
  // a value equal to the stored one returns before the document is marked dirty.
  Track* t = GetTrackByIndex(gTrackListDragTrack);
  if (t == nullptr || t->*field == int16_t(value)) return;
  t->*field = int16_t(value);
  InvalidateTrackColumnCell(cell);
  gDocumentDirty = 1;
}
void StoreTranspose(float value) { StoreSetting(&Track::transpose, kTrackColumnTranspose, value); }
void StoreVelocityOffset(float value) { StoreSetting(&Track::velocityOffset, kTrackColumnVelocity, value); }

// The bar the drag has reached. NoteBars changes this number alone; the track's end stays as it
// was until StoreTrackBars runs after the drag, which makes the whole drag one change.
int32_t gDraggedBars = 0;
void NoteBars(float value) {
  gDraggedBars = int32_t(value);
  InvalidateTrackColumnCell(kTrackCellBars);
}

// The track's end on the start of the dragged bar, set by hand.
void StoreTrackBars() {
  // StoreTrackBars takes no argument because it is also passed to RunUndoableCurrentTrack, so the
  // bar arrives through gDraggedBars. An end at or before tick 0 is refused, and the track keeps
  // both its end and its flag.
  const int32_t end = BarToTicks(gDraggedBars);
  if (end <= 0) return;
  {
    // The new end and its lock flag are written inside one engine edit scope, which closes before
    // the section's end is worked out from the result.
    const EngineEditScope edit;
    gCurrentTrack->endTick = end;
    gCurrentTrack->trackFlags |= kTrackFlagEndLocked;
  }
  UpdateSectionEndBar();
}

// The range is symmetric around zero: a limit of 48 lets the value run from -48 to 48. The target
// index must be stored before the drag starts, since the change callback reads it.
void DragSettingValue(int16_t value, int16_t limit, ValueDragChange change) {
  gTrackListDragTrack = int16_t(GetCurrentTrackIndex());
  DragValueWithMouse(nullptr, float(-limit), float(limit), float(value), 0, kValueDragPlain, 0, change);
}

// STAND-IN(windows): the live-input routing keeps its own transpose until
// the input destinations name the track they play into.
void DragTrackTranspose() { DragSettingValue(gCurrentTrack->transpose, kMaxTranspose, StoreTranspose); }
void DragTrackVelocity() { DragSettingValue(gCurrentTrack->velocityOffset, kMaxVelocityOffset, StoreVelocityOffset); }

}  // namespace

// Drags the bar number first and applies it once at the end. Audio tracks and tracks with audio
// data are changed through the undo wrapper; other tracks are written directly.
void DragTrackBars() {
  gTrackListDragTrack = int16_t(GetCurrentTrackIndex());
  // The end is rounded down to its bar and also seeds gDraggedBars, so a drag that reports nothing
  // compares as unchanged. Returning to the starting bar leaves an end in the middle of that bar
  // exactly where it was instead of moving it to the bar's start.
  gDraggedBars = TicksToBarFloor(ReadTrackPlayFields(gCurrentTrack).endTick);
  const int32_t before = gDraggedBars;
  DragValueWithMouse(nullptr, 0, kMaxBars, float(before), 0, kValueDragPlain, 0, NoteBars);
  if (gDraggedBars == before) return;
  if (gCurrentTrack->kind == kTrackKindAudio || gCurrentTrack->audioData != 0) {
    RunUndoableCurrentTrack(StoreTrackBars);
  } else {
    StoreTrackBars();
  }
  gEditors.RedrawTrackViews(true);
  MarkSectionEdited();
  gDocumentDirty = 1;
}

namespace {

void ChooseTrackColour() {
  Track* t = gCurrentTrack;
  Rgb8 colour{t->colour[0], t->colour[1], t->colour[2]};
  const HWND owner = gTrackWindow != nullptr ? gTrackWindow->window : 0;
  if (!ChooseColorRgb(owner, &colour)) return;
  // The current track is read again because the colour dialog is modal and handles messages while
  // it is open; the pointer taken before it may no longer be the current one.
  t = gCurrentTrack;
  t->colour[0] = colour.red;
  t->colour[1] = colour.green;
  t->colour[2] = colour.blue;
  t->colour[3] = 0;
  InvalidateTrackColumnCell(kTrackCellSwatch);
  gEditors.InvalidateGraphicEditor();
  gDocumentDirty = 1;
}

// What a cell does when pressed; true when the previous current track is
// to be selected again afterwards.
using CellAction = bool (*)(const Press& press);
// `setRect` puts the cell of the current track into gScratchRect and `act` runs when the press
// lies in it. The row's track therefore has to be current before the table is walked.
struct CellPress {
  void (*setRect)();
  CellAction act;
};

// The comma runs the toggle and then yields false, so the pressed track stays current. The
// one-line actions below work the same way.
bool SoloPressed(const Press& p) { return ToggleTrackSolo(p.option), false; }
bool MutePressed(const Press& p) { return ToggleTrackMuteOrSolo(p.option), false; }
bool RecordPressed(const Press& p) { return ToggleTrackRecordArm(p.shift, true), false; }
bool LoopPressed(const Press&) { return ToggleTrackLoop(), false; }
// Returns true only when the popup reports a choice; the caller then goes back to the track that
// was current before the press. A dismissed popup leaves the pressed track current.
bool OutputsPressed(const Press&) {
  if (!RunTrackOutputPopup()) return false;
  ChooseTrackLaneKind(0);
  return true;
}
bool LevelsPressed(const Press& press) { return SetMeterColor(press.where.h), false; }
// A track without output channels opens no box, yet the press still counts as taken and is not
// passed on to the bars area.
bool BankPressed(const Press& p) {
  if (TrackUsesOutputChannels()) RunTrackBankBox(p.option);
  return false;
}
bool ProgramPressed(const Press&) {
  if (TrackUsesOutputChannels()) RunTrackProgramBox();
  return false;
}
bool BarsPressed(const Press&) { return DragTrackBars(), false; }
bool TransposePressed(const Press&) { return DragTrackTranspose(), false; }
bool VelocityPressed(const Press&) { return DragTrackVelocity(), false; }
// Passes 0 where the track context menu passes a submenu of its own to be filled.
bool InputPressed(const Press&) { return RunInputSelectPopup(0), false; }
bool QuantizePressed(const Press&) { return RunTrackQuantizePopup(), false; }
bool PlugsPressed(const Press& p) { return RunInsertPluginMenu(kInsertTargetTrack, gCurrentTrackNumber, p.shift), false; }
bool NumberPressed(const Press&) { return DragTrackRows(), false; }
bool SwatchPressed(const Press&) { return ChooseTrackColour(), false; }
bool NamePressed(const Press& p) {
  if (p.option) RenameTracksInPlace();
  return false;
}

void SetSwatchRect() { SetScratchToRowPart(gTracksLayout.swatchLeft, gTracksLayout.swatchRight); }
void SetNumberRect() { SetScratchToRowPart(gTracksLayout.numberLeft, gTracksLayout.numberRight); }
void SetLevelsRect() { SetDrawRectToTrackColumn(kEdgeLevels); }
// Makes a function without arguments for each column, since the table holds plain function
// pointers and has no place for a column number.
template <int16_t column>
void SetColumnRect() {
  SetDrawRectToTrackColumn(column);
}

// The cells in the order they are tested.
constexpr CellPress kCells[] = {
    {SetDrawRectToTrackSoloCell, SoloPressed},
    {SetDrawRectToTrackMuteCell, MutePressed},
    {SetDrawRectToTrackRecordCell, RecordPressed},
    {SetDrawRectToTrackNumberColumn, LoopPressed},
    {SetDrawRectToTrackOutputCell, OutputsPressed},
    {SetLevelsRect, LevelsPressed},
    {SetColumnRect<kTrackColumnBank>, BankPressed},
    {SetColumnRect<kTrackColumnProgram>, ProgramPressed},
    {SetDrawRectToTrackBarsCell, BarsPressed},
    {SetColumnRect<kTrackColumnTranspose>, TransposePressed},
    {SetColumnRect<kTrackColumnVelocity>, VelocityPressed},
    {SetColumnRect<kTrackColumnInput>, InputPressed},
    {SetColumnRect<kTrackColumnQuantize>, QuantizePressed},
    {SetColumnRect<kTrackColumnPlugs>, PlugsPressed},
    {SetNumberRect, NumberPressed},
    {SetSwatchRect, SwatchPressed},
    {SetDrawRectToTrackNameCell, NamePressed},
};

bool InHeaderBand(Point p) { return p.v >= gTracksLayout.headerTop && p.v < gTracksLayout.headerBottom; }

// The bottom of the rows: the top of the row after the last one.
int32_t RowsBottom() { return TracksRowTopOf(GetTrackRowsEnd()); }

// The divider whose grip holds the point, -1 none. The grips lie in the
// titles' row, where the dividers are drawn: the cells above them take
// presses of their own.
int16_t DividerAt(Point p) {
  // Edges are tried from left to right and the first match wins, so where a hidden column makes
  // two edges coincide the lower one is taken. With an edge at 200 the grip covers x 196 to 199;
  // 200 itself belongs to the next column.
  if (!InHeaderBand(p) || p.v < TracksMarkerStripRect().bottom) return -1;
  for (int16_t k = 0; k <= kEdgeBarsArea; ++k)
    if (p.h >= ListEdge(k) - kDividerGrip && p.h < ListEdge(k)) return k;
  return -1;
}

// The press on a row: the row's track becomes current (made when it does
// not exist yet); a point below the rows keeps the current track.
bool MakeRowCurrent(Point p) {
  // The order matters: the row's number is selected, then its track is made if needed, and only
  // then is gCurrentTrack read.
  if (p.v < RowsBottom()) SelectTrackNumber(TrackRowAtY(p.v));
  if (!EnsureCurrentTrackExists()) return false;
  RegisterTrackNumber(nullptr);
  return gCurrentTrack->number <= kMaxTrackNumber;
}

// The right press on a row: the track alone selected unless it is, then
// the context menu, whose "Rename" renames in place.
void RunRowContextMenu() {
  if (!IsTrackSelected(gCurrentTrack)) {
    gTrackSelection = TrackSelection{};
    SelectTrackRange(gCurrentTrack->number, gCurrentTrack->number);
    // The selection is stored and the window invalidated before the menu opens, because the menu
    // holds control until it is closed.
    StoreSelectionInSection();
    gWindows.InvalidateTracksWindow();
  }
  if (RunTrackContextMenu(kTrackMenuFromTracks) == kTrackMenuRename) RenameTracksInPlace();
}

// Returns true when the press was taken; *reselect when the previous
// current track is to come back.
bool PressRowCell(const Press& press, bool* reselect) {
  if (press.right) {
    RunRowContextMenu();
    return true;
  }
  // Each setter overwrites gScratchRect, so the first cell holding the point wins and its
  // rectangle is still in place when its action starts.
  for (const CellPress& cell : kCells) {
    cell.setRect();
    if (!InScratch(press.where)) continue;
    // A plain press on the name is reported as not taken, so HandleTracksClick offers it to the
    // bars area. The row's track has already become current by then.
    if (cell.act == NamePressed && !press.option) return false;
    *reselect = cell.act(press);
    return true;
  }
  return false;
}

// Drawn in exclusive-or mode: a second call with the same x and bottom restores the pixels. Calls
// must therefore come in pairs, or a line stays on the screen.
void InvertDividerLine(int16_t x, int16_t bottom) {
  TbPenModeSet(kTbModePatXor);
  TbPenPatternSet(&kTbPatternBlack);
  TbPenMoveTo(x, gTracksLayout.headerTop);
  TbPenLineTo(x, bottom);
  TbPenReset();
}

// Turns edges into widths: edges 100, 160, 160, 190 give 100, 60, 0, 30. The first width is
// measured from x 0, so it includes the row header left of the name.
void CurrentWidths(int16_t widths[kTracksColumnWidthCount]) {
  widths[0] = ListEdge(0);
  for (int32_t n = 1; n < kTracksColumnWidthCount; ++n) widths[n] = int16_t(ListEdge(n) - ListEdge(n - 1));
}

}  // namespace

Rect TracksStatusCellRect() {
  Rect zoom{}, selectAll{};
  GetTracksHeaderButtonRect(0, &zoom);
  GetTracksHeaderButtonRect(2, &selectAll);
  // The larger of the two x values is taken as the right side, so a narrow name column gives an
  // empty cell and not one with its sides swapped.
  return {zoom.top, selectAll.right, zoom.bottom, std::max(selectAll.right, NameCellRight())};
}

Rect TracksDisplayColumnsCellRect() {
  Rect zoom{};
  GetTracksHeaderButtonRect(0, &zoom);
  return {zoom.top, ListEdge(kEdgeOutputsEnd), zoom.bottom, std::max(ListEdge(kEdgeOutputsEnd), ListEdge(kEdgeBarsArea))};
}

// A number still being typed is committed and pending paint and activation messages are handled
// before the press acts. The list has the first claim; what it refuses goes to the bars area.
void HandleTracksClick() {
  CommitNumericEntry();
  PumpMessagesKeepPort(kPumpPaint | kPumpActivation);
  if (!HandleTrackListClick()) HandleTracksBarsClick();
}

bool HandleTrackListClick() {
  if (gCurrentSection == nullptr || gTrackWindow == nullptr || gTrackWindow->port == nullptr) return false;
  // The port is set before the press point is read, since that point is wanted in this window's
  // local coordinates.
  TbPortCurrentSet(gTrackWindow->port);
  const uint16_t modifiers = gEventRecord.modifiers;
  Press press{GetEventWhereLocal(), (modifiers & kModifierShift) != 0, (modifiers & kModifierCommand) != 0,
              (modifiers & kModifierOption) != 0, (modifiers & kModifierControl) != 0};
  const int16_t divider = DividerAt(press.where);
  if (divider >= 0 && !press.right) {
    DragColumnDivider(divider);
    return true;
  }
  const bool inList = press.where.h < ListEdge(kEdgeBarsArea) && press.where.v >= gTracksLayout.headerBottom &&
                      press.where.v < RowsBottom();
  // Remembered before MakeRowCurrent changes it, for the cells that ask to return to the earlier
  // track.
  const int32_t previous = gCurrentTrackNumber;
  bool taken = false;
  bool reselect = false;
  // A right press need not lie in the list: below the rows it acts on the current track. In the
  // header band it opens the display-columns popup, but just left of the bars area.
  if (inList || press.right) {
    if (press.right && InHeaderBand(press.where)) {
      if (press.where.h >= ListEdge(kEdgeBarsArea)) return false;
      RunDisplayColumnsPopup(press.where);
      return true;
    }
    if (press.where.v < gTracksLayout.headerBottom) return false;
    if (!MakeRowCurrent(press.where)) return false;
    taken = PressRowCell(press, &reselect);
  } else {
    const Rect status = TracksStatusCellRect();
    const Rect columns = TracksDisplayColumnsCellRect();
    if (TbPointInRect(press.where, &status)) {
      ChooseCurrentTrack(kPickAtStatusCell, 1, kPickAtStatusCell, 1);
      taken = true;
    } else if (TbPointInRect(press.where, &columns)) {
      RunDisplayColumnsPopup(press.where);
      taken = true;
    }
  }
  if (!taken) return false;
  // A press on an empty row may have made a track, so unused ones are removed once the action is
  // over, though not during playback. The earlier track is then selected by number, which needs no
  // pointer kept across the removal.
  if (gPlaying == 0) RemoveUnusedTracks();
  if (reselect) SelectTrackNumber(previous);
  return true;
}

void DragColumnDivider(int16_t edge) {
  if (edge < 0 || edge > kEdgeBarsArea) return;
  const Rect bounds = WindowBounds();
  // The leftmost place the divider may go. With edge 2 at 300, a drag of edge 3 stops at 320.
  int16_t left = edge == 0 ? int16_t(gTracksLayout.nameLeft + kNameDividerRoom) : ListEdge(edge - 1);
  if (edge == 1) left = int16_t(left + kOutputsDividerRoom);
  if (edge > 1) left = int16_t(left + kColumnDividerRoom);
  const int16_t right = int16_t(bounds.right - 1);
  SetCursorKind(kDividerCursor);
  // The upper bound is never below the lower one: in a window narrower than `left` the line stays
  // at `left`, where std::clamp with crossed bounds would be undefined.
  auto place = [&] { return int16_t(std::clamp<int32_t>(gMousePoint.h, left, std::max(left, right))); };
  UpdateMousePosition();
  int16_t x = place();
  // Shows the line at its first place. Each move in the loop erases it at the old x before drawing
  // it at the new one, and the call after the loop erases the last.
  InvertDividerLine(x, bounds.bottom);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int16_t next = place();
    if (next == x) continue;
    InvertDividerLine(x, bounds.bottom);
    x = next;
    InvertDividerLine(x, bounds.bottom);
  }
  InvertDividerLine(x, bounds.bottom);
  ShowArrowCursor();
  // The divider lands where the button came up.
  UpdateMousePosition();
  // Letting go outside the window cancels the drag; the layout has not been touched yet.
  if (!TbPointInRect(gMousePoint, &bounds)) return;
  x = place();
  int16_t widths[kTracksColumnWidthCount];
  CurrentWidths(widths);
  int16_t delta = int16_t(x - ListEdge(edge));
  if (delta == 0) return;
  // A narrower column: the nearest open column to the left gives the room.
  int16_t column = edge;
  while (delta < 0 && column > 0 && widths[column] == 0) --column;
  // One width changes and the rest keep theirs, so the columns to the right are shifted, not
  // squeezed: dragging a divider from 300 to 340 moves the later edges 40 pixels too, as long as
  // they fit in the window.
  widths[column] = int16_t(std::max(0, widths[column] + delta));
  SetTrackColumnWidths(widths);
}

// Rebuilds the edges as a running sum of the widths, stores them and refreshes the meters and the
// window. The last width is ignored, because the last edge is the window's right side.
void SetTrackColumnWidths(const int16_t widths[kTracksColumnWidthCount]) {
  const int16_t right = WindowBounds().right;
  int32_t edge = 0;
  for (int32_t n = 0; n < kTracksColumnWidthCount - 1; ++n) {
    const int16_t width = std::max<int16_t>(widths[n], 0);
    // With the right side at 800, an edge at 790 and a width of 30 would end at 820, so the edge
    // goes to 840 instead. The sum is kept in 32 bits and clamped before it is stored in the
    // 16-bit edge.
    edge = edge + width > right ? edge + kOverflowColumnWidth : edge + width;
    gTracksLayout.edges[n] = ClampTracksCoordinate(edge);
  }
  gTracksLayout.edges[kEdgeWindowRight] = right;
  StoreTracksColumnEdges();
  // The meter geometry is set up right after the levels column's rectangle, and both follow the
  // new edges; done earlier they would use the old column positions.
  SetDrawRectToTrackColumn(kEdgeLevels);
  SetupMeterGeometry();
  gWindows.InvalidateTracksWindow();
}

// Starts from the present widths: narrow setting columns are closed, the name and outputs columns
// are raised to their minimum, and wider ones stay as they are.
void SetDefaultColumnWidths() {
  int16_t widths[kTracksColumnWidthCount];
  CurrentWidths(widths);
  for (int32_t n = kTrackColumnBank; n <= kTrackColumnPlugs; ++n) {
    const int32_t index = n + 1;  // the width of column n ends at edge n + 1
    if (widths[index] < kNarrowestColumn) widths[index] = 0;
  }
  // The first width counts from x 0, so the left side of the name is added: with nameLeft at 40
  // the column ends at 140 or further right.
  widths[0] = std::max<int16_t>(widths[0], int16_t(gTracksLayout.nameLeft + kDefaultNameWidth));
  widths[1] = std::max<int16_t>(widths[1], kNarrowestOutputs);
  SetTrackColumnWidths(widths);
}

void RunDisplayColumnsPopup(Point where) {
  int16_t widths[kTracksColumnWidthCount];
  CurrentWidths(widths);
  // Item k (from 2) stands for the width of the setting column k - 1, which
  // ends at edge k; the last item is the levels column.
  AddStringListToPopup(kDisplayColumnsList, 0, 0);
  const int16_t items = TbStringListCount(kDisplayColumnsList);
  DisablePopupItem(1);
  // Item numbers serve directly as width indexes, so a check mark means that the width at that
  // index is not zero.
  for (int16_t item = 2; item <= items && item <= kLevelsWidthIndex; ++item)
    if (widths[item] != 0) CheckPopupItem(item);
  POINT at{where.h, where.v};
  if (gTrackWindow != nullptr) ClientToScreen(gTrackWindow->window, &at);
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return;
  // The selection counts from 0 and the items from 1. Item 1 is the title and is turned away below
  // along with items past the levels column.
  const int16_t item = int16_t(gPopupSelection + 1);
  if (item < 2 || item > kLevelsWidthIndex) return;
  // Hiding a column forgets its width: one dragged to 80 and then hidden comes back at 30.
  widths[item] = widths[item] != 0 ? 0 : kShownColumnWidth;
  SetTrackColumnWidths(widths);
}

void SelectTrackByOffset(int16_t d, bool extend) {
  if (gCurrentSection == nullptr || d == 0) return;
  if (extend) {
    // The current track holds its end of the block; the other end moves.
    TrackSelection& s = gTrackSelection;
    int32_t first = s.first, last = s.last;
    const int32_t anchor = gCurrentTrackNumber;
    // For a single track the direction decides which end moves. With tracks 3 to 6 selected and 3
    // current, the last end moves, so -1 gives 3 to 5; with 6 current the first end moves. If the
    // current track is neither end, the direction decides again.
    const bool lastMoves = first == last ? d > 0 : anchor == first || (anchor != last && d > 0);
    if (lastMoves) {
      last = std::clamp(last + d, 0, kMaxTrackNumber);
    } else {
      first = std::clamp(first + d, 0, kMaxTrackNumber);
    }
    s = TrackSelection{};
    // The moving end may pass the fixed one, so the ends are put in order: 3 to 4 with 3 current
    // and an offset of -2 becomes 2 to 3. Extending stops at the first and last track number,
    // while a plain move wraps around.
    SelectTrackRange(std::min(first, last), std::max(first, last));
  } else {
    const int32_t span = kMaxTrackNumber + 1;
    // The remainder of a negative number is negative in C++, hence the added span and second
    // remainder: one step back from track 0 gives kMaxTrackNumber.
    const int32_t number = ((gCurrentTrackNumber + d) % span + span) % span;
    SelectTrackNumber(number);
    gTrackSelection = TrackSelection{};
    SelectTrackRange(number, number);
    gEditorLanes.ResetEditorSlotSelection();
  }
  StoreSelectionInSection();
  RevealTrackRow(gCurrentTrackNumber);
  gWindows.InvalidateTracksWindow();
}

namespace {

// Scrolls only when the row is out of view, and then makes it the last visible row unless that
// would start before row 0: with 10 rows visible, track 25 gives a first row of 16 and track 5
// gives 0. The visible count is taken as at least 1.
void RevealTrackRow(int32_t number) {
  const int32_t first = GetTracksVScrollValue();
  const int32_t visible = std::max<int32_t>(CountVisibleTrackRows(), 1);
  if (number < first || number >= first + visible)
    ScrollTracksRows(kTracksScrollThumb, std::max(0, number - visible + 1));
}

// The edited name as a Pascal string, its length in byte 0. It is shared because the undo wrapper
// calls StoreEditedName without arguments.
Str255 gEditedName;

// Track names have a fixed length and are padded with spaces, without a closing zero; the
// arpeggiator's copy is filled with zeros and keeps its last byte zero. A track with no
// arpeggiator, or with an empty slot, changes its own name alone.
void StoreEditedName() {
  SetUndoKindNameEdit();
  Track* t = gCurrentTrack;
  const size_t length = std::min<size_t>(gEditedName[0], kTrackNameLength);
  std::memset(t->name, ' ', kTrackNameLength);
  std::memcpy(t->name, gEditedName + 1, length);
  // The arpeggiator the track plays through goes by the track's name.
  Arpeggiator* arpeggiator = t->arpeggiator < kArpeggiatorCount ? gArpeggiatorSlots[t->arpeggiator].load() : nullptr;
  if (arpeggiator != nullptr) {
    // The arpeggiator's bytes are cleared and rewritten within one engine edit scope.
    const EngineEditScope edit;
    std::fill_n(arpeggiator->bytes + kArpNameAt, kArpNameBytes, 0);
    std::memcpy(arpeggiator->bytes + kArpNameAt, gEditedName + 1, std::min(length, kArpNameBytes - 1));
  }
  gDocumentDirty = 1;
}

}  // namespace

// Edits the current track's name without its trailing spaces; a name of spaces alone starts as
// empty text. The key that ended the edit is returned whether or not the text changed, and
// RenameTracksInPlace uses it to choose the next track.
int16_t RenameTrackInPlace() {
  if (gCurrentTrack == nullptr) return kEditEndOther;
  int32_t length = kTrackNameLength;
  while (length > 0 && gCurrentTrack->name[length - 1] == ' ') --length;
  gEditedName[0] = uint8_t(length);
  std::memcpy(gEditedName + 1, gCurrentTrack->name, size_t(length));
  InPlaceEditRecord edit;
  edit.text = gEditedName;
  edit.maxLength = kTrackNameLength;
  BeginInPlaceEdit(&edit);
  // The change test comes first, so an unchanged name makes no undo step.
  if (edit.changed && RunUndoableCurrentTrack(StoreEditedName)) {
    InvalidateTrackColumnCell(kTrackCellName);
    gEditors.InvalidateGraphicEditor();
    gEditors.RedrawTrackViews(true);
  }
  return edit.endKey;
}

// Renames track after track until an edit ends with kEditEndOther. Moving on to a number without a
// track makes that track at the top of the next round.
void RenameTracksInPlace() {
  for (;;) {
    if (!EnsureCurrentTrackExists()) return;
    RegisterTrackNumber(nullptr);
    const int32_t number = gCurrentTrackNumber;
    if (number < 0 || number > kMaxTrackNumber) return;
    // The row is scrolled into view before its cell is measured, as scrolling moves the row.
    RevealTrackRow(number);
    SetDrawRectToTrackNameCell();
    if (gScratchRect.right - gScratchRect.left < kRenameCellWidth)
      gScratchRect.right = int16_t(gScratchRect.left + kRenameCellWidth);
    const int16_t endKey = RenameTrackInPlace();
    if (endKey == kEditEndOther) return;
    const int32_t step = endKey == kEditEndShiftTab ? -1 : 1;
    // Adding the full count before the remainder keeps the sum from going negative: Shift-Tab on
    // track 0 goes to kMaxTrackNumber, and a step forward from there goes to 0.
    SelectTrackNumber((number + step + kMaxTrackNumber + 1) % (kMaxTrackNumber + 1));
  }
}
