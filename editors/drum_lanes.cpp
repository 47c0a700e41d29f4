// The drum panes' rows and strikes, drawn through the port. Rows come
// from the track's drum set; a note whose pitch has no row gets one when
// its strikes are drawn.
#include "editors/drum_lanes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "commands/drum_set_commands.h"
#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/drum_poly_cells.h"
#include "editors/drum_popups.h"
#include "editors/drum_row_selection.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "editors/note_paint_cache.h"
#include "editors/track_passes.h"
#include "editors/scheme_drawing.h"
#include "commands/transpose.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/alerts.h"
#include "ui/bitmaps.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"
#include "midi/ports/midi_settings.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// The velocity colours by step, loudest first (16 bits a component).
constexpr TbRGBColor kStrikeColors[kStrikeSteps + 1] = {
    {0xFFFF, 0x4000, 0x4000}, {0xFFFF, 0, 0}, {0xBBBB, 0, 0}, {0x7777, 0, 0}, {0x3333, 0, 0}, {0, 0, 0}};
// A bar's velocity part is the strike colour made this much brighter.
constexpr int32_t kBarBrightening = 6000;
constexpr int16_t kDrumNameColor = 78, kDrumRowLineColor = 23, kDrumCellColor = 73, kDrumHeaderLineColor = 86;
constexpr int16_t kTallRowGroundColor = 65;
// The raised style's tall-row toggle: its ground, the picture's colour and
// the lighter copy a pixel above it.
constexpr int16_t kTallToggleFill = 83, kTallTogglePicture = 84, kTallToggleEmboss = 85;
constexpr int16_t kDrumPlainText = 0;  // no style bit
// The mute and solo cells: small boxes at the left of the header column;
// in the raised style lettered toggles as high as a row less a pixel
// above and below.
constexpr int16_t kDrumCellSize = 7, kDrumCellGap = 2;
constexpr int16_t kMuteTogglePosition = 1, kSoloTogglePosition = 2;
// Displays of fewer bit planes show the mute cell as an oval.
constexpr int16_t kOvalMuteDepth = 2;
// Drum Bars' tall-row toggle: an arrow pointing right at a row of one
// height, down at a tall row.
constexpr int16_t kDrumTallToggleSize = 9;
constexpr int16_t kDrumRowArrowPicture = 143, kTallDrumRowArrowPicture = 3210;
// The raised style's popup button of the header row, at its right end,
// shows the down arrow of a tall row.
constexpr int16_t kSetPopupButtonWidth = 15, kSetPopupArrowPicture = kTallDrumRowArrowPicture;
// The Drum Polyrhythms lane's names are given at least this much room.
constexpr int16_t kDrumPolyNameMinimum = 60;
constexpr int16_t kDrumPolyColumnGap = 2;
constexpr TbRGBColor kDrumBlack = {0, 0, 0};

bool RaisedDrumStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

int16_t DrumCellSize() {
  return RaisedDrumStyle() ? std::max<int16_t>(kDrumCellSize, int16_t(gDrumRowHeight - 2)) : kDrumCellSize;
}

// Right of the mute and solo cells: the polyrhythm cells, then the name.
int16_t DrumCellsRight() { return int16_t(3 * kDrumCellGap + 2 * DrumCellSize()); }
int16_t DrumPolyCellsLeft() { return DrumCellsRight(); }

const DrumSet* SetOf(const Track* track) {
  return track == nullptr || track->drumSet == 0 ? nullptr : static_cast<const DrumSet*>(TbHandleDeref(track->drumSet));
}

// An 8-bit colour component as a 16-bit one.
uint16_t Component16(uint8_t component) { return uint16_t(component << 8 | component); }

uint16_t Brighter(uint16_t component) { return uint16_t(std::min<int32_t>(component + kBarBrightening, 0xFFFF)); }

// The header column's cells, left to right: in Drum Bars the tall-row
// toggle first, then every lane's mute and solo cells.
enum DrumRowCell : int32_t { kDrumMuteCell = 0, kDrumSoloCell = 1, kDrumTallCell = 2 };

int32_t CellSlot(DrumRowCell cell, uint8_t laneKind) {
  if (laneKind != kLaneDrumBars) return cell;
  return cell == kDrumTallCell ? 0 : cell + 1;
}

