/*
 * Turns scroll-bar parts, wheel steps and keyboard commands into movement of the graphic editor.
 * Requests in time end in ScrollEditorInTime, which records the user's scroll, takes the cursors
 * away, moves the view and redraws it if it moved. Requests for rows go through
 * EditorVerticalScroll, where the bar's value is itself the pane's position, so the value is set
 * first and the window invalidated after it.
 */
#include "editors/editor_scrolling.h"

#include <algorithm>

#include "editors/editor_follow.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/slot_cursors.h"
#include "model/time_ruler.h"
#include "model/editors_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"

namespace {

// A pane's rows: an arrow moves one, a page area an octave's twelve.
constexpr int32_t kPaneLineRows = 1, kPanePageRows = 12;

// Searches just the panes in use; -1 makes EditorVerticalScroll refuse the bar.
int16_t PaneOfBar(HWND bar) {
  for (int16_t i = 0; i < EditorPaneCount(); ++i)
    if (gEditorLaneWindows[i] == bar) return i;
  return -1;
}

// The pointer may now lie over something else: the frame chooses its shape
// again, as after a move.
void RefreshPointerShape() {
  const HWND editor = gGraphicEditorWindow->window;
  const HWND frame = GetParent(editor);
  // Posted, not sent, so the frame handles it after the scroll has returned; the parameters are
  // those of a mouse move over the editor's client area.
  if (frame != 0) PostMessage(frame, WM_SETCURSOR, WPARAM(editor), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

}  // namespace

bool ScrollEditorInTime(int32_t delta) {
  NoteUserScrolled();
  const bool shown = GraphicEditorShown();
  // The cursors go before the view moves: none stays over the new view.
  if (shown) {
    SetPortToWindow(gGraphicEditorWindow);
    EraseAllSlotCursors();
  }
  // A hidden editor still moves its view; only the drawing is left out.
  const bool moved = ScrollEditorByAndRemember(delta);
  if (moved && shown) RedrawWindowWith(gGraphicEditorWindow, DrawGraphicEditor);
  return moved;
}

bool EditorHorizontalScroll(int16_t part, int32_t thumb) {
  // At least 1, so that a page request still moves when the bar reports no page.
  const int32_t page = std::max(GetScrollBarPage(gGraphicEditorWindow, 0, kAxisHorizontal), 1);
  switch (part) {
    case kPartLineUp: return ScrollEditorInTime(-EditorLineScrollStep());
    case kPartLineDown: return ScrollEditorInTime(EditorLineScrollStep());
    case kPartPageUp: return ScrollEditorInTime(-page);
    case kPartPageDown: return ScrollEditorInTime(page);
    // The thumb is a position and is turned into a distance: thumb 500 with the bar at 420 scrolls
    // by 80.
    case kPartThumb: return ScrollEditorInTime(thumb - gEditors.GetEditorScrollValue());
    default: return false;
  }
}

bool EditorVerticalScroll(HWND bar, int16_t part, int32_t thumb) {
  if (!GraphicEditorShown() || bar == 0 || PaneOfBar(bar) < 0) return false;
  const int32_t value = GetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical);
  int32_t wanted = value;
  switch (part) {
    case kPartLineUp: wanted -= kPaneLineRows; break;
    case kPartLineDown: wanted += kPaneLineRows; break;
    case kPartPageUp: wanted -= kPanePageRows; break;
    case kPartPageDown: wanted += kPanePageRows; break;
    case kPartThumb: wanted = thumb; break;
    default: return false;
  }
  // The inner max keeps the upper limit from falling below 0, which std::clamp needs. A page up
  // from row 5 wants -7 and ends at 0.
  wanted = std::clamp(wanted, 0, std::max(0, GetScrollBarMax(gGraphicEditorWindow, bar, kAxisVertical)));
  if (wanted == value) return false;
  // The pane's rows are drawn from its bar.
  SetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical, wanted);
  InvalidateWindowContent(gGraphicEditorWindow);
  RefreshPointerShape();
  return true;
}

void ScrollEditorByPage(int32_t direction) {
  if (GraphicEditorShown()) EditorHorizontalScroll(direction < 0 ? kPartPageUp : kPartPageDown, 0);
}

void ScrollEditorByStep(int32_t direction) {
  if (GraphicEditorShown()) EditorHorizontalScroll(direction < 0 ? kPartLineUp : kPartLineDown, 0);
}

void ScrollCurrentPaneByLine(int32_t direction) {
  const int16_t slot = gCurrentEditorTrackSlot;
  if (!GraphicEditorShown() || slot < 0 || slot >= kEditorTrackSlotCount) return;
  // Unlike a scroll in time, this counts as the user's only when the rows really moved.
  if (EditorVerticalScroll(gEditorLaneWindows[slot], direction < 0 ? kPartLineUp : kPartLineDown, 0))
    NoteUserScrolled();
}
