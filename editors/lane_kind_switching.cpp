// Validating and switching the lane kind of the current pane.
#include "editors/lane_kind_switching.h"

#include <bitset>

#include "audio/engine_start.h"
#include "editors/drum_popups.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/automation_lanes.h"
#include "editors/editor_rows.h"
#include "editors/lane_kinds.h"
#include "model/current_state.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/device_types.h"
#include "model/event_list.h"
#include "model/editors_hooks.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "plugins/plugin_instance.h"

namespace {

constexpr int16_t kLowestController = 0, kHighestController = 127;
constexpr uint8_t kEventKindMask = 0xF0;
// Without a controller of its own a lane shows the modulation wheel.
constexpr int16_t kFirstChoiceController = 1;

// A drum view needs the track's drum set: the one its instrument uses (the
// track's own when the instrument has none), else one built from the
// stored sets (the factory sets copied in when there are none) with a row
// for every pitch its notes use. Pitches past the last row are refused and
// the user told.
bool EnsureTrackDrumSet(Track* track, uint8_t kind) {
  if (track == nullptr) return false;
  if (track->drumSet == 0) InstallFactoryDrumSets();
  int32_t refused = 0;
  if (ApplyDrumNamesForOutput(track, &refused) != noErr) return track->drumSet != 0;
  // The polyrhythm lane edits the rows' settings: rows that have none yet
  // get their class's.
  if (kind == kLaneDrumPolyrhythms) ClassifyUnsetDrumRows(track->drumSet);
  if (refused > 0) ShowDrumMessage(kDrumRowsFullString);
  return true;
}

// A pane turned to the note lane: a track no drum pane shows any more
// drops its drum set when the set holds nothing of the user's (the next
// drum pane builds it again, with the instrument's names then in force);
// a set with the user's own row order, row settings, mute, solo or tall
// rows stays with the track.
void DropDrumSetLeftUnshown(Track* track) {
  if (track == nullptr || track->drumSet == 0) return;
  for (int16_t n = 0; n < gEditorTrackSlotCount; ++n) {
    const EditorTrackSlot* pane = EditorSlotAt(n);
    if (pane != nullptr && pane->slotKind == kSlotTrack && pane->trackNumber == track->number &&
        IsDrumLaneKind(pane->laneKind))
      return;
  }
  bool used[kDrumPitchCount] = {};
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t endOffset = 0;
  if (block.start != nullptr && CheckEventList(block.start, block.end, &endOffset) != noErr) return;
  for (const uint8_t* at = block.start; at != nullptr && at < block.start + endOffset;) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    at += GetEventLength(e);
    if ((e->status & 0xF0) == kEventKindNote) used[reinterpret_cast<const NoteEvent*>(e)->pitch & 0x7F] = true;
  }
  if (DrumSetHoldsOnlyBuiltRows(*static_cast<const DrumSet*>(TbHandleDeref(track->drumSet)), used))
    FreeTrackDrumSet(track);
}

bool TrackAudioCapable(const Track* track) {
  if (track == nullptr) return false;
  Track* saved = gCurrentTrack;
  gCurrentTrack = const_cast<Track*>(track);
  const bool capable = IsTrackAudioCapable();
  gCurrentTrack = saved;
  return capable;
}

uint8_t ValidateForOutput(uint8_t slotKind, int16_t kind) {
  if (slotKind == kSlotMaster) return kLaneMasterVolume;
  if (kind == kLaneAudioVolume || kind == kLaneAudioPan) return uint8_t(kind);
  const OutputChannel* output = SlotOutputChannel(slotKind);
  return output != nullptr && OutputHasChain(output) ? kLaneEffect : kLaneAudioVolume;
}

uint8_t ValidateForAudioTrack(const Track* track, int16_t kind) {
  if (kind > kLanePolyAfterTouch && kind != kLaneDrumBars && kind != kLaneDrumPolyrhythms) return uint8_t(kind);
  if (kind >= 0 && (TrackAudioCapable(track) || track->deviceType == kDeviceTypeRewire || IsTrackFrozen(track))) {
    return uint8_t(kind);
  }
  if (kind < 0) return kLaneAudio;
  if (kind == kLaneController) {
    const EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
    return slot != nullptr && slot->parameter == kVolumeController ? kLaneAudioVolume : kLaneAudioPan;
  }
  if (kind == kLaneAverageVelocity) return kLaneEffect;
  return kLaneAudio;
}

// The lane's controller for a controller or pitch-bend lane: the one it
// shows when the track has events of it, else the lowest one the track has
// events of, else the first choice. A lane opened on a track without
// controllers so shows the modulation wheel, not the bank select.
void ChooseLaneController(EditorTrackSlot* slot, const Track* track) {
  const std::bitset<kMidiControllerCount> used = ControllersOfTrack(track);
  if (slot->parameter >= kLowestController && slot->parameter <= kHighestController && used.test(size_t(slot->parameter))) {
    return;
  }
  slot->parameter = kFirstChoiceController;
  for (int16_t n = kLowestController; n <= kHighestController; ++n) {
    if (used.test(size_t(n))) {
      slot->parameter = n;
      return;
    }
  }
}

}  // namespace