// A row's cell box in the header column, centred in the row; the tall-row
// toggle holds its picture.
Rect DrumCellRect(const Rect& row, DrumRowCell cell, uint8_t laneKind) {
  const int32_t slot = CellSlot(cell, laneKind);
  const bool barsLane = laneKind == kLaneDrumBars;
  const int16_t cellSize = DrumCellSize();
  auto left = int16_t(kDrumCellGap + slot * (kDrumCellGap + cellSize));
  if (barsLane && cell != kDrumTallCell) left = int16_t(left + kDrumTallToggleSize - cellSize);
  const int16_t size = cell == kDrumTallCell ? kDrumTallToggleSize : cellSize;
  const auto top = int16_t(row.top + (row.bottom - row.top - size) / 2);
  return Rect{top, left, int16_t(top + size), int16_t(left + size)};
}

// A mute or solo cell: in the raised style its lettered toggle; otherwise
// a box (the mute cell an oval on a shallow display), filled when on.
void DrawDrumCell(const Rect& cell, int16_t position, bool on) {
  if (RaisedDrumStyle()) {
    const Rect kept = gScratchRect;
    gScratchRect = cell;
    DrawToggleButton(kDrumCellColor, position, kDrumNameColor, on, 0);
    gScratchRect = kept;
    return;
  }
  SetSchemeForeColor(kDrumCellColor);
  const bool oval = position == kMuteTogglePosition && gScreenDepth < kOvalMuteDepth;
  if (oval && on)
    TbOvalPaint(&cell);
  else if (oval)
    TbOvalFrame(&cell);
  else if (on)
    TbRectPaint(&cell);
  else
    TbRectFrame(&cell);
}

int16_t DrumNameLeft(uint8_t laneKind) {
  if (laneKind == kLaneDrumPolyrhythms) return int16_t(DrumPolyCellsLeft() + kDrumPolyCellsWidth + kDrumCellGap);
  return laneKind == kLaneDrumBars ? int16_t(DrumCellsRight() + kDrumCellGap + kDrumTallToggleSize) : DrumCellsRight();
}

int32_t LastVisibleRow(const DrumRowLayout& layout, const Rect& lane) {
  return std::min<int32_t>(layout.set == nullptr ? 0 : layout.set->rowCount,
                           DrumVisibleRowCount(layout, lane.bottom - lane.top));
}

}  // namespace

int32_t GetDrumBarsStep(int32_t tick) {
  if (gCurrentSection == nullptr) return 1;
  // A state of its own: drawing leaves the conductor state alone.
  ConductorState meter{};
  for (ConductorEvent* e = FirstTimeSignatureEvent(gCurrentSection, &meter);
       e != nullptr && e->type != kConductorEnd && e->time <= tick; e = NextTimeSignatureEvent(e))
    ApplyConductorEvent(e, &meter);
  return meter.clocksPerBeat > 0 ? meter.clocksPerBeat : 1;
}

TbRGBColor StrikeColorOfStep(int32_t step) { return kStrikeColors[std::clamp<int32_t>(step, 0, kStrikeSteps)]; }

TbRGBColor StrikeColor(const DrumSet& set, uint8_t velocity, bool selected, bool ghost) {
  if ((gOptionBits & kOptionColorDrawing) == 0) return kDrumBlack;
  if ((gDisplayOptions & kDisplaySelectionInColour) != 0) {
    if (ghost && (gDrawFlags & kDrawFlagAltLayout) != 0) {
      const COLORREF colour = GhostColour();
      return TbRGBColor{Component16(GetRValue(colour)), Component16(GetGValue(colour)), Component16(GetBValue(colour))};
    }
    return SettingsRgb(selected ? 1 : 0);
  }
  const TbRGBColor color = StrikeColorOfStep(StrikeStepForVelocity(set, velocity));
  return selected ? TbRGBColor{color.blue, color.green, color.red} : color;
}

int16_t StrikeColorForVelocity(const DrumSet& set, uint8_t velocity, bool selected, int16_t pictureBase) {
  const TbRGBColor color = StrikeColor(set, velocity, selected, pictureBase == kGhostStrikePictureBase);
  TbColorForeSet(&color);
  return int16_t(pictureBase + StrikeStepForVelocity(set, velocity));
}

Rect DrumMuteCellRect(const Rect& row, uint8_t laneKind) { return DrumCellRect(row, kDrumMuteCell, laneKind); }
Rect DrumSoloCellRect(const Rect& row, uint8_t laneKind) { return DrumCellRect(row, kDrumSoloCell, laneKind); }
Rect DrumTallToggleRect(const Rect& row) { return DrumCellRect(row, kDrumTallCell, kLaneDrumBars); }

