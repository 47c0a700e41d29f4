// A marked row's name is drawn again in place over the pane's own drawing;
// the pane's next full paint draws it plainly, so the mark is forgotten
// whenever the editor is painted whole.
#include "editors/drum_row_marking.h"

#include <algorithm>

#include "editors/drum_lanes.h"
#include "editors/drum_rows.h"
#include "editors/editor_panes.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/scheme_drawing.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/selection.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr int16_t kMarkedRowGround = 17;

MarkedDrumRow gMarkedDrumRow;

// The track of a drum pane and its row layout; null for other panes and
// for tracks without rows.
const Track* DrumPaneTrack(int16_t slot, DrumRowLayout* layout) {
  if (slot < 0 || slot >= EditorPaneCount()) return nullptr;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (!IsDrumLaneKind(entry.laneKind) || entry.slotKind != kSlotTrack) return nullptr;
  const Track* track = GetTrackByNumber(entry.trackNumber);
  if (track == nullptr || track->drumSet == 0) return nullptr;
  *layout = DrumLaneLayout(track, entry.laneKind);
  if (layout->set == nullptr || layout->set->rowCount == 0 || layout->rowHeight <= 0) return nullptr;
  return track;
}

// Draws a row's name on the marked ground or plainly on the lane's.
void DrawRowName(const MarkedDrumRow& at, bool marked) {
  DrumRowLayout layout{};
  const Track* track = DrumPaneTrack(at.slot, &layout);
  if (track == nullptr) return;
  const Rect lane = EditorLaneRect(at.slot);
  const int32_t visible =
      std::min<int32_t>({int32_t(layout.set->rowCount), kMaxDrumRows, DrumVisibleRowCount(layout, lane.bottom - lane.top)});
  if (at.row < 1 || at.row > visible) return;
  const Rect r = DrumRowRect(layout, at.row, lane.top, lane.left, lane.right);
  const int16_t left = DrumRowNameLeft(layout.laneKind);
  if (left >= lane.left) return;
  // The name's ground, above the line under the row and left of the
  // column's edge.
  const Rect ground{r.top, left, int16_t(r.bottom - 1), int16_t(lane.left - 1)};
  SetSchemeBackColor(marked ? kMarkedRowGround : kLaneGroundColor);
  TbRectErase(&ground);
  const uint8_t pitch = layout.set->rowToPitch[at.row] & 0x7F;
  const bool rowSelected = (layout.set->flags & kDrumSetRowSelectionMode) != 0 &&
                           (layout.set->pitchFlags[pitch] & kDrumPitchRowSelected) != 0 && IsTrackSelected(track);
  Str255 name;
  GetDrumRowNameAt(track, at.row, name);
  DrawDrumRowName(r, name, layout.laneKind, rowSelected);
}

}  // namespace

void TrackDrumRowUnderMouse(int16_t y) {
  MarkedDrumRow under;
  for (int16_t slot = 0; slot < EditorPaneCount(); ++slot) {
    const Rect pane = EditorLaneRect(slot);
    if (y < pane.top || y >= pane.bottom) continue;
    DrumRowLayout layout{};
    const Track* track = DrumPaneTrack(slot, &layout);
    if (track == nullptr || !IsTrackSelected(track)) break;
    const int32_t row = DrumRowFromY(layout, pane.top, y);
    const int32_t visible = std::min<int32_t>(
        {int32_t(layout.set->rowCount), kMaxDrumRows, DrumVisibleRowCount(layout, pane.bottom - pane.top)});
    if (row >= 1 && row <= visible) under = MarkedDrumRow{slot, row};
    break;
  }
  if (under.slot == gMarkedDrumRow.slot && under.row == gMarkedDrumRow.row) return;
  ForgetDrumRowUnderMouse();
  if (under.slot < 0) return;
  gMarkedDrumRow = under;
  DrawRowName(gMarkedDrumRow, true);
}

void ForgetDrumRowUnderMouse() {
  if (gMarkedDrumRow.slot < 0) return;
  const MarkedDrumRow was = gMarkedDrumRow;
  gMarkedDrumRow = MarkedDrumRow{};
  DrawRowName(was, false);
}

MarkedDrumRow DrumRowUnderMouse() { return gMarkedDrumRow; }
