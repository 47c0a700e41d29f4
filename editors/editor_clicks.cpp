#include "editors/editor_clicks.h"

#include <cstdlib>

#include "core/win32_helpers.h"
#include "editors/audio_lane_clicks.h"
#include "editors/bar_line_drag.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/drum_lanes.h"
#include "editors/editor_window_hooks.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/header_band_clicks.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "editors/loop_brackets.h"
#include "editors/marker_drag.h"
#include "editors/note_drags.h"
#include "editors/pane_header_clicks.h"
#include "editors/pencil_tool.h"
#include "editors/pitch_keyboard_clicks.h"
#include "editors/position_readout.h"
#include "editors/spray_tool.h"
#include "editors/selection_drag.h"
#include "editors/selection_drop.h"
#include "editors/slot_cursors.h"
#include "editors/step_entry.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/rect.h"
#include "platform/win/manager/input.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"

int16_t gNoteFilterMode = kToolArrow;

namespace {

// What the press being handled is: where and when it came, whether it
// came soon enough after the last one and near enough to it to count as a
// double click, and whether it lies in the ruler.
struct EditorPress {
  Point where{};
  uint32_t when = 0;
  bool doubleClick = false;
  bool inRuler = false;
};
EditorPress gPress;
EditorPress gLastPress;
// A press this far left of the time origin is the key column's.
constexpr int16_t kKeyColumnGap = 2;

bool PressInKeyColumn() { return gMousePoint.h < gEditorTimeOrigin - kKeyColumnGap; }

// The note the last press on a note hit, by its place: a second press on
// the same note's place soon after opens the Note Edit dialog.
struct PressedNote {
  int32_t time = 0;
  uint8_t pitch = 0;
  bool valid = false;
};
PressedNote gLastPressedNote;

bool IsDoubleClickAfter(const EditorPress& last, const EditorPress& now) {
  return IsSecondPressOfDoubleClick(last.where, last.when, now.where, now.when);
}

PressedNote CurrentNotePlace() {
  const auto* note = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  return PressedNote{note->time, note->pitch, true};
}

void OpenNoteEdit() {
  gLastPressedNote = PressedNote{};
  gEditorWindows.OpenNoteEditDialog();
  RedrawEditor();
}

// A frozen track plays its rendering, so its notes are left alone: the
// note tools refuse it and tell why in the readout.
bool RefusedOnFrozenTrack() {
  if (!IsTrackFrozen(gCurrentTrack)) return false;
  DrawReadoutField(EditorMouseXToClocks(), kReadoutNoPitch, kReadoutFrozen, kReadoutNoValue, false);
  return true;
}

// A tool's press in a pane, or the arrow's in the ruler.
void ClickWithTool(uint16_t modifiers) {
  // The ruler selects time whatever the current lane shows.
  if (gPress.inRuler) {
    ArrowToolClick(modifiers);
    return;
  }
  // A drum pane's header column holds its rows' mute and solo cells.
  if (ClickDrumRowHeader(gCurrentEditorTrackSlot, gMousePoint)) return;
  // An EFX lane's key column belongs to no data tool: it chooses what the
  // lane shows, whatever the tool.
  if (PressInKeyColumn() && EditorSlotEntry(gCurrentEditorTrackSlot).laneKind == kLaneEffect) {
    ClickPitchKeyboard(modifiers);
    return;
  }
  // Data lanes (the tempo's and the master's too) take the data tools.
  if (LaneToolClick(gCurrentEditorTrackSlot, gMousePoint, modifiers)) return;
  const EditorTrackSlot entry = EditorSlotEntry(gCurrentEditorTrackSlot);
  if (entry.slotKind != kSlotTrack) return;
  const bool noteLane = IsNoteLaneShown(entry.laneKind);
  int16_t tool = gNoteFilterMode;
  if ((modifiers & kModifierOption) != 0 && noteLane) tool = kToolArrow;
  if ((modifiers & kModifierControl) != 0) tool = kToolForceps;
  // The audio lane's regions are no notes: the note tools act as the arrow.
  const bool audioLane = entry.laneKind == kLaneAudio;
  if (audioLane && (tool == kToolPencil || tool == kToolStepEntry || tool == kToolForceps || tool == kToolVelocity ||
                    tool == kToolSpray)) {
    tool = kToolArrow;
  }
  if (tool == kToolArrow && ClickTrackLoopBracket(gCurrentEditorTrackSlot, gMousePoint)) return;
  if (tool == kToolArrow && audioLane &&
      ClickAudioLane(gCurrentEditorTrackSlot, gMousePoint, gPress.doubleClick, modifiers)) {
    return;
  }
  if (!noteLane && !audioLane) return;
  switch (tool) {
    case kToolPencil:
      if (!RefusedOnFrozenTrack()) PencilTool(false);
      break;
    case kToolStepEntry:
      // In the key column a press enters a note by mouse.
      if (gMousePoint.h < gEditorTimeOrigin) {
        if (!RefusedOnFrozenTrack()) PencilTool(false);
      } else {
        ArrowToolClick(modifiers);
      }
      break;
    case kToolForceps: {
      // The arrow's press selecting by pitch rows while it lasts.
      const int16_t kept = gNoteFilterMode;
      gNoteFilterMode = kToolForceps;
      ArrowToolClick(modifiers);
      gNoteFilterMode = kept;
      break;
    }
    case kToolVelocity:
      if (RefusedOnFrozenTrack()) break;
      // A drum pane has no stalks: its strikes take the drag themselves.
      if (IsDrumLaneKind(entry.laneKind) ? !DragStrikeVelocity() : !ClickInLane(modifiers)) ArrowToolClick(modifiers);
      break;
    case kToolBarMove:
      if (!ClickBarLine()) ArrowToolClick(modifiers);
      break;
    case kToolArrow: ArrowToolClick(modifiers); break;
    case kToolSpray:
      if (!RefusedOnFrozenTrack()) SprayTool();
      break;
    default: break;
  }
}

// A press with the copy modifier inside the edit range carries the
// selection off once the pointer moves; let go unmoved it is the arrow's
// ordinary press. True when the selection was dragged.
bool CarrySelectionOff(uint16_t modifiers) {
  const int32_t pressed = EditorMouseXToClocks();
  if (!EditCopyModifierState(modifiers) || !IsTimeInSelection(EditorXToClocks(gMousePoint.h, true))) return false;
  const Point from = gMousePoint;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    if (gMousePoint.h != from.h || gMousePoint.v != from.v) {
      DragSelectionOut(pressed);
      return true;
    }
    if (!HoldButtonForTicks(1)) break;
  }
  gMousePoint = from;
  return false;
}