void DrawTallRowToggle(const Rect& cell, bool tall) {
  const int16_t picture = tall ? kTallDrumRowArrowPicture : kDrumRowArrowPicture;
  if (!RaisedDrumStyle()) {
    SetSchemeForeColor(kDrumCellColor);
    DrawBitmapAt(cell.left, cell.top, 0, picture);
    return;
  }
  // Embossed: on its own ground, a lighter copy a pixel higher under it.
  SetSchemeForeColor(kTallToggleFill);
  TbRectPaint(&cell);
  SetSchemeForeColor(kTallToggleEmboss);
  DrawBitmapAt(cell.left, cell.top, 1, picture);
  SetSchemeForeColor(kTallTogglePicture);
  DrawBitmapAt(cell.left, cell.top, 0, picture);
}

bool CurrentTrackDrumRows(DrumRows* rows) {
  if (!IsDrumLaneKind(gLaneKind) || gCurrentTrack == nullptr) return false;
  const DrumSet* set = SetOf(gCurrentTrack);
  if (set == nullptr || set->rowCount == 0) return false;
  rows->count = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  std::copy(std::begin(set->rowToPitch), std::end(set->rowToPitch), rows->pitchOfRow);
  std::copy(std::begin(set->pitchToRow), std::end(set->pitchToRow), rows->rowOfPitch);
  return true;
}

bool DrumRowAtPaneY(int16_t slot, int32_t y, int32_t* row, DrumRowLayout* layout) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (!IsDrumLaneKind(entry.laneKind) || entry.slotKind != kSlotTrack) return false;
  const Track* track = GetTrackByNumber(entry.trackNumber);
  *layout = DrumLaneLayout(track, entry.laneKind);
  if (layout->set == nullptr || layout->set->rowCount == 0 || layout->rowHeight <= 0) return false;
  const int32_t rows = std::min<int32_t>(layout->set->rowCount, kMaxDrumRows);
  const int32_t at = DrumRowFromY(*layout, EditorLaneRect(slot).top, int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX)));
  *row = std::clamp<int32_t>(at, 1, rows);
  return true;
}

int32_t DrumPolyCellAtPoint(int16_t slot, Point where) {
  int32_t row = 0;
  DrumRowLayout layout{};
  if (EditorSlotEntry(slot).laneKind != kLaneDrumPolyrhythms || !DrumRowAtPaneY(slot, where.v, &row, &layout)) return -1;
  const Rect lane = EditorLaneRect(slot);
  return DrumPolyCellAt(DrumRowRect(layout, row, lane.top, lane.left, lane.right), DrumPolyCellsLeft(), where);
}

bool DrumPitchAtPaneY(int16_t slot, int32_t y, int16_t* pitch) {
  int32_t row = 0;
  DrumRowLayout layout{};
  if (!DrumRowAtPaneY(slot, y, &row, &layout)) return false;
  *pitch = layout.set->rowToPitch[row];
  return true;
}

namespace {

// The header row's popup of the stored sets: a set chosen becomes the
// track's (with the remap its notes move to their drums' pitches in it);
// "New Set..." is offered without the remap.
bool ChooseTrackDrumSet(int32_t trackNumber, bool remap) {
  const Track* track = GetTrackByNumber(trackNumber);
  const auto* set = SetOf(track);
  const int32_t index =
      RunDrumSetPopup(track->drumSet, DrumSetIndexOfId(int16_t(set->setId)), !remap, gEventRecord.where);
  int16_t id = 0;
  Str255 name;
  if (index <= 0 || !DrumSetInfoByIndex(index, &id, name)) return true;
  // The switch works on the current track: the pane's becomes it.
  if (gCurrentTrackNumber != trackNumber) SelectTrackNumber(trackNumber);
  const OSErr err = ChangeTrackDrumSet(id, remap);
  if (err != noErr) ShowErrorAlert(err);
  return true;
}

// A drag of a row's name: while the pointer is over another row a line
// at that row's top follows it. The row the press is let go over (the
// last row below them all); 0 when the pointer never left the pressed row,
// which then is the tool's press (gMousePoint back at the press).
int32_t TrackDraggedDrumRow(const DrumRowLayout& layout, const Rect& lane, int32_t from) {
  const Point pressed = gMousePoint;
  const int32_t rows = std::min<int32_t>(layout.set->rowCount, kMaxDrumRows);
  int32_t at = from;
  bool moved = false, shown = false;
  int16_t lineY = 0;
  const auto invertLine = [&] {
    TbPenModeSet(kTbModePatXor);
    TbPenMoveTo(0, lineY);
    TbPenLineTo(int16_t(lane.right - 1), lineY);
    TbPenModeSet(kTbModePatCopy);
  };
  const auto follow = [&] {
    const int32_t row = std::clamp<int32_t>(DrumRowFromY(layout, lane.top, gMousePoint.v), 1, rows);
    if (row == at) return;
    if (shown) invertLine();
    at = row;
    moved = true;
    lineY = DrumRowRect(layout, row, lane.top, lane.left, lane.right).top;
    invertLine();
    shown = true;
  };
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    follow();
    if (!HoldButtonForTicks(1)) break;
  }
  UpdateMousePosition();
  follow();
  if (shown) invertLine();
  if (!moved) gMousePoint = pressed;
  return moved ? at : 0;
}

