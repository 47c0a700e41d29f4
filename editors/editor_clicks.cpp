#include "editors/editor_clicks.h"

#include "editors/editor_hit_tests.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "editors/loop_brackets.h"
#include "editors/note_drags.h"
#include "editors/pencil_tool.h"
#include "editors/step_entry.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"

int16_t gNoteFilterMode = kToolArrow;

void ClickOnNote(uint16_t modifiers) {
  if (gCurrentEvent == nullptr) return;
  const uint16_t moveKeys = kModifierOption | kModifierShift;
  if ((modifiers & kModifierCommand) != 0 && (modifiers & moveKeys) == 0) {
    EditCurrentTrackList([] { gCurrentEvent->flags ^= kEventSelected; });
    RedrawEditor();
    return;
  }
  NoteDragClick(modifiers);
}

bool ArrowToolClick(uint16_t modifiers) {
  int16_t value = 0;
  if (HitTestLaneEvents(kHitNotes, &value) != kLaneHitNote) return false;
  ClickOnNote(modifiers);
  return true;
}

bool ClickInLane(uint16_t modifiers) {
  int16_t value = 0;
  switch (HitTestLaneEvents(kHitNotes | kHitVelocityStalks, &value)) {
    case kLaneHitNote: ClickOnNote(modifiers); return true;
    case kLaneHitVelocityStalk: DragNoteVelocity(); return true;
    default: return false;
  }
}

void SelectTool(int16_t index) {
  if (index == kToolArrow || index == kToolPencil) ResetHeldKeys();
  if (index == kToolStepEntry && gNoteFilterMode != kToolStepEntry) ResetStepEntry();
  gNoteFilterMode = index;
}

void HandleGraphicEditorClick(const EventRecord* click) {
  if (!GraphicEditorShown() || click == nullptr) return;
  SetPortToWindow(gGraphicEditorWindow);
  Point where = click->where;
  MapPointToPortWindow(&where, false);
  gMousePoint = where;
  int16_t slot = 0;
  if (HitTestEditorTracks(&slot) != kPaneInside) return;
  gCurrentEditorTrackSlot = slot;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  // Data lanes (the tempo's and the master's too) take the data tools.
  if (LaneToolClick(slot, gMousePoint, click->modifiers)) return;
  if (entry.slotKind != kSlotTrack) return;
  SelectTrackNumber(entry.trackNumber);
  const bool noteLane = IsNoteLaneShown(entry.laneKind);
  int16_t tool = gNoteFilterMode;
  if ((click->modifiers & kModifierOption) != 0 && noteLane) tool = kToolArrow;
  if ((click->modifiers & kModifierControl) != 0) tool = kToolForceps;
  gEditorScrollX = 0;
  if (tool == kToolArrow && ClickTrackLoopBracket(slot, gMousePoint)) return;
  switch (tool) {
    case kToolPencil:
      if (noteLane) PencilTool(false);
      break;
    case kToolStepEntry:
      // In the key column a press enters a note by mouse.
      if (noteLane && gMousePoint.h < gEditorTimeOrigin) PencilTool(false);
      break;
    case kToolArrow:
      if (noteLane) ArrowToolClick(click->modifiers);
      break;
    case kToolVelocity:
      if (noteLane && !ClickInLane(click->modifiers)) ArrowToolClick(click->modifiers);
      break;
    default: break;
  }
}

void ClickGraphicEditor(EventRecord* event) { HandleGraphicEditorClick(event); }
int16_t GraphicEditorToolMode() { return gNoteFilterMode; }
// The service pass calls it while step entry is the tool.
void GraphicEditorIdle() { StepEntryFromMidiInputs(); }
