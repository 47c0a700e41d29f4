// A track either carries its own device type, port and channel, or, with its
// several-outputs flag, names entries of the outputs table (the high byte of
// each 16-bit output entry). Output indexes from a song are never trusted:
// they are clamped to the main outputs before an entry is read, and an index
// that names no record leaves the track's own values in force.
#include "model/track_outputs.h"

#include "core/ui_hooks.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/track_outputs_audio.h"

uint8_t gCurrentChannel = 0;
int32_t gAudioDeviceType = 0;

namespace {
// Device types whose outputs are not marked as played by an audible track.
bool IsUnmarkedDeviceType(uint8_t type) {
  switch (type) {
    case 13: case 14: case 15: case 16: case 17: case 19: case 21: case 23: case 24:
      return true;
    default:
      return false;
  }
}

int32_t UsedOutputCount(const Track* track) {
  return track->outputCount < kOutputSlots ? track->outputCount : kOutputSlots;
}

constexpr uint32_t kAudioDeviceTypes = 0x1BBE000;  // bit n set: type n is an audio kind
}  // namespace

bool TrackUsesOutputsTable(const Track* track) {
  return (track->playFlags & kTrackMultiOutput) || (track->audioFlags & kTrackAudioUsesTable);
}

// The outputs table does not route track outputs yet, so the track's own
// device type decides.
void UpdateTrackKind() {
  Track* t = gCurrentTrack;
  const uint8_t type = t->deviceType;
  if (t->audioFlags & kTrackAudioSecondSlot) {
    t->kind = kTrackKindAudio;
  } else if (type == kDeviceTypeNone) {
    t->kind = kTrackKindNoOutput;
  } else if (type < 32 && (kAudioDeviceTypes >> type) & 1) {
    t->kind = (type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire) ? kTrackKindRoutedAudio : kTrackKindAudio;
  } else {
    t->kind = 0;
  }
}

uint8_t GetTrackChannel(const Track* track) {
  if (track == nullptr) track = gCurrentTrack;
  return TrackAudioHandle(track) ? track->channel : uint8_t(track->channel & 0x0F);
}

void UpdateCurrentChannel() {
  Track* track = gCurrentTrack;
  if (track->kind == kTrackKindAudio) {
    gCurrentChannel = GetTrackChannel(track);
    track->lastChannel = gCurrentChannel;
    return;
  }
  const OutputChannel* entry = GetOutputRecord(GetTrackSlotOutputIndex(0));
  if ((track->playFlags & kTrackMultiOutput) && entry != nullptr && gMainOutputCount > 0) {
    track->program = entry->startProgram;
    gCurrentChannel = entry->slotChannel[0];
    track->lastChannel = gCurrentChannel;
  } else {
    gCurrentChannel = track->lastChannel;
  }
}

void AssignTrackOutputs() {
  Track* track = gCurrentTrack;
  if ((track->playFlags & kTrackMultiOutput) == 0 || gMainOutputCount == 0) return;
  const bool audible = (track->playFlags & kTrackAudible) != 0;
  const int32_t used = UsedOutputCount(track);
  for (int32_t i = 0; i < used; ++i) {
    int32_t index = track->outputs[i] >> 8;
    if (index > gMainOutputCount - 1) {
      index = gMainOutputCount - 1;
      track->outputs[i] = uint16_t(index << 8);
    }
    OutputChannel* entry = GetOutputRecord(index);
    if (entry == nullptr) continue;
    if (i == 0 && int8_t(entry->startProgram) >= 0) {
      track->program = entry->startProgram;
      entry->shownProgram = uint8_t((entry->shownProgram & 0x80) | entry->startProgram);
    }
    if (audible && !IsUnmarkedDeviceType(track->deviceType)) entry->options |= kOutputPlayedByAudibleTrack;
  }
}

void SetOutputPorts(OutputChannel* entry, uint8_t mask) {
  for (int32_t slot = 0; slot < kOutputSlots; ++slot) {
    if ((mask & (1u << slot)) == 0) {
      entry->slotRoutine[slot] = 0;
      continue;
    }
    entry->slotRoutine[slot] = SendRoutineId(GetOutputDriverCallback(entry->slotType[slot]));
  }
  entry->slotMask = mask;
}

void SetOutputPortsOfEntry(OutputChannel* entry) { SetOutputPorts(entry, entry->slotMask); }

void RefreshPortId(OutputChannel* output, int32_t slot) {
  if (output->slotType[slot] != kDeviceTypeMidiPort) return;
  int16_t id = 0;
  uint16_t mask = 0;
  GetPortIdAndChannelMask(output->slotPort[slot], &id, &mask);
  output->slotPortId[slot] = uint16_t(id);
}

void RefreshOutputPortMasks() {
  if (gMidiPorts == 0) return;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    if (output == nullptr) break;
    for (int32_t slot = 0; slot < kOutputSlots; ++slot) RefreshPortId(output, slot);
  }
}

AudioDriverOps* FindOutputDriver(int32_t deviceType) {
  for (int32_t slot = 0; slot < kTrackOutputDrivers; ++slot) {
    AudioDriverOps* driver = gAudioEngine.GetTrackOutputDriver(slot);
    if (driver && gAudioEngine.AudioDriverDeviceType(driver) == deviceType) return driver;
  }
  return nullptr;
}

MidiSendRoutine GetOutputDriverCallback(int32_t deviceType) {
  switch (deviceType) {
    case kDeviceTypeSoftSynth:
      return gPluginHost.DeliverToSynthPort;
    case kDeviceTypeRewire:
      return gAudioEngine.DeliverToRewireChannel;
    case kDeviceTypeMidiPort:
      return gPlayEngine.SendShortToPortIndex;
    default:
      break;
  }
  const AudioDriverOps* driver = FindOutputDriver(deviceType);
  MidiSendRoutine routine = driver ? gAudioEngine.AudioDriverEventCallback(driver) : nullptr;
  return routine ? routine : SendNothing;
}