struct DrumRowMove {
  int32_t from = 0, to = 0;
};
DrumRowMove gDrumRowMove;

void MoveCurrentTrackDrumRow() {
  SetUndoKindNameEdit();
  auto* set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  if (set != nullptr) MoveDrumRow(set, gDrumRowMove.from, gDrumRowMove.to);
}

// The Option press on a row's name: the row takes a pitch without a row.
bool AssignRowFromPopup(int32_t trackNumber, int32_t row) {
  if (gCurrentTrackNumber != trackNumber) SelectTrackNumber(trackNumber);
  AssignPitchToRow(row, gEventRecord.where);
  return true;
}

}  // namespace

bool DragDrumRowName(int16_t slot, const DrumRowLayout& layout, int32_t row) {
  const int32_t to = TrackDraggedDrumRow(layout, EditorLaneRect(slot), row);
  if (to == 0) return false;
  if (to == row) return true;  // let go over its own place: nothing moves
  const uint8_t trackNumber = EditorSlotEntry(slot).trackNumber;
  if (gCurrentTrackNumber != trackNumber) SelectTrackNumber(trackNumber);
  gDrumRowMove = DrumRowMove{row, to};
  if (RunUndoableCurrentTrack(MoveCurrentTrackDrumRow) == 0) ShowErrorAlert(kErrMemFull);
  gDocumentDirty = 1;
  gEditors.InvalidateGraphicEditor();
  return true;
}

namespace {

// The row of the slot's drum pane at y, unclamped: above the first row,
// below the last, or on a row (*row).
int16_t PickDrumRowAt(int16_t slot, int16_t y, int32_t* row, DrumRowLayout* layout) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (!IsDrumLaneKind(entry.laneKind) || entry.slotKind != kSlotTrack) return kDrumPickNothing;
  *layout = DrumLaneLayout(GetTrackByNumber(entry.trackNumber), entry.laneKind);
  if (layout->set == nullptr || layout->rowHeight <= 0) return kDrumPickNothing;
  *row = DrumRowFromY(*layout, EditorLaneRect(slot).top, y);
  if (*row < 1) return kDrumPickAboveRows;
  if (*row > std::min<int32_t>(layout->set->rowCount, kMaxDrumRows)) return kDrumPickBelowRows;
  return kDrumPickRow;
}

// The row becomes the pane's current row and the range the edits act on.
void MakeDrumRowCurrent(int16_t slot, int32_t row, int16_t y) {
  const uint8_t trackNumber = EditorSlotEntry(slot).trackNumber;
  auto* set = static_cast<DrumSet*>(TbHandleDeref(GetTrackByNumber(trackNumber)->drumSet));
  const bool isNew = set->selectedRow != row || gDrumRowRangeFirst != row || gDrumRowRangeLast != row ||
                     gCurrentTrackNumber != trackNumber;
  set->selectedRow = uint16_t(row);
  if (!isNew) return;
  if (gCurrentTrackNumber != trackNumber) SelectTrackNumber(trackNumber);
  SelectDrumRowsBetween(slot, y, y);
  InstallEventFilterForFocus();
  gEditors.InvalidateGraphicEditor();
}

}  // namespace

