/*
 * Turns a press in the marker strip into a filter choice, a marker dialog or a marker move.
 * ClickMarkerStrip picks the case and hands presses on a label to DragMarker. While the button is
 * held, the drag writes trial times straight into the marker. On release it puts the old time back
 * and passes the result through gMarkerMove to ApplyMarkerMove, which makes the lasting change.
 */
#include "editors/marker_drag.h"
#include "editors/position_readout.h"

#include "editors/editor_window_hooks.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/marker_strip.h"
#include "model/markers.h"
#include "model/time_ruler.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/draw/rect.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// The move the undo step applies.
struct MarkerMove {
  int32_t index = -1;
  int32_t time = 0;
};
MarkerMove gMarkerMove;

void ApplyMarkerMove() {
  SetCurrentUndoKind(kUndoKindMarkerEdit);
  // The default index of -1 stops here, as does an index past the end of the list.
  if (gMarkerMove.index < 0 || gMarkerMove.index >= GetMarkerCount()) return;
  GetMarker(gMarkerMove.index)->time = gMarkerMove.time;
  // Sorting may give the marker another index, so the one in gMarkerMove must not be used after
  // this.
  SortMarkers();
  UpdateMarkerTimes(false);
  RefreshMarkerViews();
}

int32_t SnappedTimeAt(int16_t x) { return SnapEditorTime(EditorXToClocks(x, true), true); }

}  // namespace

bool DragMarker(Point where, int32_t index, bool doubleClick, bool* moved) {
  *moved = false;
  if (doubleClick) return true;
  if (index < 0 || index >= GetMarkerCount()) return false;
  const int32_t original = GetMarker(index)->time;
  // With the label's left at x 200 and the press at 212, grab is 12; a pointer at 250 then snaps
  // the time at 238.
  const int16_t grab = int16_t(where.h - ClocksToEditorX(original, gViewStartTick));
  HighlightMarker(index);
  DrawMarkerStrip(0);
  Rect strip = MarkerStripRect();
  TbRectInset(&strip, 0, -kMarkerDragSlop);
  int32_t time = original;
  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const Point pointer = gMousePoint;
    // Off the stretched strip the marker keeps its last trial time rather than jumping back.
    const int32_t now = TbPointInRect(pointer, &strip) ? SnappedTimeAt(int16_t(pointer.h - grab)) : time;
    if (now == time) {
      if (!HoldButtonForTicks(1)) break;
      continue;
    }
    // The list is sorted again only when the move is kept.
    time = now;
    GetMarker(index)->time = time;
    DrawMarkerStrip(0);
    DrawReadoutField(time, kReadoutNoPitch, 0, kReadoutNoValue, true);
  }
  if (window != 0 && GetCapture() == window) ReleaseCapture();
  // The trial time must be gone before the undoable call, so that the step starts from the time
  // before the drag.
  GetMarker(index)->time = original;
  HighlightMarker(-1);
  if (time != original) {
    gMarkerMove = MarkerMove{index, time};
    *moved = CallWithTrackSetReset(ApplyMarkerMove) != 0;
  }
  DrawMarkerStrip(-1);
  return false;
}

std::vector<PopupChoice> MarkerFilterItems() {
  static constexpr const char* kTexts[] = {"Show All Markers", "Show Only Selected Track Markers",
                                           "Show Only Lyric Markers", "Show Only Copyright Markers"};
  std::vector<PopupChoice> items;
  // The filter value also indexes kTexts, so the texts must stay in the enum's order.
  for (int16_t filter = kMarkerFilterAll; filter <= kMarkerFilterCopyrights; ++filter) {
    PopupChoice item;
    item.text = kTexts[filter];
    item.result = filter;
    item.checked = filter == gMarkerFilter;
    items.push_back(item);
  }
  return items;
}

void ClickMarkerStrip(bool doubleClick, uint16_t modifiers) {
  if ((modifiers & kModifierControl) != 0) {
    const std::vector<PopupChoice> items = MarkerFilterItems();
    const int16_t chosen = RunPopupChoices(items);
    // A negative result means nothing was chosen; otherwise it is a position in items.
    if (chosen < 0 || items[size_t(chosen)].result == gMarkerFilter) return;
    gMarkerFilter = uint8_t(items[size_t(chosen)].result);
    RedrawEditor();
    return;
  }
  const Point where = gMousePoint;
  int32_t index = -1;
  if (!MarkerUnderMouse(where.h, &index)) {
    gEditorWindows.EditMarker(SnappedTimeAt(where.h), -1, false);
    return;
  }
  bool moved = false;
  // The index is used again only when nothing moved, while the list still has its old order. A
  // marker dragged back to its old time counts as not moved and opens the dialog.
  if (DragMarker(where, index, doubleClick, &moved) || !moved) gEditorWindows.EditMarker(GetMarker(index)->time, index, true);
}
