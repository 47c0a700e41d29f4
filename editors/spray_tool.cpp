#include "editors/spray_tool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/ui_hooks.h"
#include "editors/drum_lanes.h"
#include "editors/drum_rows.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/pitch_grid.h"
#include "editors/press_undo.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_list_edits.h"
#include "generators/keyboard_window.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list_selection.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/undo_menu.h"
#include "platform/time.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// Until the user sets them: notes of the editor's length within an eighth
// of the pointer and four scale steps of its pitch, at moderate to strong
// velocities.
constexpr int32_t kDefaultSprayInterval = kDefaultClocksPerQuarter / 2;
constexpr uint8_t kDefaultSprayPitchInterval = 8;  // degrees x 2: four steps either way
constexpr uint16_t kDefaultSpraySoftest = 64, kDefaultSprayLoudest = 110;

SprayToolSettings DefaultSprayTool() {
  SprayToolSettings tool;
  tool.notes.flagsB = kSprayConstrainToScale | kSprayEditorDuration;
  tool.notes.maximumInterval = kDefaultSprayInterval;
  tool.notes.pitchInterval = kDefaultSprayPitchInterval;
  tool.notes.velocityFrom = kDefaultSpraySoftest;
  tool.notes.velocityTo = kDefaultSprayLoudest;
  return tool;
}

}  // namespace

SprayToolSettings gSprayTool = DefaultSprayTool();

namespace {

// The note the undoable step of a stroke inserts next (the operations take
// no arguments).
struct PendingSpray {
  SprayedNote note;
  OSErr status;
} gSpray{};

void InsertSprayedNote() {
  SetCurrentUndoKind(kUndoKindInsert);
  gSpray.status = InsertNoteEvent(gSpray.note.time, gSpray.note.pitch, gSpray.note.velocity, CurrentPageSwing(),
                                  gSpray.note.length);
}

int32_t SnapWithLength(int32_t time, int32_t length) { return SnapToCurrentGrid(time, true, float(length), true); }

// Whether to make another pass: while the button is held, and once more
// after its release, so that where it was released counts.
bool StrokeHeld(bool* held) {
  if (!*held) return false;
  *held = HoldButtonForTicks(1);
  return true;
}

uint32_t SpeedTicks(uint8_t flagsB) {
  const uint32_t speed = (flagsB & kSpraySpeedMask) >> kSpraySpeedShift;
  return kSpraySpeedTicks[std::min<uint32_t>(speed, std::size(kSpraySpeedTicks) - 1)];
}

}  // namespace

int32_t SprayTool() {
  const int16_t slot = gCurrentEditorTrackSlot;
  if (gCurrentTrack == nullptr || gMousePoint.h < gEditorTimeOrigin) return 0;
  const TransposeScale& scale = gSprayTool.scale.count > 0 ? gSprayTool.scale : kChromaticScale;
  const auto editorLength = std::max<int32_t>(1, int32_t(gStepNoteLength));
  const uint32_t interval = SpeedTicks(gSprayTool.notes.flagsB);
  PressUndo undo;
  bool held = true, first = true, anySprayed = false;
  uint32_t lastSprayAt = 0;
  int32_t sprayed = 0;
  do {
    if (!first) UpdateMousePosition();
    const uint32_t now = TbTicks();
    if (!first && now - lastSprayAt < interval) continue;
    first = false;
    SprayPointer pointer{EditorXToClocks(gMousePoint.h, true), PitchAtPaneY(slot, gMousePoint.v), 0, nullptr};
    DrumRowLayout layout{};
    if (int32_t row = 0; DrumRowAtPaneY(slot, gMousePoint.v, &row, &layout)) {
      pointer.row = row;
      pointer.drums = layout.set;
    }
    gSpray.note = SprayNote(gSprayTool.notes, pointer, scale, gSprayTool.key, editorLength, SnapWithLength);
    lastSprayAt = now;
    if (gSpray.note.rest) {
      // A rest sprays nothing: the step-entry point moves past it.
      gSelectionStartTick = gSpray.note.time;
      InsertStepRest();
      continue;
    }
    if (!undo.Run(InsertSprayedNote)) break;
    if (gSpray.status != noErr) continue;
    ++sprayed;
    anySprayed = true;
    gEditors.MarkEditorSlotsDirty();
    gEditors.InvalidateGraphicEditor();
  } while (StrokeHeld(&held));
  SetRangeTicks(gSelectionEndTick, gSelectionEndTick);
  if (anySprayed) {
    EditCurrentTrackList(DeselectTrackEvents);
    gDocumentDirty = 1;
    gEditors.InvalidateGraphicEditor();
  }
  return sprayed;
}