int16_t PickDrumRowAtPointer(bool selectIt, int32_t* rowOut, Handle* drumSetOut) {
  const int16_t slot = gCurrentEditorTrackSlot;
  int32_t row = 0;
  DrumRowLayout layout{};
  const int16_t found = PickDrumRowAt(slot, gMousePoint.v, &row, &layout);
  if (found == kDrumPickNothing) return found;
  if (drumSetOut != nullptr) *drumSetOut = GetTrackByNumber(EditorSlotEntry(slot).trackNumber)->drumSet;
  if (found != kDrumPickRow) return found;
  if (rowOut != nullptr) *rowOut = row;
  if (selectIt) MakeDrumRowCurrent(slot, row, gMousePoint.v);
  return found;
}

bool ClickDrumRowHeader(int16_t slot, Point where) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  const Rect lane = EditorLaneRect(slot);
  if (where.h >= lane.left) return false;
  int32_t row = 0;
  DrumRowLayout layout{};
  switch (PickDrumRowAt(slot, where.v, &row, &layout)) {
    case kDrumPickNothing: return false;
    case kDrumPickAboveRows:
      return ChooseTrackDrumSet(entry.trackNumber, (gEventRecord.modifiers & kModifierOption) != 0);
    case kDrumPickBelowRows: AddDrumRowCommand(GetTrackByNumber(entry.trackNumber), gEventRecord.where); return true;
    default: break;
  }
  const Track* track = GetTrackByNumber(entry.trackNumber);
  // The context press on a row of the polyrhythm lane edits the row's
  // settings through its menu.
  if (entry.laneKind == kLaneDrumPolyrhythms && (gEventRecord.modifiers & kModifierControl) != 0) {
    if (gDrumDialogs.RunPolyRowMenu == nullptr) return true;
    if (gCurrentTrackNumber != entry.trackNumber) SelectTrackNumber(entry.trackNumber);
    gDrumDialogs.RunPolyRowMenu(row);
    gEditors.InvalidateGraphicEditor();
    return true;
  }
  const Rect r = DrumRowRect(layout, row, lane.top, lane.left, lane.right);
  if (entry.laneKind == kLaneDrumPolyrhythms) {
    const int32_t cell = DrumPolyCellAt(r, DrumPolyCellsLeft(), where);
    if (cell >= 0) {
      ClickDrumPolyCell(track->drumSet, row, cell, DrumPolyCellRect(r, DrumPolyCellsLeft(), cell));
      return true;
    }
  }
  const Rect mute = DrumMuteCellRect(r, entry.laneKind), solo = DrumSoloCellRect(r, entry.laneKind);
  const Rect tall = DrumTallToggleRect(r);
  if (entry.laneKind == kLaneDrumBars && TbPointInRect(where, &tall)) {
    auto* set = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
    ToggleTallDrumRow(set, row);
    // The rows below move: the scroll range follows.
    UpdateAllLaneScrollBars();
  } else if (TbPointInRect(where, &mute))
    ToggleDrumRowFlag(track->drumSet, row, kDrumPitchMuted);
  else if (TbPointInRect(where, &solo))
    ToggleDrumRowFlag(track->drumSet, row, kDrumPitchSolo);
  else if ((gEventRecord.modifiers & kModifierOption) != 0)
    return AssignRowFromPopup(entry.trackNumber, row);
  else
    return DragDrumRowName(slot, layout, row);
  gEditors.InvalidateGraphicEditor();
  return true;
}

int16_t DrumPolyHeaderWidth(const Track* track) {
  int16_t widest = kDrumPolyNameMinimum;
  const DrumSet* set = SetOf(track);
  for (int32_t row = 1; set != nullptr && row <= std::min<int32_t>(set->rowCount, kMaxDrumRows); ++row) {
    Str255 name;
    GetDrumRowName(track->drumSet, set->rowToPitch[row] & 0x7F, name);
    widest = std::max(widest, TbTextWidth(name));
  }
  return int16_t(DrumNameLeft(kLaneDrumPolyrhythms) + widest + kDrumPolyColumnGap);
}

DrumRowLayout DrumLaneLayout(const Track* track, uint8_t laneKind) {
  const bool raised = (gDrawFlags & kDrawFlagAltLayout) != 0;
  SetDrumRowHeight(raised, laneKind);
  return DrumRowLayout{gDrumRowHeight, raised, laneKind, SetOf(track)};
}

