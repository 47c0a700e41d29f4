#include "editors/pencil_tool.h"

#include <algorithm>
#include <cstdlib>

#include "core/ui_hooks.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/pitch_grid.h"
#include "editors/press_undo.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_list_edits.h"
#include "generators/chord_voicing.h"
#include "midi/clock/timed_events.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/time_ruler.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/time.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"

namespace {

constexpr uint8_t kHighestVelocity = 127;

// The notes the undoable step of a press paints first (the operations take
// no arguments).
struct PendingPaint {
  int32_t time;
  uint8_t pitch, velocity;
  bool chord;
  int32_t lastTick;
} gPaint{};

int32_t PaintNotes() {
  uint8_t pitches[kMaxChordNotes] = {gPaint.pitch};
  const int32_t count = gPaint.chord ? VoiceCurrentChord(gPaint.pitch, pitches) : 1;
  int32_t last = 0;
  for (int32_t k = 0; k < count; ++k)
    last = std::max(last, InsertNoteAtGrid(pitches[k], gPaint.time, gPaint.velocity, false, CurrentPageSwing()));
  return last;
}
void PaintPendingNotes() {
  SetCurrentUndoKind(kUndoKindInsert);
  gPaint.lastTick = PaintNotes();
}
void DeleteCurrentNote() {
  SetCurrentUndoKind(kUndoKindDelete);
  EditCurrentTrackList(DeleteCurrentEvent);
}

void ChangedNotes() {
  gDocumentDirty = 1;
  EditCurrentTrackList(DeselectTrackEvents);
  gEditors.MarkEditorSlotsDirty();
  if (GraphicEditorShown()) InvalidateWindowContent(gGraphicEditorWindow);
}

// Paints at a time unless the pitch has a note there; false when the undo
// step could not be opened.
bool PaintAt(PressUndo* undo, int32_t time, int16_t pitch, bool chord) {
  if (NoteOfPitchAtTime(time, pitch)) return true;
  // A note left no length paints nothing: no undo step for it.
  if (NoteLengthToInsert(SnapEditorTime(time, true), CurrentPageSwing(), -1) == 0) return true;
  gPaint = {time, uint8_t(pitch), gStepVelocity, chord, 0};
  return undo->Run(PaintPendingNotes);
}

// Whether to make another pass: while the button is held, and once more
// after its release, so that where it was released counts.
bool Held(bool* held) {
  if (!*held) return false;
  *held = HoldButtonForTicks(1);
  return true;
}

}  // namespace

bool NoteOfPitchAtTime(int32_t time, int16_t pitch) {
  if (pitch < 0 || pitch > kHighestMidiPitch) return false;
  return FindNoteInCurrentTrack(SnapEditorTime(time, true), uint8_t(pitch)) != nullptr;
}

int32_t InsertNoteAtGrid(uint8_t pitch, int32_t time, uint8_t velocity, bool audition, int16_t swing) {
  const int32_t tick = SnapEditorTime(time, true);
  if (InsertNoteEvent(tick, pitch, velocity, swing, -1) != noErr) return 0;
  if (audition) AuditionNoteOnCurrentTrack();
  const auto* note = reinterpret_cast<const NoteEvent*>(&gEventTemplate);
  return tick + note->duration - 1;
}

int32_t PencilTool(bool velocityMode) {
  const int32_t savedQuantize = gQuantizeLength;
  const int16_t slot = gCurrentEditorTrackSlot;
  const bool chord = (gEventRecord.modifiers & kModifierCommand) != 0;
  PressUndo undo;
  bool held = true;
  bool first = true;
  int32_t lastTime = -1;
  int16_t lastPitch = -1;
  uint32_t restingSince = TbTicks();
  // The first pass is at the press (gMousePoint), the others where the
  // pointer is.
  do {
    if (!first) UpdateMousePosition();
    const int16_t pitch = PitchAtPaneY(slot, gMousePoint.v);
    if (gMousePoint.h < gEditorTimeOrigin) {
      // The keyboard strip: a note at the insertion point, which advances.
      if (first && !velocityMode) {
        if (gQuantizeLength > int32_t(gStepNoteLength)) gQuantizeLength = int32_t(gStepNoteLength);
        if (EnterStepNote(uint8_t(pitch), gStepVelocity) == noErr) AdvanceStepEntry();
      }
      first = false;
      continue;
    }
    const int32_t t = SnapEditorTime(EditorXToClocks(gMousePoint.h, true), true);
    int16_t value = 0;
    if (first && HitTestLaneEvents(kHitNotes, &value) == kLaneHitNote) {
      // A press on a note takes it away; the press paints nothing more.
      if (!velocityMode && undo.Run(DeleteCurrentNote)) ChangedNotes();
      first = false;
      lastTime = t;
      lastPitch = pitch;
      restingSince = UINT32_MAX;
      continue;
    }
    first = false;
    if (t == lastTime && pitch == lastPitch) {
      // Resting on the note just painted: its velocity rises.
      const uint32_t held = restingSince == UINT32_MAX ? 0 : TbTicks() - restingSince;
      NoteEvent* note = held > kVelocityHoldTicks ? FindNoteInCurrentTrack(t, uint8_t(pitch)) : nullptr;
      if (note != nullptr) {
        const int32_t rise = std::max<int32_t>(1, int32_t((held - kVelocityHoldTicks) / kVelocityRiseDivisor));
        EditCurrentTrackList(
            [&] { note->velocity = uint8_t(std::clamp<int32_t>(note->velocity + rise, 0, kHighestVelocity)); });
        ChangedNotes();
      }
      continue;
    }
    if (velocityMode) continue;
    // From the last note to the pointer, one note per grid step.
    const int32_t step = std::max(1, int32_t(GridLengthAt(t, CurrentPageSwing())));
    const int32_t stride = t > lastTime ? step : -step;
    bool painted = true;
    if (gSnapToGridOn && lastTime > 0 && std::abs(t - lastTime) > step)
      for (int32_t at = lastTime + stride; painted && (stride > 0 ? at < t : at > t); at += stride)
        painted = PaintAt(&undo, at, pitch, chord);
    if (painted) PaintAt(&undo, t, pitch, chord);
    ChangedNotes();
    lastTime = t;
    lastPitch = pitch;
    restingSince = TbTicks();
  } while (Held(&held));
  gQuantizeLength = savedQuantize;
  return savedQuantize;
}
