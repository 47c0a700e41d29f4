// The file is written whole each time through a fresh file that replaces
// the old one only once it is complete: rewriting in place left the tail of
// a longer table behind, and a write that failed half-way left a table
// that no longer matched its count.
#include "midi/outputs_file.h"

#include <cstring>

#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "docs/document_save_file.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/output_records.h"
#include "docs/preferences_resources.h"
#include "midi/metronome_settings.h"
#include "midi/output_dialogs.h"
#include "midi/outputs_table.h"
#include "midi/tick_scheduler.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"

namespace {

constexpr int16_t kFormerOutputsRecord = 149;
constexpr uint16_t kOutputsTableVersion = 1617;
constexpr int16_t kFullMasterVolume = 127;
constexpr uint8_t kOutputsFileSuffix[] = "outputs";

void SetMasterVolumeFull() {
  // A missing master record is skipped, but the volume is still applied below.
  if (OutputChannel* master = GetMasterOutput(); master != nullptr) master->volume = kFullMasterVolume;
  ApplyMasterVolume(kFullMasterVolume, false);
}

// An output is described by its slot 0 alone. FindMainOutput compares type, port and channel; the
// port id serves only when ReapplyTrack has to make a new record.
OutputAssignment AssignmentOf(const OutputChannel& output, int32_t track) {
  return {output.slotType[0], output.slotPort[0], output.slotChannel[0], 0, int16_t(output.slotPortId[0]), track};
}

// A track without the multi-output flag counts as having no entries. The cap at kOutputSlots keeps
// a larger stored count from running past the slots.
int32_t TrackOutputCount(const Track* track) {
  if ((track->playFlags & kTrackMultiOutput) == 0) return 0;
  return track->outputCount < kOutputSlots ? track->outputCount : kOutputSlots;
}

struct RememberWalk {
  OutputAssignmentMap* map;
  int32_t track;
};

void RememberTrack(Track* track, void* data) {
  auto* walk = static_cast<RememberWalk*>(data);
  for (int32_t i = 0; i < TrackOutputCount(track); ++i) {
    // The high byte of an entry is the output index and the low byte is separate data: 0x0305
    // means output 3.
    const OutputChannel* output = GetOutputRecord(track->outputs[i] >> 8);
    OutputAssignment entry{};
    if (output != nullptr) entry = AssignmentOf(*output, walk->track);
    // The track number is set even when no record was found, so every entry keeps its position and
    // ReapplyTrack can pair the i-th remembered entry with the i-th output.
    entry.track = walk->track;
    walk->map->push_back(entry);
  }
  ++walk->track;
}

int32_t FindMainOutput(const OutputAssignment& wanted) {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputAssignment have = AssignmentOf(*GetOutputRecord(i), 0);
    if (have.type == wanted.type && have.port == wanted.port && have.channel == wanted.channel) return i;
  }
  return -1;
}

struct ReapplyWalk {
  const OutputAssignmentMap* map;
  size_t next;
  int32_t track;
  OSErr status;
};

// Each track takes only the entries remembered for it, so a track that
// left the table in between never hands its entries to the next one.
void ReapplyTrack(Track* track, void* data) {
  auto* walk = static_cast<ReapplyWalk*>(data);
  const OutputAssignmentMap& map = *walk->map;
  const int32_t ordinal = walk->track++;
  // Entries lie in track order, so one cursor serves the whole walk. For entries of tracks 0, 0
  // and 2, ordinal 0 takes two, ordinal 1 none and ordinal 2 the last.
  for (int32_t i = 0; walk->next < map.size() && map[walk->next].track == ordinal; ++i) {
    const OutputAssignment& wanted = map[walk->next++];
    // Surplus entries of a track that now has fewer outputs are still consumed; otherwise the
    // cursor would stay on them and no later track would match.
    if (i >= TrackOutputCount(track)) continue;
    int32_t index = FindMainOutput(wanted);
    if (index < 0) {
      OutputChannel fresh;
      InitOutputRecord(&fresh, wanted.channel, wanted.type, wanted.port, nullptr, wanted.portId);
      if (OSErr status = AddOutput(&fresh); status != noErr) {
        // One failure doesn't stop the walk: the other entries are still tried, and the last
        // failing status is what the caller gets.
        walk->status = status;
        continue;
      }
      index = FindMainOutput(wanted);
      if (index < 0) continue;
    }
    // Only the index byte changes: 0x0105 moved to output 3 becomes 0x0305.
    track->outputs[i] = uint16_t((index << 8) | (track->outputs[i] & 0xFF));
  }
}

}  // namespace

