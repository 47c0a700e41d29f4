// How a track's destination is found: through its output in the table, or
// its own device type, port and channel. A track's output index comes from
// the song and is clamped to the last main output before any record is read;
// without main outputs a track plays to its own destination.
#include "model/outputs_table_records.h"

#include "model/current_state.h"
#include "model/track_outputs_audio.h"

namespace {
// A track's slot-n output index (slot 0 for an n outside 0..7), clamped to
// the last main output.
int32_t ClampedOutputIndex(const Track* track, int32_t n) {
  if (n < 0 || n >= kOutputSlots) n = 0;
  int32_t index = track->outputs[n] >> 8;
  if (gMainOutputCount > 0 && index > gMainOutputCount - 1) index = gMainOutputCount - 1;
  return index;
}

bool UsesTable(const Track* track) { return (track->playFlags & kTrackMultiOutput) != 0; }
}  // namespace

OutputChannel* TrackTableOutput(const Track* track) {
  if (!UsesTable(track) || gMainOutputCount == 0) return nullptr;
  return GetOutputRecord(ClampedOutputIndex(track, 0));
}

void GetTrackOutput(int32_t slot, int32_t* portOut, int32_t* typeOut, int32_t* channelOut,
                    const Track* track) {
  if (track == nullptr) track = gCurrentTrack;
  gOutputSlotIndex = slot;
  *channelOut = TrackAudioHandle(track) ? track->channel : (track->channel & 0x0F);
  *portOut = track->outputPort;
  *typeOut = track->deviceType;
  if (track->kind == kTrackKindNoOutput || slot < 0 || slot >= kOutputSlots) return;
  const OutputChannel* output = TrackTableOutput(track);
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
  if (!UsesTable(gCurrentTrack)) return -1;
  return ClampedOutputIndex(gCurrentTrack, 0);
}

int32_t GetTrackPitchBendRange() { return TrackPitchBendRange(gCurrentTrack); }

int32_t TrackPitchBendRange(const Track* track) {
  const OutputChannel* output = TrackTableOutput(track);
  return output ? output->bendRange : track->bendRange;
}

MidiSendRoutine GetCurrentOutputSendRoutine() {
  if (gCurrentOutputIndex >= gMainOutputCount) return nullptr;
  const OutputChannel* output = GetOutputRecord(gCurrentOutputIndex);
  if (output == nullptr || (output->slotMask & 1) == 0) return nullptr;
  return SendRoutineFromId(output->slotRoutine[0]);
}
