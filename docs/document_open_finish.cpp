#include "docs/document_open_finish.h"

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "model/iterators.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/section.h"
#include "model/windows_hooks.h"
#include "platform/resources.h"
#include "platform/types.h"

namespace {

// The progress window without a message of its "Progress" list, and the
// "Misc" entry it shows instead ("Finishing…").
constexpr int16_t kNoProgressListMessage = 0;
constexpr int16_t kMiscFinishingEntry = 93;

bool HoldsStoredRack(Handle channelData) {
  const AudioChannelData* channel = AudioChannelDataOf(channelData);
  return channel != nullptr && (channel->flags & kAudioDataSavedRack) != 0;
}

void NoteTrackStoredRack(Track* track, void* found) {
  if (HoldsStoredRack(track->audioData) || HoldsStoredRack(track->audioData2)) *static_cast<bool*>(found) = true;
}

bool AnyStoredRack() {
  bool found = false;
  ForEachSongTrack(NoteTrackStoredRack, &found);
  for (int32_t row = 0; !found && row < gMainOutputCount + gAuxChannelCount; ++row) {
    const OutputChannel* output = GetOutputRecord(row);
    found = output != nullptr && HoldsStoredRack(output->audioData);
  }
  return found;
}

}  // namespace

bool FinishDocumentOpen(uint16_t storedVersion) {
  if (!AnyStoredRack()) return false;
  // Loading the plug-ins takes a while: the user sees what the program is
  // doing, and the window's pumping keeps it drawn meanwhile.
  gUserInterface.BeginProgressDefault(kNoProgressListMessage, 0, 0, 0);
  Str255 finishing;
  TbStringListGet(finishing, kMiscStringList, kMiscFinishingEntry);
  gUserInterface.SetProgressText(finishing, true);
  // The restore rebuilds the soft-synth ports and opens the editors the
  // song saved open.
  gPluginHost.RestoreSavedRacks(storedVersion);
  // Tracks that follow an instrument's program list show its names now
  // that the instrument plays again.
  gPlayEngine.RefreshTrackProgramNames();
  gPluginHost.BuildPluginList(1, 0);
  gUserInterface.EndProgress();
  gWindows.FitEfxWindowToRack();
  return true;
}