void DrawDrumRowGrid(const Rect& lane, const Track* track, uint8_t laneKind) {
  const DrumRowLayout layout = DrumLaneLayout(track, laneKind);
  if (layout.set == nullptr || layout.rowHeight <= 0) return;
  const int32_t last = LastVisibleRow(layout, lane);
  for (int32_t row = 1; row <= last; ++row) {
    const Rect r = DrumRowRect(layout, row, lane.top, lane.left, lane.right);
    // In the raised style a tall row has a ground of its own.
    if (layout.raised && IsTallDrumRow(layout, row)) {
      SetSchemeBackColor(kTallRowGroundColor);
      TbRectErase(&r);
    }
    SetSchemeForeColor(kDrumRowLineColor);
    TbPenMoveTo(lane.left, int16_t(r.bottom - 1));
    TbPenLineTo(int16_t(lane.right - 1), int16_t(r.bottom - 1));
  }
}

int16_t DrumRowNameLeft(uint8_t laneKind) { return DrumNameLeft(laneKind); }

void DrawDrumRowName(const Rect& row, ConstStringPtr name, uint8_t laneKind, bool highlighted) {
  SetSchemeForeColor(kDrumNameColor);
  TbPenMoveTo(DrumNameLeft(laneKind), int16_t(row.bottom - gSmallFontMeasures.descent));
  TbTextDraw(name);
  if (!highlighted) return;
  const Rect kept = gScratchRect;
  gScratchRect = Rect{row.top, DrumNameLeft(laneKind), int16_t(row.bottom - 1),
                      int16_t(DrumNameLeft(laneKind) + TbTextWidth(name))};
  PaintSelectionHilite();
  gScratchRect = kept;
}

void GetDrumRowNameAt(const Track* track, int32_t row, StringPtr out) {
  out[0] = 0;
  const DrumSet* set = SetOf(track);
  if (set == nullptr || row < 1 || row > std::min<int32_t>(set->rowCount, kMaxDrumRows)) return;
  GetDrumRowName(track->drumSet, set->rowToPitch[row] & 0x7F, out);
}

namespace {

// The popup button's glyph: the down arrow, centred in the button.
void DrawSetPopupArrow() {
  Rect bounds{};
  GetBitmapResourceBounds(kSetPopupArrowPicture, &bounds);
  const auto h = int16_t((gScratchRect.left + gScratchRect.right - (bounds.right - bounds.left)) / 2);
  const auto v = int16_t((gScratchRect.top + gScratchRect.bottom - (bounds.bottom - bounds.top)) / 2);
  DrawBitmapAt(h, v, 0, kSetPopupArrowPicture);
}

// The header row names the set, which a press there changes. In the raised
// style: a line closing the header above the first row, the name embossed
// in the line colour and a popup button at the row's right end; otherwise
// the name in bold above the rows, which a frame holds together.
void DrawDrumSetHeader(const DrumRowLayout& layout, const Rect& lane, int32_t lastRow) {
  const Rect header = DrumRowRect(layout, 0, lane.top, lane.left, lane.right);
  TbTextStyleSet(layout.raised ? kDrumPlainText : kTbStyleBold);
  SetSchemeForeColor(layout.raised ? kDrumRowLineColor : kDrumNameColor);
  TbPenMoveTo(DrumNameLeft(layout.laneKind), int16_t(header.bottom - gSmallFontMeasures.descent));
  DrawShadowedText(layout.set->name, layout.raised);
  TbTextStyleSet(kDrumPlainText);
  if (layout.raised) {
    SetSchemeForeColor(kDrumHeaderLineColor);
    TbPenMoveTo(0, int16_t(header.bottom - 1));
    TbPenLineTo(int16_t(lane.right - 1), int16_t(header.bottom - 1));
    const Rect kept = gScratchRect;
    gScratchRect = Rect{int16_t(header.top + 1), int16_t(lane.left - kDrumCellGap - kSetPopupButtonWidth),
                        int16_t(header.bottom - 2), int16_t(lane.left - kDrumCellGap)};
    DrawBeveledButton(0, DrawSetPopupArrow, false);
    gScratchRect = kept;
    return;
  }
  if (lastRow < 1) return;
  const Rect rows{DrumRowRect(layout, 1, lane.top, lane.left, lane.right).top, 0,
                  DrumRowRect(layout, lastRow, lane.top, lane.left, lane.right).bottom, lane.left};
  SetSchemeForeColor(kDrumRowLineColor);
  TbRectFrame(&rows);
}

}  // namespace

