// A track whose program has no name keeps a useful name: it takes its
// instrument's, and a track with neither keeps the one it had rather than
// becoming blank.
#include "editors/track_program_names.h"

#include <cstring>

#include "core/pascal_string_lists.h"
#include "docs/window_layout.h"
#include "editors/editor_views.h"
#include "editors/play_position.h"
#include "midi/files/program_names.h"
#include "midi/ports/output_type_labels.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/iterators.h"
#include "model/program_name_lists.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/track_names.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/busy_cursor.h"

namespace {

constexpr uint8_t kBankReceived = kOutputBankLsbReceived | kOutputBankMsbReceived;

OutputChannel* FirstOutputOf(const Track* track) {
  if ((ReadTrackPlayFields(track).playFlags & kTrackMultiOutput) == 0 || track->outputCount == 0) return nullptr;
  return GetOutputRecord(track->outputs[0] >> 8);
}

// The track of the first selected editor row; while the editor shows no
// track rows, the first selected track.
int32_t FirstSelectedTrackNumber() {
  const int16_t lane = gEditorLanes.FirstSelectedEditorRow(false);
  if (gEditorTrackSlots != 0 && TbHandleSize(gEditorTrackSlots) >= kEditorTrackSlotsSize && lane >= 0 &&
      lane < gEditorTrackSlotCount) {
    const EditorTrackSlot& slot = static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots))[lane];
    if (slot.slotKind == 0) return slot.trackNumber;
  }
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n)
    if (IsSelectionBitSet(&gTrackSelection, n)) return n;
  return gCurrentTrackNumber;
}

Track* TrackOfNumber(int32_t number) {
  if (number == gCurrentTrackNumber && HasCurrentTrack()) return gCurrentTrack;
  if (number < 0 || number > 255) return nullptr;
  return GetTrackByIndex(gTrackNumberMap[number]);
}

// The output's name, else the label of the track's own destination; empty
// when neither names anything.
StringPtr InstrumentNameOf(const Track* track, StringPtr out) {
  out[0] = 0;
  if (const OutputChannel* output = FirstOutputOf(track); output != nullptr && output->name[0] != 0) {
    const uint8_t length = output->name[0] < sizeof output->name ? output->name[0] : uint8_t(sizeof output->name - 1);
    std::memcpy(out, output->name, length + 1u);
    out[0] = length;
    return out;
  }
  const ConstStringPtr label = GetOutputTypeLabel(track->deviceType, track->outputPort, false, 0);
  std::memcpy(out, label, label[0] + 1u);
  return out;
}

void NameTrackAfterProgram(void*) {
  ShowProgramOfTrack(gCurrentTrackNumber);
  Str255 name;
  if (GetProgramNameForTrack(gCurrentTrack->listProgram, name) == nullptr) InstrumentNameOf(gCurrentTrack, name);
  if (name[0] != 0) SetTrackName(gCurrentTrack, name);
  AdvanceBusyCursor();
}

void NameTracksAfterPrograms() {
  SetCurrentUndoKind(kUndoKindNamesToTracks);
  // Showing a program may move an output to the list of its bank: the
  // step keeps the outputs too, so that Undo puts them back with the names.
  if (gOutputsHandle != 0) {
    UndoCopyContext context{};
    SnapshotOutputsForUndo(&context, nullptr);
  }
  ForEachSelectedTrackInPlace(NameTrackAfterProgram, nullptr);
}

}  // namespace

bool FindTrackProgramNames(int32_t* outEntry) {
  GetTrackDestination();
  int32_t entry = gCurrentTrack->programNamesCode != 0 ? FindEntryById(gCurrentTrack->programNamesCode) : -1;
  if (entry < 0) entry = FindEntryForChannel(0);
  *outEntry = entry;
  return entry >= 0;
}

void ShowProgramOfTrack(int32_t number) {
  if (number < 0) number = FirstSelectedTrackNumber();
  Track* track = TrackOfNumber(number);
  if (track == nullptr) return;
  OutputChannel* output = FirstOutputOf(track);
  if (output == nullptr) return;
  gCurrentOutputIndex = track->outputs[0] >> 8;
  track->listProgram = output->startProgram;
  if ((output->bankFlags & kBankReceived) == 0) return;
  // The bank is looked up among the lists of the output's own destination.
  gProgramDestinationType = output->slotType[0];
  gProgramDestinationPort = output->slotPort[0];
  gProgramChannel = uint8_t(output->slotChannel[0] & 15);
  if (const uint16_t id = FindEntryByBank(output->bankWord, track->programNamesCode); id != 0) {
    track->programNamesCode = id;
    output->programListId = id;
  }
}

StringPtr GetProgramNameForTrack(int32_t program, StringPtr out) {
  out[0] = 0;
  int32_t index = -1;
  if (!FindTrackProgramNames(&index)) return nullptr;
  const Handle names = ProgramEntries(gProgramNameList)[index].names;
  if (names == 0 || program < 0) return nullptr;
  GetPStringListItem(names, out, program);
  return out[0] != 0 ? out : nullptr;
}

void SetTrackNamesFromPrograms() {
  RunUndoable(NameTracksAfterPrograms);
  ShowProgramOfTrack(-1);
  InvalidateTrackRows();
}