// The box left of the ruler: a press let go inside adds a pane below the
// last one.
void ClickAddPaneBox() {
  const int16_t last = int16_t(EditorPaneCount() - 1);
  gScratchRect = AddPaneBoxRect();
  if (!PressEditorBox()) return;
  const Rect pane = EditorSlotRect(last);
  if (AddPane(int16_t((pane.top + pane.bottom) / 2), -1, false)) RedrawEditor();
}

}  // namespace

void ClickOnNote(uint16_t modifiers) {
  if (gCurrentEvent == nullptr || IsTrackFrozen(gCurrentTrack)) return;
  const PressedNote place = CurrentNotePlace();
  const bool sameNote = gLastPressedNote.valid && gLastPressedNote.time == place.time &&
                        gLastPressedNote.pitch == place.pitch;
  if ((modifiers & kModifierControl) != 0 || (gPress.doubleClick && sameNote)) {
    OpenNoteEdit();
    return;
  }
  gLastPressedNote = place;
  const uint16_t moveKeys = kModifierOption | kModifierShift;
  if ((modifiers & kModifierCommand) != 0 && (modifiers & moveKeys) == 0) {
    EditCurrentTrackList([] { gCurrentEvent->flags ^= kEventSelected; });
    RedrawEditor();
    return;
  }
  NoteDragClick(modifiers);
  // A press that dragged the note away is no first half of a double click.
  UpdateMousePosition();
  if (std::abs(gMousePoint.h - gPress.where.h) > kDoubleClickSlop ||
      std::abs(gMousePoint.v - gPress.where.v) > kDoubleClickSlop) {
    gLastPressedNote = PressedNote{};
  }
}

