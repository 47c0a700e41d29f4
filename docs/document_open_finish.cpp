#include "docs/document_open_finish.h"

#include "model/audio_records.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/section.h"

namespace {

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
  gPluginHost.RestoreSavedRacks(storedVersion);
  return true;
}