std::bitset<kMidiControllerCount> ControllersOfTrack(const Track* track) {
  std::bitset<kMidiControllerCount> used;
  if (track == nullptr || track->eventList == 0) return used;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return used;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    if ((e->status & kEventKindMask) == kEventKindController) {
      used.set(reinterpret_cast<const ShortEvent*>(e)->data1 % kMidiControllerCount);
    }
    e = EventAfter(e, length);
  }
  return used;
}

// A freeze renders the track into a file that its second audio slot then
// plays; the slot stays in use until the track is thawed.
bool IsTrackFrozen(const Track* track) {
  return track != nullptr && (track->audioFlags & kTrackAudioSecondSlot) != 0;
}

uint8_t FallbackLaneKindForMidi(uint8_t kind, int16_t* controller) {
  switch (kind) {
    case kLaneAudioVolume:
    case kLaneAudioPan:
    case kLaneEffect:
    case kLaneSendVolume:
    case kLaneSendPan:
      if (TrackAudioCapable(gCurrentTrack) || kind == kLaneEffect) return kind;
      if (controller != nullptr) {
        *controller = kind == kLaneAudioVolume || kind == kLaneSendVolume ? kVolumeController : kPanController;
      }
      return kLaneController;
    case kLaneDrumBars:
    case kLaneDrumPolyrhythms:
      return kind;
    default:
      return kLaneNotes;
  }
}

uint8_t ValidateLaneKind(int16_t kind) {
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  const uint8_t slotKind = slot != nullptr ? slot->slotKind : kSlotTrack;
  if (slotKind == kSlotTempo) return kLaneTempo;
  if (slotKind == kSlotMaster || slotKind >= kSlotFirstOutput) return ValidateForOutput(slotKind, kind);
  const Track* track = gCurrentTrack;
  if (track == nullptr) return kLaneNotes;
  if (IsCurrentTrackAudioOrRouted()) return ValidateForAudioTrack(track, kind);
  if (kind < 0) return kLaneNotes;
  if (kind <= kLaneTempo) return kind == kLaneTempo ? kLaneNotes : uint8_t(kind);
  int16_t controller = -1;
  const uint8_t fallback = FallbackLaneKindForMidi(uint8_t(kind), &controller);
  if (controller >= 0 && slot != nullptr) slot->parameter = controller;
  return fallback;
}

void SetGraphicEditorLaneKind(uint8_t wanted) {
  uint8_t kind = ValidateLaneKind(wanted);
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot == nullptr) return;
  gLaneKind = kind;
  if (slot->laneKind == kind) {
    if (IsDrumLaneKind(kind)) UpdateAllLaneScrollBars();
    return;
  }
  if (IsDrumLaneKind(kind) && !EnsureTrackDrumSet(gCurrentTrack, kind)) kind = gLaneKind = kLaneNotes;
  slot->previousLaneKind = slot->laneKind;
  slot->laneKind = kind;
  if (kind == kLaneNotes && slot->slotKind == kSlotTrack) DropDrumSetLeftUnshown(GetTrackByNumber(slot->trackNumber));
  // A controller lane standing in for an audio lane keeps the controller
  // the validation chose for it.
  if (kind == kLanePitchBend || (kind == kLaneController && wanted == kLaneController)) {
    ChooseLaneController(slot, gCurrentTrack);
  }
  UpdateAllLaneScrollBars();
  ComputeEditorTimeOrigin();
  gEditors.InvalidateGraphicEditor();
}

namespace {

// A pane turned to an EFX lane shows the parameter its effect's lane
// last chose.
void ShowEffectsLaneParameter(int16_t slot) {
  const PluginInstance* effect = GetLanePlugin(slot);
  EditorTrackSlot* entry = EditorSlotAt(slot);
  if (effect == nullptr || entry == nullptr || effect->laneParameter == kNoLaneParameter) return;
  entry->parameter = effect->laneParameter;
}

}  // namespace

void ChooseCurrentPaneLaneKind(uint8_t kind) {
  const EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot == nullptr) return;
  const bool trackPane = slot->slotKind == kSlotTrack;
  const uint8_t before = slot->laneKind;
  if (trackPane) EnsureTrackForNumber();
  SetGraphicEditorLaneKind(kind);
  if (kind == kLaneEffect) ShowEffectsLaneParameter(gCurrentEditorTrackSlot);
  if (!trackPane) return;
  SetTrackLaneKind(kind, -1);
  if (kind != before) ReselectEventsOfSelectedTracks();
}

void ApplyLaneKind(uint8_t kind) {
  int16_t rows = 0;
  CountRowsOfCurrentTrack(&rows, nullptr, nullptr);
  if (rows > 1 && IsNoteLikeLaneKind(kind) != IsNoteLikeLaneKind(gLaneKind)) {
    // A track's second pane keeps its kind when the new one does not suit
    // the track: audio tracks show audio lanes, MIDI tracks MIDI lanes.
    const bool audio = IsCurrentTrackAudioOrRouted();
    if (audio != IsAudioLaneKind(kind)) return;
  }
  SetGraphicEditorLaneKind(kind);
}