void DrawDrumRowHeaders(const Rect& lane, const Track* track, uint8_t laneKind) {
  // A row added since the lane was chosen (a drum from the popup, a note
  // recorded on a new pitch) gets its polyrhythm defaults before its cells
  // show them.
  if (laneKind == kLaneDrumPolyrhythms && track != nullptr && track->drumSet != 0)
    ClassifyUnsetDrumRows(track->drumSet);
  const DrumRowLayout layout = DrumLaneLayout(track, laneKind);
  if (layout.set == nullptr || layout.rowHeight <= 0) return;
  const int32_t last = LastVisibleRow(layout, lane);
  const bool rowSelection = (layout.set->flags & kDrumSetRowSelectionMode) != 0 && IsTrackSelected(track);
  for (int32_t row = 1; row <= last; ++row) {
    const Rect r = DrumRowRect(layout, row, lane.top, lane.left, lane.right);
    const uint8_t pitch = layout.set->rowToPitch[row] & 0x7F;
    const uint8_t flags = layout.set->pitchFlags[pitch];
    if (laneKind == kLaneDrumBars) DrawTallRowToggle(DrumTallToggleRect(r), (flags & kDrumPitchTallRow) != 0);
    // The mute cell shows every silent row: muted, or left out by another
    // row's solo.
    DrawDrumCell(DrumMuteCellRect(r, laneKind), kMuteTogglePosition, IsDrumPitchSilent(*layout.set, pitch));
    DrawDrumCell(DrumSoloCellRect(r, laneKind), kSoloTogglePosition, (flags & kDrumPitchSolo) != 0);
    if (layout.raised) {
      // A line under each row parts it from the next (and closes the last).
      SetSchemeForeColor(kDrumHeaderLineColor);
      TbPenMoveTo(0, int16_t(r.bottom - 1));
      TbPenLineTo(int16_t(lane.left - 1), int16_t(r.bottom - 1));
    }
    if (laneKind == kLaneDrumPolyrhythms) DrawDrumPolyCells(r, DrumPolyCellsLeft(), *layout.set, row);
    Str255 name;
    GetDrumRowNameAt(track, row, name);
    // In row-selection mode a selected track shows its selected rows by
    // their names.
    DrawDrumRowName(r, name, laneKind, rowSelection && (flags & kDrumPitchRowSelected) != 0);
  }
  DrawDrumSetHeader(layout, lane, last);
}

namespace {

// Where a note shows in the pane, its time shifted by `offset` (a loop
// repeat's): false when its pitch has no visible row or it lies outside
// the view. *bar tells a Drum Bars bar (with its step's frame in *frame).
bool StrikeShape(const DrumRowLayout& layout, const Rect& lane, const NoteEvent* note, int32_t offset, Rect* shape,
                 Rect* frame, bool* bar) {
  const int32_t row = layout.set->pitchToRow[note->pitch & 0x7F];
  const int32_t time = note->time + offset;
  if (row == 0 || row > LastVisibleRow(layout, lane) || time < gViewStartTick) return false;
  const int32_t x = TickX(time);
  if (x > lane.right) return false;
  const Rect r = DrumRowRect(layout, row, lane.top, lane.left, lane.right);
  *bar = layout.laneKind == kLaneDrumBars;
  if (!*bar) {
    *shape = StrikeRect(r, int16_t(x));
    return true;
  }
  const int32_t step = GetDrumBarsStep(time);
  const int32_t snapped = 1 + (time - 1 + step / 2) / step * step;
  *shape = DrumBarRect(r, IsTallDrumRow(layout, row), int16_t(TickX(snapped)), int16_t(TickX(snapped + step)),
                       note->velocity);
  *frame = Rect{int16_t(r.top + 1), shape->left, r.bottom, shape->right};
  return true;
}

// Calls visit(note, shape, frame, bar) for every note of the pass's ticks,
// shown the pass's offset later, in list order.
template <typename Visit>
void ForEachStrike(const Rect& lane, const Track* track, uint8_t laneKind, const TrackPass& pass, Visit visit) {
  const DrumRowLayout layout = DrumLaneLayout(track, laneKind);
  if (layout.set == nullptr || layout.rowHeight <= 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t endOffset = 0;
  if (block.start == nullptr || CheckEventList(block.start, block.end, &endOffset) != noErr) return;
  for (uint8_t* at = block.start; at < block.start + endOffset;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    at += GetEventLength(e);
    if ((e->status & 0xF0) != kEventKindNote || e->time < pass.from) continue;
    const auto* note = reinterpret_cast<const NoteEvent*>(e);
    if (note->time >= pass.to) break;
    Rect shape{}, frame{};
    bool bar = false;
    if (StrikeShape(layout, lane, note, pass.offset, &shape, &frame, &bar)) visit(e, shape, frame, bar);
  }
}

// The length a track repeats with when it loops as a whole (no loop
// list); 0 when it does not.
int32_t WholeTrackLoopLength(const Track* track) {
  const int32_t length = TrackEndTickOf(track) - 1;
  if ((track->playFlags & kTrackLoops) == 0 || length <= 0) return 0;
  return length;
}

constexpr TrackPass kWholeList{0, INT32_MAX, 0, false};

}  // namespace

namespace {

// Whether a note of the track plays a pitch its set has no row for while
// the set has room for one.
bool NoteWantsRow(const Track* track, const DrumSet& set) {
  if (set.rowCount >= kMaxDrumRows) return false;
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t endOffset = 0;
  if (block.start == nullptr || CheckEventList(block.start, block.end, &endOffset) != noErr) return false;
  for (const uint8_t* at = block.start; at < block.start + endOffset;) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    at += GetEventLength(e);
    if ((e->status & 0xF0) == kEventKindNote && set.pitchToRow[reinterpret_cast<const NoteEvent*>(e)->pitch & 0x7F] == 0)
      return true;
  }
  return false;
}

}  // namespace

