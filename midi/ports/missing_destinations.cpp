// A walk of the song's destinations looks at each pair once and keeps no
// more pairs than its own small table holds, however many tracks and
// outputs name destinations.
#include "midi/ports/missing_destinations.h"

#include <array>

#include "core/pascal_strings.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/port_table.h"
#include "model/device_types.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/track_outputs.h"

namespace {

constexpr int32_t kPairsLooked = 64;

// The state one search carries through both walks as their data pointer. It must start zeroed;
// seen holds only pairs already found missing.
struct MissingWalk {
  int32_t count;
  uint32_t types;
  bool trackFound;
  std::array<DestinationPair, kPairsLooked> seen;
  int32_t seenCount;
};

// Pairs are looked at as they stand today, as Change Ports gathers them: an
// older kind whose label is always bracketed is not missing for that alone.
void CountMissing(MissingWalk* walk, DestinationPair pair) {
  // Resolving first lets two forms of one destination compare equal: type 13 and type 17 with the
  // same port both become 17. The pair is a copy, so the song is not changed.
  ResolveOutputTypeAndPort(&pair.type, &pair.port);
  for (int32_t i = 0; i < walk->seenCount; ++i)
    if (walk->seen[size_t(i)] == pair) return;
  if (!IsDestinationMissing(pair.type, pair.port, nullptr)) return;
  if (walk->seenCount < kPairsLooked) walk->seen[size_t(walk->seenCount++)] = pair;
  ++walk->count;
  // A type of 32 or more has no bit in the mask, and shifting that far would be undefined; such a
  // pair is still counted.
  if (pair.type < 32) walk->types |= 1u << pair.type;
}

void CountTrackMissing(Track* track, void* data) {
  auto* walk = static_cast<MissingWalk*>(data);
  // Once a track has added a missing pair, the remaining tracks are visited without being looked
  // at.
  if (walk->trackFound) return;
  const int32_t before = walk->count;
  CountMissing(walk, {track->deviceType, track->outputPort});
  walk->trackFound = walk->count != before;
}

}  // namespace

bool IsPluginOrAudioKind(uint8_t type) { return type < 32 && ((kPluginAndAudioKinds >> type) & 1) != 0; }

void ForEachOutputSlot(OutputSlotFn visit, void* data) {
  const int32_t records = OutputRecordCount();
  for (int32_t index = 0; index < records; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    for (int32_t slot = 0; slot < kOutputSlots; ++slot) {
      if (index < gMainOutputCount && (output->slotMask & (1u << slot)) == 0) continue;
      visit(output, slot, data);
    }
  }
}

// Kinds without ports get port 0, so that leftover port values do not make equal destinations look
// different.
void ResolveOutputTypeAndPort(uint8_t* type, uint8_t* port) {
  switch (*type) {
    case kDeviceTypeNone: case 4: case 5: case kDeviceTypeOff:
      *port = 0;
      return;
    case 13:
      *type = 17;
      return;
    case 14: case 15: case 16: case 17: case kDeviceTypeSoftSynth: case kDeviceTypeRewire: case 23: case 24:
      return;
    case 19:
      *type = gDefaultDeviceType;
      return;
    default:
      break;
  }
  // Types 7 to 10 become 0 to 3: 9 turns into 2 and keeps its port, while 7 turns into 0 and loses
  // it below.
  if (*type >= 7 && *type <= 10) *type = uint8_t(*type - 7);
  if (*type == kLegacyMidiPort) {
    // The older port number counts from 1. Port 5 reads table entry 4 and takes over its kind and
    // device number; without such an entry the type becomes 5 & 1 = 1.
    if (*port == 0) {
      *type = kDeviceTypeMidiPort;
    } else if (const MidiPort* entry = PortTableEntry(*port - 1)) {
      *type = entry->kind;
      *port = entry->deviceNumber;
    } else {
      *type = *port & 1;
    }
  }
  const uint8_t t = *type;
  if (!(t == 2 || t == 3 || t == 9 || t == 10 || t == kMidiPortByNumber || t == kDeviceTypeMidiPort)) *port = 0;
}

bool IsDestinationMissing(uint8_t type, uint8_t port, StringPtr labelOut) {
  ConstStringPtr label = GetOutputTypeLabel(type, port, false, 0);
  // Copied before any verdict, so the caller gets the label for present destinations too.
  if (labelOut != nullptr) CopyPascalString(label, labelOut);
  if (type <= 3 || type == 9 || type == 10) return false;
  const bool bracketed = label[0] > 0 && label[1] == '[';
  if (type == kDeviceTypeMidiPort || type == kMidiPortByNumber)
    return bracketed || (gMidiPorts != 0 && !IsPortIndexOpen(port));
  if (type == kLegacyMidiPort) return bracketed || !IsPortNumberOpen(port);
  // The default device type, soft synths and Rewire are exempt from the driver test and are judged
  // by their label alone.
  if (IsPluginOrAudioKind(type) && type != gDefaultDeviceType && type != kDeviceTypeSoftSynth &&
      type != kDeviceTypeRewire && FindOutputDriver(type) == nullptr)
    return true;
  return bracketed;
}

int32_t HasMissingDestinations(uint32_t* deviceTypes) {
  // Tracks and outputs share one walk, so an output slot naming the pair a track already reported
  // does not raise the count again.
  MissingWalk walk{};
  ForEachSongTrack(CountTrackMissing, &walk);
  ForEachOutputSlot(
      [](OutputChannel* output, int32_t slot, void* data) {
        CountMissing(static_cast<MissingWalk*>(data), {output->slotType[slot], output->slotPort[slot]});
      },
      &walk);
  if (deviceTypes != nullptr) *deviceTypes = walk.types;
  return walk.count;
}

