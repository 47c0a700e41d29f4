// The manager's insert commands: each picks its target channel and ends in
// the one insertion routine.
#include "plugins/plugin_manager.h"

#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/track_numbers.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/midi_hooks.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_list.h"
#include "plugins/synth_ports.h"

int32_t gSelectedPluginEntry = -1;

namespace {

constexpr auto kAudioHiddenText = PStringLiteral(
    "This track contains audio but the plug-in just loaded has no audio inputs. Remove plug-in or undo to access "
    "audio.");

// A new track of the current section becomes current; false when none
// could be made.
bool MakeNewTrackCurrent() {
  gWalkAbort = 0;
  FindFreeTrackNumber();
  AppendEmptyTrack();
  if (gWalkAbort || !EnsureCurrentTrackExists()) return false;
  RegisterTrackNumber(nullptr);
  return HasCurrentTrack();
}

// Tells the user when a track's audio cannot be heard through what was
// just inserted.
void WarnWhenAudioIsHidden(Handle target, int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr || entry->inputCount != 0 || target != GetTrackAudioHandle() || !CurrentTrackHasAudio()) return;
  ReportErrorText(0, kAudioHiddenText);
}

}  // namespace

OSErr InsertFromManager(Handle target, int32_t listIndex, int32_t synthPort) {
  gInsertTarget = target;
  if (target == 0) return kErrParam;
  const bool metronome = synthPort == kMetronomeSynthPort;
  const OSErr status = InsertPluginIntoChannel(metronome ? kInsertKeepPlayingNoWiring : 0, 0.0f, target, listIndex,
                                               synthPort, metronome ? kNotUndoable : kUndoKindInsertPlugin);
  if (status == noErr && !metronome) WarnWhenAudioIsHidden(target, listIndex);
  return status;
}

namespace {

// The command a step runs: the target is chosen inside the step, so that
// undo takes back a track, an aux bus or channel data made for the
// insertion with it.
struct ManagerRequest {
  int32_t command;
  int32_t listIndex;
  OSErr status;
};
ManagerRequest gManager{};

uint32_t gNoArmCategories = 0;

Handle ChooseTarget(int32_t command) {
  int32_t index = 0, assignment = 0, row = -1;
  switch (command) {
    case kManagerToUnusedAux:
    case kManagerToLastUnusedAux:
      return FindOrCreateAuxTarget(&row, command == kManagerToLastUnusedAux, false);
    case kManagerToNewTrack:
      if (!MakeNewTrackCurrent()) return 0;
      return GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
    case kManagerToCurrentTrack:
      return GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
    case kManagerToSelectedOutput:
      return GetTargetChainForInsert(kInsertTargetOutput, -1, false, &index, &assignment);
    default:
      return 0;
  }
}

void ManagerInsertOperation() {
  SetCurrentUndoKind(kUndoKindInsertPlugin);
  const Handle target = ChooseTarget(gManager.command);
  gInsertTarget = target;
  gManager.status = target != 0 ? InsertPluginIntoChannel(0, 0.0f, target, gManager.listIndex, -1, kNotUndoable)
                                 : OSErr(kErrParam);
  if (gManager.status == noErr) WarnWhenAudioIsHidden(target, gManager.listIndex);
}

}  // namespace

uint32_t PluginNoArmCategories() { return gNoArmCategories; }

OSErr PluginManagerCommand(int32_t command, int32_t listIndex) {
  gInsertTarget = 0;
  if (command >= kManagerFirstNoArmCategory && command < kManagerFirstNoArmCategory + kManagerNoArmCategories) {
    gNoArmCategories ^= 1u << (command - kManagerFirstNoArmCategory);
    return noErr;
  }
  switch (command) {
    case kManagerToUnusedAux:
    case kManagerToLastUnusedAux:
    case kManagerToNewTrack:
    case kManagerToCurrentTrack:
    case kManagerToSelectedOutput:
      break;
    default:
      // Rescanning is the plug-in list's own window's.
      return noErr;
  }
  if (PluginEntryAt(listIndex) == nullptr) return kErrParam;
  gPlayEngine.StopPlaybackForEdit(0);
  gManager = ManagerRequest{command, listIndex, noErr};
  if (RunUndoableKeepLocators(ManagerInsertOperation) == 0) return kErrMemFull;
  return gManager.status;
}