void DrawDrumStrikes(const Rect& lane, Track* track, uint8_t laneKind) {
  if (SetOf(track) == nullptr) return;
  // A note recorded or pasted since the rows were made gets its row (and
  // the instrument's names) before the strikes are drawn; the header
  // column, drawn already, follows on the redraw.
  if (NoteWantsRow(track, *SetOf(track)) && ApplyDrumNamesForOutput(track, nullptr) == noErr)
    gEditors.InvalidateGraphicEditor();
  const DrumSet* set = SetOf(track);
  if (set == nullptr) return;
  const bool trackSelected = IsTrackSelected(track);
  const auto draw = [&](const TrackPass& pass) {
    const int16_t base = pass.ghost ? kGhostStrikePictureBase : kStrikePictureBase;
    ForEachStrike(lane, track, laneKind, pass, [&](const TrackEvent* e, const Rect& shape, const Rect& frame, bool bar) {
      const auto* note = reinterpret_cast<const NoteEvent*>(e);
      const bool selected = !pass.ghost && trackSelected && (e->flags & kEventSelected) != 0;
      const int16_t picture = StrikeColorForVelocity(*set, note->velocity, selected, base);
      if (!bar) {
        DrawBitmapAt(shape.left, shape.top, 0, picture);
        return;
      }
      // A loop repeat's bar is a ghost: the frame of its step only.
      if (pass.ghost) {
        TbRectFrame(&frame);
        return;
      }
      const TbRGBColor color = StrikeColor(*set, note->velocity, selected, false);
      const TbRGBColor bright{Brighter(color.red), Brighter(color.green), Brighter(color.blue)};
      TbColorForeSet(&bright);
      TbRectPaint(&shape);
      TbColorForeSet(&color);
      TbRectFrame(&frame);
    });
    return true;
  };
  // A looping track shows its own pass plainly and its repeats as ghosts.
  const int32_t rightTick = EditorXToClocks(lane.right, false);
  if (!ForEachTrackPass(ViewLoopRecord(track->loopRecord), WholeTrackLoopLength(track), gViewStartTick, rightTick,
                        draw))
    draw(kWholeList);
  TbColorForeSet(&kDrumBlack);
}

TrackEvent* HitDrumStrike(int16_t slot, Point where) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (!IsDrumLaneKind(entry.laneKind) || entry.slotKind != kSlotTrack) return nullptr;
  const Track* track = GetTrackByNumber(entry.trackNumber);
  if (track == nullptr || track->eventList == 0) return nullptr;
  // The last one drawn is the one on top.
  TrackEvent* hit = nullptr;
  ForEachStrike(EditorLaneRect(slot), track, entry.laneKind, kWholeList,
                [&](TrackEvent* e, const Rect& shape, const Rect& frame, bool bar) {
                  if (TbPointInRect(where, bar ? &frame : &shape)) hit = e;
                });
  return hit;
}
