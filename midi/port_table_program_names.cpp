// Program-name lists that belong to a MIDI port find their port again after
// the port table changed: by the port id they keep, by the hash that older
// lists kept instead, or, for a list never bound, by the port's device
// number. The list's 128-byte entries are read field by field, and only as
// far as its block reaches.
#include <cstddef>

#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "midi/port_table.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kEntrySize = 128;
constexpr size_t kChannelMask = 4;     // u16
constexpr size_t kPort = 6;            // port-table index
constexpr size_t kDeviceType = 7;
constexpr size_t kBound = 59;
constexpr size_t kOriginKind = 63;
constexpr size_t kNames = 92;          // handle; 0: the entry is free
constexpr size_t kDestinationId = 116; // the port id for MIDI port types
constexpr uint8_t kOriginGeneral = 'G';
constexpr uint8_t kMidiPortType = 22;

int16_t DestinationId(const uint8_t* entry) { return int16_t(LoadField<uint32_t>(entry, kDestinationId)); }
void SetDestinationId(uint8_t* entry, int16_t id) { StoreField<uint32_t>(entry, kDestinationId, uint32_t(int32_t(id))); }

void Bind(uint8_t* entry, int32_t index) {
  entry[kPort] = uint8_t(index);
  entry[kBound] = 1;
}

// The id of the first used port whose device number is `device`, 0 when none.
int16_t IdOfDevice(uint8_t device) {
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash == 0) break;
    if (port->deviceNumber == device) return port->id;
  }
  return 0;
}

void RebindEntry(uint8_t* entry) {
  if (entry[kOriginKind] == kOriginGeneral && entry[kPort] == 0) {
    bool found = false;
    const int32_t index = FindPortById(DestinationId(entry), &found);
    if (found) {
      entry[kPort] = uint8_t(index);
      StoreField<uint16_t>(entry, kChannelMask, PortTableEntry(index)->channelMask);
    }
  }
  int32_t type = entry[kDeviceType];
  int32_t port = entry[kPort];
  gUserInterface.ResolveOutputTypeAndPort(&type, &port);
  entry[kDeviceType] = uint8_t(type);
  entry[kPort] = uint8_t(port);
  if (type != kMidiPortType) return;
  if (entry[kBound] == 0) SetDestinationId(entry, IdOfDevice(entry[kPort]));
  int16_t id = DestinationId(entry);
  if (id == 0) {
    uint16_t mask = 0;
    GetPortIdAndChannelMask(entry[kPort], &id, &mask);
    SetDestinationId(entry, id);
    Bind(entry, entry[kPort]);
    return;
  }
  bool found = false;
  int32_t index = FindPortById(id, &found);
  if (!found) {
    MapHashToPortId(&id);
    index = FindPortById(id, &found);
    if (found) SetDestinationId(entry, id);
  }
  if (found) Bind(entry, index);
}

}  // namespace

void RebindProgramNamePorts() {
  const int32_t count = HandleSizeIn128s(gProgramNameList);
  for (int32_t i = 0; i < count; ++i) {
    auto* entries = static_cast<uint8_t*>(TbHandleDeref(gProgramNameList));
    if (entries == nullptr) return;
    uint8_t* entry = entries + i * kEntrySize;
    if (LoadField<uint32_t>(entry, kNames) != 0) RebindEntry(entry);
  }
}
