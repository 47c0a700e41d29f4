// The outputs table's block, its counts, and how a track's destination is
// found in it. Every lookup is checked against the records the block really
// holds: an output index from a damaged song never reads past the table.
#include "midi/outputs_table.h"

#include "model/current_state.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

Handle gOutputsHandle = 0;
OutputChannel* gOutputs = nullptr;
int32_t gMainOutputCount = 0;
int32_t gAuxChannelCount = 0;
int32_t gCurrentOutputIndex = 0;

namespace {
int32_t OutputRecordCount() {
  if (gOutputs == nullptr || gOutputsHandle == 0) return 0;
  return TbHandleSize(gOutputsHandle) / kOutputChannelSize;
}

// A track's slot-n output index (slot 0 for an n outside 0..7), clamped to
// the last main output.
int32_t ClampedOutputIndex(const Track* track, int32_t n) {
  if (n < 0 || n >= kOutputSlots) n = 0;
  int32_t index = track->outputs[n] >> 8;
  if (gMainOutputCount > 0 && index > gMainOutputCount - 1) index = gMainOutputCount - 1;
  return index;
}
}  // namespace

void RecountOutputs() {
  const int32_t records = OutputRecordCount();
  if (records == 0) {
    gMainOutputCount = 0;
    gAuxChannelCount = 0;
    return;
  }
  gOutputs[records - 1].flags &= uint8_t(~kOutputAuxBuss);
  int32_t aux = 0;
  while (aux < records - 1 && (gOutputs[records - 2 - aux].flags & kOutputAuxBuss)) ++aux;
  gAuxChannelCount = aux;
  gMainOutputCount = records - 1 - aux;
}

void RefreshOutputsPointer() {
  gOutputs = gOutputsHandle ? static_cast<OutputChannel*>(TbHandleLock(gOutputsHandle)) : nullptr;
  RecountOutputs();
}

OutputChannel* GetOutputRecord(int32_t index) {
  if (index < 0 || index >= OutputRecordCount()) return nullptr;
  return &gOutputs[index];
}

int16_t GetMasterOutputVolume() {
  const int32_t records = OutputRecordCount();
  return records > 0 ? gOutputs[records - 1].volume : 127;
}

void GetTrackOutput(int32_t slot, int32_t* portOut, int32_t* typeOut, int32_t* channelOut,
                    const Track* track) {
  if (track == nullptr) track = gCurrentTrack;
  *channelOut = TrackAudioHandle(track) ? track->channel : (track->channel & 0x0F);
  *portOut = track->outputPort;
  *typeOut = track->deviceType;
  if ((track->playFlags & kTrackMultiOutput) == 0 || track->kind == kTrackKindNoOutput) return;
  if (slot < 0 || slot >= kOutputSlots || gMainOutputCount == 0) return;
  const OutputChannel* output = GetOutputRecord(ClampedOutputIndex(track, 0));
  if (output == nullptr) return;
  *portOut = output->slotPort[slot];
  *typeOut = output->slotType[slot];
  *channelOut = output->slotChannel[slot];
}

int32_t GetTrackSlotOutputIndex(int32_t n) {
  gCurrentOutputIndex = ClampedOutputIndex(gCurrentTrack, n);
  return gCurrentOutputIndex;
}

int32_t GetTrackOutputIndex() {
  if ((gCurrentTrack->playFlags & kTrackMultiOutput) == 0) return -1;
  return ClampedOutputIndex(gCurrentTrack, 0);
}
