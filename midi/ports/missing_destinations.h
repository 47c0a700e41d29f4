// Destinations (a device type and a port) that a song names and that do not
// exist on this computer: an absent MIDI port, an audio or plug-in kind
// without its driver, anything whose label is bracketed. A song opened with
// such destinations is offered Change Ports.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "platform/types.h"

struct DestinationPair {
  uint8_t type;
  uint8_t port;
  bool operator==(const DestinationPair& o) const { return type == o.type && port == o.port; }
  bool operator!=(const DestinationPair& o) const { return !(*this == o); }
};

// The older MIDI kinds: a port by its number, a port of the table.
constexpr uint8_t kLegacyMidiPort = 6, kMidiPortByNumber = 18;
// Device types of plug-in and audio kinds: 13-17, 19-21, 23 and 24.
constexpr uint32_t kPluginAndAudioKinds = 0x1BBE000;
bool IsPluginOrAudioKind(uint8_t type);

// The pair the destination stands for today: older kinds brought to the
// kinds in use, ports kept only where the kind has ports.
void ResolveOutputTypeAndPort(uint8_t* type, uint8_t* port);
// Whether the destination does not exist here. The label goes to labelOut
// (a Str255, or null).
bool IsDestinationMissing(uint8_t type, uint8_t port, StringPtr labelOut);
// The number of missing destinations that the tracks (up to the first
// track that has one) and the outputs' slots name, each pair once;
// *deviceTypes (when not null) gets bit `type` of each.
int32_t HasMissingDestinations(uint32_t* deviceTypes);
// Each output slot that names a destination: the slots in the mask of a
// main output, every slot of the aux busses and the master.
using OutputSlotFn = void (*)(OutputChannel* output, int32_t slot, void* data);
void ForEachOutputSlot(OutputSlotFn visit, void* data);
