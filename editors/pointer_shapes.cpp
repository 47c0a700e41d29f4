// The pointer's shape over the program's windows. In the graphic editor's
// lanes it is the current tool's; the copy modifier over a selected
// track's pane inside the edit range shows the hand of a copy. Moving over
// a drum pane marks the row under the pointer. Elsewhere the arrow.
#include <cstdint>

#include "core/ui_hooks.h"
#include "editors/drum_row_marking.h"
#include "editors/editor_clicks.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "model/current_state.h"
#include "model/lane_kinds.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "platform/draw/port.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/cursors.h"
#include "ui/window_records.h"

namespace {

// The tools' cursors by palette index; the tools not listed show the arrow.
constexpr int16_t kPencilCursor = 5;     // the program's cursor 502
constexpr int16_t kBarMoveCursor = 17;   // the program's cursor 506
constexpr int16_t kSprayCursor = 1053;

int16_t ToolCursor(int16_t tool) {
  switch (tool) {
    case kToolPencil: return kPencilCursor;
    case kToolBarMove: return kBarMoveCursor;
    case kToolSpray: return kSprayCursor;
    default: return kCursorArrow;
  }
}

// The cursor over the editor at `where` (its local coordinates).
int16_t EditorPointerCursor(Point where, uint16_t modifiers) {
  for (int16_t slot = 0; slot < EditorPaneCount(); ++slot) {
    const Rect lane = EditorLaneRect(slot);
    if (where.v < lane.top || where.v >= lane.bottom) continue;
    // The header column left of the events is the panes' own.
    if (where.h < lane.left || where.h >= lane.right) return kCursorArrow;
    const EditorTrackSlot entry = EditorSlotEntry(slot);
    const Track* track = entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
    if ((modifiers & kModifierOption) != 0 && track != nullptr && IsTrackSelected(track)) {
      const int32_t tick = EditorXToClocks(where.h, false);
      if (tick >= gSelectionStartTick && tick < gSelectionEndTick) return kCursorHand;
    }
    return ToolCursor(gNoteFilterMode);
  }
  return kCursorArrow;
}

}  // namespace

bool ChoosePointerShape(HWND window, int16_t* cursor) {
  // A drag holding the mouse shows its own pointer.
  if (GetCapture() != 0) return false;
  WindowRecord* editor = gGraphicEditorWindow;
  TbPort* port = editor == nullptr ? nullptr : editor->port;
  if (port == nullptr) return false;
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  if (window != editor->window) {
    // Left the editor: no row stays marked.
    ForgetDrumRowUnderMouse();
    TbPortFlush(port);
    TbPortCurrentSet(saved);
    return false;
  }
  // The pointer where the event record has it (in screen coordinates),
  // read again neither from the input, whose queue would be pumped inside
  // this message, nor into gMousePoint, which a press under way keeps.
  POINT at{gEventRecord.where.h, gEventRecord.where.v};
  ScreenToClient(editor->window, &at);
  const Point where{int16_t(at.y + port->portRect.top), int16_t(at.x + port->portRect.left)};
  const int16_t chosen = EditorPointerCursor(where, gEventRecord.modifiers);
  TrackDrumRowUnderMouse(where.v);
  TbPortFlush(port);
  TbPortCurrentSet(saved);
  if (cursor != nullptr) *cursor = chosen;
  SetCursorKind(chosen);
  return true;
}
