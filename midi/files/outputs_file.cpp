// The file is written whole each time through a fresh file that replaces
// the old one only once it is complete: rewriting in place left the tail of
// a longer table behind, and a write that failed half-way left a table
// that no longer matched its count.
#include "midi/files/outputs_file.h"

#include <cstring>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/document_save_file.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/output_records.h"
#include "docs/preferences_resources.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/files/metronome_settings.h"
#include "midi/input/input_queues.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/outputs_table.h"
#include "model/audiofiles_hooks.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"

namespace {

constexpr int16_t kFormerOutputsRecord = 149;
constexpr uint16_t kOutputsTableVersion = 1617;
constexpr uint8_t kOutputsFileSuffix[] = "outputs";

void SetMasterVolumeFull() {
  if (OutputChannel* master = GetMasterOutput(); master != nullptr) master->volume = kFullMasterVolume;
  ApplyMasterVolume(kFullMasterVolume, false);
}

OutputAssignment AssignmentOf(const OutputChannel& output, int32_t track) {
  return {output.slotType[0], output.slotPort[0], output.slotChannel[0], 0, int16_t(output.slotPortId[0]), track, true};
}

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
    const OutputChannel* output =
        track->outputs[i] == kNoOutputEntry ? nullptr : GetOutputRecord(track->outputs[i] >> 8);
    OutputAssignment entry{};
    if (output != nullptr) entry = AssignmentOf(*output, walk->track);
    entry.named = output != nullptr;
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

// The main output of the identity, added when the table lacks it; when it
// cannot be added, the last main output, so that no entry is left naming a
// place beyond the table.
int32_t MainOutputFor(const OutputAssignment& wanted, OSErr* status) {
  if (int32_t index = FindMainOutput(wanted); index >= 0) return index;
  OutputChannel fresh;
  InitOutputRecord(&fresh, wanted.channel, wanted.type, wanted.port, nullptr, wanted.portId);
  if (OSErr added = AddOutput(&fresh); added != noErr) {
    *status = added;
    return gMainOutputCount - 1;
  }
  return FindMainOutput(wanted);
}

// Each track takes only the entries remembered for it, so a track that
// left the table in between never hands its entries to the next one. An
// entry that named no output keeps naming none.
void ReapplyTrack(Track* track, void* data) {
  auto* walk = static_cast<ReapplyWalk*>(data);
  const OutputAssignmentMap& map = *walk->map;
  const int32_t ordinal = walk->track++;
  for (int32_t i = 0; walk->next < map.size() && map[walk->next].track == ordinal; ++i) {
    const OutputAssignment& wanted = map[walk->next++];
    if (i >= TrackOutputCount(track) || !wanted.named) continue;
    const int32_t index = MainOutputFor(wanted, &walk->status);
    track->outputs[i] = index < 0 ? kNoOutputEntry : uint16_t((index << 8) | (track->outputs[i] & 0xFF));
  }
}

// A plug-in's audio output on a main output, by the output's identity.
struct NodeAssignment {
  AudioChannelNode* node;
  OutputAssignment output;
};

int32_t RememberNode(AudioChannelNode* node, void* data) {
  const int32_t index = gPluginHost.GetAudioNodeOutputIndex(node);
  if (index >= 0 && index < gMainOutputCount)
    static_cast<std::vector<NodeAssignment>*>(data)->push_back({node, AssignmentOf(*GetOutputRecord(index), 0)});
  return 0;
}

OSErr ReapplyNodes(const std::vector<NodeAssignment>& nodes) {
  OSErr status = noErr;
  for (const NodeAssignment& entry : nodes)
    gPluginHost.SetAudioNodeOutputIndex(entry.node, int16_t(MainOutputFor(entry.output, &status)));
  return status;
}

// Loads the open outputs file's table (the head already checked) into the
// song, keeping every track's and plug-in's routing; the status stays in
// gFileError for the caller.
void LoadOutputTable() {
  OutputAssignmentMap map;
  if (OSErr status = RememberOutputAssignments(&map); status != noErr) {
    gFileError = status;
    return;
  }
  std::vector<NodeAssignment> nodes;
  gPluginHost.ForEachAudioChannelNode(RememberNode, &nodes);
  // No input is passed through to an output while the table is replaced.
  std::vector<uint8_t> inputFlags;
  for (const MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    inputFlags.push_back(queue->inputFlags);
  ClearMidiInputFlags();
  OSErr status = ReadOutputTableBlock(kOutputsTableVersion, false);
  SetMasterVolumeFull();
  size_t input = 0;
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr && input < inputFlags.size(); queue = queue->next)
    queue->inputFlags = inputFlags[input++];
  // Whatever table a failed read left, the entries name its outputs again.
  const OSErr tracks = ReapplyOutputAssignments(map);
  const OSErr plugIns = ReapplyNodes(nodes);
  gFileError = status != noErr ? status : tracks != noErr ? tracks : plugIns;
}

// Undo names the load after the command that changes the same table.
void LoadOutputTableAsStep() {
  SetCurrentUndoKind(kUndoKindModifyOutputs);
  LoadOutputTable();
}

}  // namespace

int32_t MakeOutputsFileSpec(FileSpec* out) {
  const FileSpec* preferences = GetPreferencesFileSpec();
  const int32_t length = preferences->name[0];
  if (length == 0) return 0;
  *out = *preferences;
  const int32_t kept = length - 1;
  const int32_t suffix = sizeof kOutputsFileSuffix - 1;
  const int32_t total = kept + suffix > 255 ? 255 : kept + suffix;
  std::memcpy(out->name + 1 + kept, kOutputsFileSuffix, size_t(total - kept));
  out->name[0] = uint8_t(total);
  return length;
}

OSErr WriteOutputsFile() {
  FileSpec spec;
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

OSErr ReadOutputsFile(bool undoable) {
  FileSpec spec;
  NativeFile file = kNoNativeFile;
  if (MakeOutputsFileSpec(&spec) == 0 || OpenFileSpec(&spec, kOpenRead, &file) != noErr) {
    SetMasterVolumeFull();
    return noErr;
  }
  const NativeFile previous = gCurrentFile;
  gCurrentFile = file;
  gFileError = noErr;
  uint8_t head[8];
  ReadCurrentFile(head, sizeof head);
  OSErr status = noErr;
  if (gFileError == noErr && LoadField<uint32_t>(head, 0) == kOutputsFileMagic &&
      LoadField<uint32_t>(head, 4) == kOutputsFileVersion) {
    if (undoable) {
      RunUndoableKeepLocators(LoadOutputTableAsStep);
    } else {
      LoadOutputTable();
    }
    status = gFileError;
    if (status != noErr) ReportError(status);
    gAudioFilesHooks.SelectJukeboxOutputByIndex();
  } else {
    SetMasterVolumeFull();
  }
  gFileError = noErr;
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

constexpr int32_t kOutputDeletionBit = __builtin_ctz(kOutputMarkedForDeletion);

void ModifyOutputs() {
  SetCurrentUndoKind(kUndoKindModifyOutputs);
  OutputAssignmentMap map;
  if (RememberOutputAssignments(&map) != noErr) return;
  if (void* metronome = gPluginHost.GetMetronomePlugin(); metronome != nullptr) GetMetronomeAudioOutput(metronome);
  DeleteFlaggedOutputs(kOutputDeletionBit);
  RebuildOutputControllerMaps();
  gWindows.RefreshMixerLayout();
  if (OSErr status = ReapplyOutputAssignments(map); status != noErr) ReportError(status);
}

}  // namespace

void ApplyModifiedOutputs() { RunUndoableKeepLocators(ModifyOutputs); }
