// The drum-set switch of a track as one undoable step: the snapshot holds
// the track's list and its old set, so an undo brings both back.
#include "commands/drum_set_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/track_walks.h"
#include "docs/file_stream.h"
#include "model/current_state.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

// What the undoable step works with: the chosen set's id, the pitch map
// (identity without the remap) and the step's status.
struct DrumSetSwitch {
  int16_t id = 0;
  bool remap = false;
  uint8_t map[kDrumPitchCount] = {};
  OSErr status = noErr;
};
DrumSetSwitch gDrumSetSwitch;

// The track's notes and their polyphonic pressure take the mapped pitch.
void MapTrackPitches(Track* track, const uint8_t map[kDrumPitchCount]) {
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t endOffset = 0;
  if (block.start == nullptr || CheckEventList(block.start, block.end, &endOffset) != noErr) return;
  for (uint8_t* at = block.start; at < block.start + endOffset;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const uint8_t kind = e->status & 0xF0;
    if (kind == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      note->pitch = map[note->pitch & 0x7F];
    } else if (kind == kEventKindPolyPressure) {
      auto* pressure = reinterpret_cast<ShortEvent*>(e);
      pressure->data1 = map[pressure->data1 & 0x7F];
    }
    at += GetEventLength(e);
  }
}

void SwitchDrumSet(Track* track) {
  if (gDrumSetSwitch.remap) {
    SetUndoKindTranspose();
    MapTrackPitches(track, gDrumSetSwitch.map);
  } else {
    // Only the rows' names change.
    SetUndoKindNameEdit();
  }
  // The old rows' settings, by the pitch their drum plays from now on.
  std::vector<uint8_t> records;
  std::vector<bool> hasRecord(kDrumPitchCount, false);
  records.resize(size_t(kDrumPitchCount) * kDrumRowRecordSize);
  if (const auto* old = static_cast<const DrumSet*>(TbHandleDeref(track->drumSet)); old != nullptr) {
    for (int32_t row = 1; row <= std::min<int32_t>(old->rowCount, kMaxDrumRows); ++row) {
      const uint8_t pitch = gDrumSetSwitch.map[old->rowToPitch[row] & 0x7F];
      std::memcpy(&records[size_t(pitch) * kDrumRowRecordSize], old->rowRecords[row - 1], kDrumRowRecordSize);
      hasRecord[pitch] = true;
    }
  }
  const Handle old = track->drumSet;
  track->drumSet = 0;
  gDrumSetSwitch.status = BuildTrackDrumSet(track, gDrumSetSwitch.id, nullptr);
  if (gDrumSetSwitch.status != noErr) {
    track->drumSet = old;  // nothing to switch to: the track keeps its set
    return;
  }
  if (old != 0) TbHandleDispose(old);
  auto* set = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
  // The instrument keeps the set chosen for it.
  UseDrumSetForInstrument(int16_t(set->setId), GetCurrentInstrumentKey());
  set = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
  for (int32_t row = 1; row <= std::min<int32_t>(set->rowCount, kMaxDrumRows); ++row) {
    const uint8_t pitch = set->rowToPitch[row] & 0x7F;
    if (hasRecord[pitch])
      std::memcpy(set->rowRecords[row - 1], &records[size_t(pitch) * kDrumRowRecordSize], kDrumRowRecordSize);
  }
}

// The clock reads the track's set for its drum filter while the song plays:
// the set is swapped and the old one freed inside the track-edit bracket,
// which keeps the clock (and the engine's block in flight) off the track.
void SwitchCurrentTrackDrumSet() {
  StepTrackUnderEdit([](void*) { SwitchDrumSet(gCurrentTrack); }, nullptr);
}

}  // namespace

OSErr ChangeTrackDrumSet(int16_t id, bool remap) {
  if (gCurrentTrack == nullptr) return kErrParam;
  gDrumSetSwitch = DrumSetSwitch{};
  gDrumSetSwitch.id = id;
  for (int32_t p = 0; p < kDrumPitchCount; ++p) gDrumSetSwitch.map[p] = uint8_t(p);
  // A set that cannot be had leaves everything as it is, with no undo step.
  OSErr err = noErr;
  const Handle next = LoadStoredDrumSet(id, &err);
  if (next == 0) return err;
  if (remap && gCurrentTrack->drumSet != 0) {
    const auto* from = static_cast<const DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
    const auto* to = static_cast<const DrumSet*>(TbHandleDeref(next));
    DrumRemapTable(*from, *to, DrumSimilarityWeights(), gDrumSetSwitch.map);
    gDrumSetSwitch.remap = true;
  }
  TbHandleDispose(next);
  if (RunUndoableCurrentTrack(SwitchCurrentTrackDrumSet) == 0) return kErrMemFull;
  gEditors.RedrawTrackViews(false);
  return gDrumSetSwitch.status;
}

void WriteDrumMapNoteNames(int32_t deviceType, int32_t port) {
  const std::string lines = InstrumentDrumNoteNameLines(PortInstrumentKey(uint8_t(deviceType), uint16_t(port)));
  // A write error stays in the file layer's state for the writer to report.
  if (!lines.empty()) WriteCurrentFile(lines.data(), int32_t(lines.size()));
}
