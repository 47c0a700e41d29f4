// In this build no audio driver is set up, no plug-in host runs, no
// soft-synth port or ReWire channel exists and the audio file table is
// empty: driver slots are empty, deliveries have no receiver, racks hold no
// live plug-ins (only their blocks are freed), and no file is open.
#include "model/track_outputs_services.h"

#include "platform/memory.h"

AudioDriverOps* gAudioDrivers[kTrackOutputDrivers] = {};

uint8_t AudioDriverDeviceType(const AudioDriverOps*) { return 0; }
int32_t AudioDriverPortCount(const AudioDriverOps*) { return 0; }
MidiSendRoutine AudioDriverEventCallback(const AudioDriverOps*) { return SendNothing; }

void DeliverToSynthPort(const MidiPacket*, uint8_t) {}
void DeliverToRewireChannel(const MidiPacket*, uint8_t) {}

void DisposeSavedRack(Handle* rack) {
  if (*rack) TbHandleDispose(*rack);
  *rack = 0;
}

void RemoveRackPlugins(Handle rack) {
  if (rack) TbHandleDispose(rack);
}

void ReleasePluginChain(Handle, void*) {}

int32_t FindOpenAudioFile(const FileSpec*, uint8_t* isNew, int32_t) {
  *isNew = 1;
  return -1;
}
