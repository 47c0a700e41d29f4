#include "editors/editor_scrolling.h"

#include <algorithm>

#include "editors/editor_follow.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/slot_cursors.h"
#include "model/time_ruler.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"

namespace {

// delta is in the horizontal bar's unit.
void ScrollEditorInTime(int32_t delta) {
  if (!GraphicEditorShown()) return;
  NoteUserScrolled();
  // The cursors go before the view moves: none stays over the new view.
  SetPortToWindow(gGraphicEditorWindow);
  EraseAllSlotCursors();
  if (ScrollEditorByAndRemember(delta)) RedrawWindowWith(gGraphicEditorWindow, DrawGraphicEditor);
}

}  // namespace

void ScrollEditorByPage(int32_t direction) {
  const int32_t page = GetScrollBarPage(gGraphicEditorWindow, 0, kAxisHorizontal);
  ScrollEditorInTime(direction * std::max(page, 1));
}

void ScrollEditorByStep(int32_t direction) { ScrollEditorInTime(direction * EditorLineScrollStep()); }

void ScrollCurrentPaneByLine(int32_t direction) {
  const int16_t slot = gCurrentEditorTrackSlot;
  if (!GraphicEditorShown() || slot < 0 || slot >= kEditorTrackSlotCount) return;
  const HWND bar = gEditorLaneWindows[slot];
  if (bar == 0) return;
  const int32_t value = GetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical);
  const int32_t wanted =
      std::clamp(value + direction, 0, std::max(0, GetScrollBarMax(gGraphicEditorWindow, bar, kAxisVertical)));
  if (wanted == value) return;
  NoteUserScrolled();
  SetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical, wanted);
  // The pane's rows are drawn from its bar.
  InvalidateWindowContent(gGraphicEditorWindow);
}