bool ArrowToolClick(uint16_t modifiers) {
  if (PressInKeyColumn()) {
    if (gPress.inRuler) return false;
    ClickPitchKeyboard(modifiers);
    return true;
  }
  if (!gPress.inRuler) {
    int16_t value = 0;
    // A subsection block's press runs its drag within the hit test.
    const int16_t hit = HitTestLaneEvents(kHitNotes | kHitSubsections | kHitSysexMarks | kHitRunsBlockDrag, &value);
    if (hit == kLaneHitNote) {
      ClickOnNote(modifiers);
      return true;
    }
    if (hit != kLaneHitNothing) return true;
  }
  gLastPressedNote = PressedNote{};
  if (!gPress.inRuler && CarrySelectionOff(modifiers)) return true;
  DragEditorSelection(modifiers, gPress.inRuler);
  return true;
}

bool ClickInLane(uint16_t modifiers) {
  int16_t value = 0;
  switch (HitTestLaneEvents(kHitNotes | kHitSysexMarks | kHitVelocityStalks, &value)) {
    case kLaneHitNote: ClickOnNote(modifiers); return true;
    case kLaneHitVelocityStalk: DragNoteVelocity(); return true;
    case kLaneHitSysex: return true;
    default: return false;
  }
}

void SelectTool(int16_t index) {
  if (index == kToolArrow || index == kToolPencil) ResetHeldKeys();
  if (index == kToolStepEntry && gNoteFilterMode != kToolStepEntry) ResetStepEntry();
  gNoteFilterMode = index;
  ApplyToolSideEffects(index);
}

void ApplyToolSideEffects(int16_t index) {
  // The velocity tool works on the stalks, so it shows them whatever the
  // menu says; any other tool shows what the menu says.
  gEditorDrawVelocityStems = index == kToolVelocity ? 1 : gVelocityStems;
  const bool keepsPitchRange = index == kToolStepEntry || index == kToolForceps || index == kToolVelocity;
  if (!keepsPitchRange) ResetPitchRange();
  gEditors.InvalidateGraphicEditor();
}

namespace {
// The presses of the editor being followed (a dialog a press opens may take
// a press of its own).
int16_t gEditorPressDepth = 0;
}  // namespace

bool EditorTracksMouse() { return gEditorPressDepth > 0; }

bool EditorPressIsDoubleClick() { return gPress.doubleClick; }

void HandleGraphicEditorClick(const EventRecord* click) {
  if (!GraphicEditorShown() || click == nullptr) return;
  // Every drag a press starts runs within this call; the song chain waits
  // for its end (EditorTracksMouse).
  struct PressFollowed {
    PressFollowed() { ++gEditorPressDepth; }
    ~PressFollowed() { --gEditorPressDepth; }
  } followed;
  // A value typed into a field is applied before the click acts.
  CommitNumericEntry();
  SetPortToWindow(gGraphicEditorWindow);
  Point where = click->where;
  MapPointToPortWindow(&where, false);
  gMousePoint = where;
  const Rect window = EditorPortRect();
  if (!TbPointInRect(where, &window)) return;
  gLastPress = gPress;
  gPress = EditorPress{where, click->when, false, false};
  gPress.doubleClick = IsDoubleClickAfter(gLastPress, gPress);
  EraseAllSlotCursors();
  const uint16_t modifiers = click->modifiers;
  gEditorScrollX = 0;
  const Rect strip = MarkerStripRect(), ruler = EditorRulerRect();
  if (TbPointInRect(where, &strip)) {
    ClickMarkerStrip(gPress.doubleClick, modifiers);
    return;
  }
  gPress.inRuler = TbPointInRect(where, &ruler);
  if (gPress.inRuler || where.v >= EditorPanesTop()) {
    if (gPress.inRuler || HandlePaneHeaderClick(modifiers)) ClickWithTool(modifiers);
    return;
  }
  if (where.v < gEditorHeaderHeight) {
    HandleHeaderBandClick(modifiers);
    // The second press of a double click on the spray tool's button opens
    // its settings (the first chose the tool).
    const Rect& sprayButton = gEditorHeader.tools[kToolSpray];
    if (gPress.doubleClick && gNoteFilterMode == kToolSpray && TbPointInRect(where, &sprayButton) &&
        gDrumDialogs.RunSprayToolDialog != nullptr) {
      gDrumDialogs.RunSprayToolDialog();
    }
    return;
  }
  if (where.h < gEditorTimeOrigin) ClickAddPaneBox();
}

void ClickGraphicEditor(EventRecord* event) { HandleGraphicEditorClick(event); }
int16_t GraphicEditorToolMode() { return gNoteFilterMode; }
// The service pass calls it while step entry is the tool.
void GraphicEditorIdle() { StepEntryFromMidiInputs(); }