int32_t MakeOutputsFileSpec(FileSpec* out) {
  const FileSpec* preferences = GetPreferencesFileSpec();
  const int32_t length = preferences->name[0];
  if (length == 0) return 0;
  *out = *preferences;
  // The name is length-prefixed; its last character is dropped and the suffix written over it. A
  // 12-character name keeps 11 and ends at 18. With 252 characters, 251 are kept and only 4 of the
  // suffix's 7 fit under the limit of 255.
  const int32_t kept = length - 1;
  const int32_t suffix = sizeof kOutputsFileSuffix - 1;
  const int32_t total = kept + suffix > 255 ? 255 : kept + suffix;
  std::memcpy(out->name + 1 + kept, kOutputsFileSuffix, size_t(total - kept));
  out->name[0] = uint8_t(total);
  // The result is the length of the preferences name, not of the new one; callers only test it for
  // 0.
  return length;
}

OSErr WriteOutputsFile() {
  FileSpec spec;
  // Without a preferences name there is nowhere to write, which counts as success.
  if (MakeOutputsFileSpec(&spec) == 0) return noErr;
  UsePreferencesFileReadWrite();
  if (!OwnsPreferences()) return kErrPermission;
  RemoveBmidRecord(kFormerOutputsRecord);
  return WriteFileWhole(&spec, 0, [] {
    uint8_t head[8];
    StoreField<uint32_t>(head, 0, kOutputsFileMagic);
    StoreField<uint32_t>(head, 4, kOutputsFileVersion);
    WriteCurrentFile(head, sizeof head);
    WriteOutputTable(false);
  });
}

OSErr ReadOutputsFile(bool /*undoable*/) {
  FileSpec spec;
  NativeFile file = kNoNativeFile;
  // A file that can't be opened is no error: the table stays as it is and the master goes to full
  // volume.
  if (MakeOutputsFileSpec(&spec) == 0 || OpenFileSpec(&spec, kOpenRead, &file) != noErr) {
    SetMasterVolumeFull();
    return noErr;
  }
  // The reading routines work on gCurrentFile, so the caller's file is put aside here and restored
  // after the close.
  const NativeFile previous = gCurrentFile;
  gCurrentFile = file;
  gFileError = noErr;
  uint8_t head[8];
  ReadCurrentFile(head, sizeof head);
  OSErr status = noErr;
  if (gFileError == noErr && LoadField<uint32_t>(head, 0) == kOutputsFileMagic &&
      LoadField<uint32_t>(head, 4) == kOutputsFileVersion) {
    OutputAssignmentMap map;
    // Tracks hold only indexes, which lose their meaning once the table is replaced. The
    // destinations must therefore be noted before the read and looked up again after it.
    status = RememberOutputAssignments(&map);
    if (status == noErr) status = ReadOutputTableBlock(kOutputsTableVersion, false);
    if (status == noErr) MoveTracksOffDroppedOutputs();
    SetMasterVolumeFull();
    if (status == noErr) status = ReapplyOutputAssignments(map);
    if (status != noErr) gUserInterface.ShowErrorAlert(status);
  } else {
    // An unreadable or foreign header is dropped quietly: the error is cleared and noErr returned,
    // with the table untouched.
    gFileError = noErr;
    SetMasterVolumeFull();
  }
  CloseFile(file);
  gCurrentFile = previous;
  return status;
}

OSErr RememberOutputAssignments(OutputAssignmentMap* out) {
  out->clear();
  RememberWalk walk{out, 0};
  ForEachSongTrack(RememberTrack, &walk);
  return noErr;
}

OSErr ReapplyOutputAssignments(const OutputAssignmentMap& map) {
  ReapplyWalk walk{&map, 0, 0, noErr};
  ForEachSongTrack(ReapplyTrack, &walk);
  return walk.status;
}

namespace {

// DeleteFlaggedOutputs takes a bit number, not a mask: a mask of 0x08 would give 3.
constexpr int32_t kOutputDeletionBit = __builtin_ctz(kOutputMarkedForDeletion);

void ModifyOutputs() {
  SetCurrentUndoKind(kUndoKindModifyOutputs);
  OutputAssignmentMap map;
  // This comes before the deletion for the same reason as in ReadOutputsFile: deleting renumbers
  // the outputs behind the indexes.
  if (RememberOutputAssignments(&map) != noErr) return;
  if (void* metronome = gPluginHost.GetMetronomePlugin(); metronome != nullptr) GetMetronomeAudioOutput(metronome);
  DeleteFlaggedOutputs(kOutputDeletionBit);
  RebuildOutputControllerMaps();
  gWindows.RefreshMixerLayout();
  if (OSErr status = ReapplyOutputAssignments(map); status != noErr) gUserInterface.ShowErrorAlert(status);
}

}  // namespace

void ApplyModifiedOutputs() { RunUndoableKeepLocators(ModifyOutputs); }
