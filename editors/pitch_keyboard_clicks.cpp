#include "editors/pitch_keyboard_clicks.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "editors/current_track_sends.h"
#include "editors/drum_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_window_hooks.h"
#include "editors/follow_views.h"
#include "editors/lane_parameters.h"
#include "editors/pitch_grid.h"
#include "generators/scale_steps.h"
#include "midi/clock/timed_events.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/lane_kinds.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "platform/memory.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// A note whose length is still open.
constexpr uint16_t kOpenNoteLength = 0xFFFF;
// Platform ticks between two looks at the pointer while a key is held.
constexpr uint32_t kKeyPollTicks = 2;
// The pitch of a key stepped off either end of the MIDI range: like the
// keys above 127 it sounds nothing.
constexpr uint8_t kSilentKeyPitch = 0xFF;

void EndKeyboardNote(NoteEvent note) {
  note.status = uint8_t(kNoteOffStatus | (note.status & kStatusChannelMask));
  AuditionKeyboardNote(note);
}

// A drum pane's row: picked, and unless shift is held its drum played for
// a quarter note through the track's own preview.
void ClickDrumRowKeys(uint16_t modifiers) {
  int32_t row = 0;
  Handle drums = 0;
  if (PickDrumRowAtPointer(true, &row, &drums) != kDrumPickRow) return;
  if ((modifiers & kModifierShift) != 0) return;
  const auto* set = static_cast<const DrumSet*>(TbHandleDeref(drums));
  if (set == nullptr) return;
  NoteEvent note = KeyboardNoteTemplate();
  note.pitch = uint8_t(set->rowToPitch[row] & kMidiDataMask);
  note.velocity = uint8_t(std::clamp<int32_t>(gEditorWindows.KeyboardVelocity(), 1, kMidiDataMask));
  note.duration = uint16_t(ClampNoteDuration(gDocClocksPerQuarter));
  AuditionNoteOnCurrentTrack(note);
}

// A note pane's keys: the key under the pointer sounds until the pointer
// leaves it or the button comes up.
void PlayKeysUnderPointer(int16_t slot, uint16_t modifiers) {
  const Rect lane = EditorLaneRect(slot);
  const Rect strip = KeyboardStripRect(lane);
  const int32_t axisTop = PitchAxisTop(lane.top, NotePaneFirstRow(slot));
  const bool byScale = (modifiers & kModifierShift) != 0;
  if (byScale) LoadCurrentScale();
  const int16_t firstKey = PitchAtY(axisTop, gMousePoint.v);
  int16_t key = -1;
  NoteEvent sounding{};
  bool held = true;
  while (held) {
    const int16_t under = PitchAtY(axisTop, gMousePoint.v);
    if (under != key) {
      if (key >= 0) EndKeyboardNote(sounding);
      key = under;
      sounding = KeyboardNoteTemplate();
      const int32_t pitch = byScale ? StepPitchInCurrentScale(firstKey, key - firstKey, false) : key;
      sounding.pitch = pitch >= 0 && pitch <= kTopPitchRow ? uint8_t(pitch) : kSilentKeyPitch;
      sounding.velocity =
          KeyVelocityAt(strip.left, strip.right, gMousePoint.h, gEditorWindows.KeyboardVelocity());
      AuditionKeyboardNote(sounding);
    } else {
      RunFollowViewIdle();
    }
    held = HoldButtonForTicks(kKeyPollTicks);
    UpdateMousePosition();
  }
  if (key >= 0) EndKeyboardNote(sounding);
}

}  // namespace

NoteEvent KeyboardNoteTemplate() {
  NoteEvent note{};
  note.status = uint8_t(kEventKindNote | CurrentTrackChannel());
  note.releaseVelocity = kDefaultReleaseVelocity;
  note.marker = kEventLongMarker;
  note.duration = kOpenNoteLength;
  return note;
}

void AuditionKeyboardNote(const NoteEvent& note) {
  if (note.pitch > kMidiDataMask) return;
  const bool start = (note.status & kStatusKindMask) == kEventKindNote;
  if (start) {
    int32_t port = 0, type = 0, channel = 0;
    GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
    gEditors.MaybeStartPlaybackFollow(port, type);
  }
  const auto status = uint8_t((start ? kEventKindNote : kNoteOffStatus) | CurrentTrackChannel());
  SendToCurrentTrack(status, note.pitch, start ? note.velocity : note.releaseVelocity);
}

uint8_t KeyVelocityAt(int16_t stripLeft, int16_t stripRight, int16_t x, int32_t keyboardVelocity) {
  const int32_t width = std::max(1, stripRight - stripLeft);
  const int32_t across = std::clamp(x - stripLeft + 1, 1, width);
  return uint8_t(std::clamp(MulDivRounded(keyboardVelocity, across, width), 1, kMidiDataMask));
}

void ClickPitchKeyboard(uint16_t modifiers) {
  const int16_t slot = gCurrentEditorTrackSlot;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  // An EFX lane has no keys: its column opens the chooser of the parameter
  // the lane shows, on a bus's pane as on a track's.
  if (entry.laneKind == kLaneEffect) {
    ChooseLaneParameter();
    return;
  }
  if (entry.slotKind != kSlotTrack) return;
  if (gCurrentTrackNumber != entry.trackNumber) SelectTrackNumber(entry.trackNumber);
  if (IsDrumLaneKind(entry.laneKind)) {
    ClickDrumRowKeys(modifiers);
  } else if (IsNoteLaneShown(entry.laneKind)) {
    PlayKeysUnderPointer(slot, modifiers);
  }
}
