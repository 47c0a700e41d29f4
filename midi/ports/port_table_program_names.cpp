// Program-name lists that belong to a MIDI port find their port again after
// the port table changed: by the port id they keep, by the hash that older
// lists kept instead, or, for a list never bound, by the port's device
// number. The entries are walked as the list's records, and only as far
// as its block reaches.
#include "core/ui_hooks.h"
#include "midi/ports/port_table.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"

namespace {


int16_t DestinationId(const ProgramNameEntry& entry) { return int16_t(entry.destinationId); }
void SetDestinationId(ProgramNameEntry* entry, int16_t id) { entry->destinationId = uint32_t(int32_t(id)); }

void Bind(ProgramNameEntry* entry, int32_t index) {
  entry->port = uint8_t(index);
  entry->bound = 1;
}

// The id of the first used port whose device number is `device`, 0 when none.
int16_t IdOfDevice(uint8_t device) {
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash == 0) break;
    if (port->deviceNumber == device) return port->id;
  }
  return 0;
}

void RebindEntry(ProgramNameEntry* entry) {
  if (entry->originKind == kOriginGeneral && entry->port == 0) {
    bool found = false;
    const int32_t index = FindPortById(DestinationId(*entry), &found);
    if (found) {
      entry->port = uint8_t(index);
      entry->channelMask = PortTableEntry(index)->channelMask;
    }
  }
  if (entry->deviceType != kDeviceTypeMidiPort) return;
  if (entry->bound == 0) SetDestinationId(entry, IdOfDevice(entry->port));
  int16_t id = DestinationId(*entry);
  if (id == 0) {
    uint16_t mask = 0;
    GetPortIdAndChannelMask(entry->port, &id, &mask);
    SetDestinationId(entry, id);
    Bind(entry, entry->port);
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
  ProgramNameEntry* entries = ProgramEntries(gProgramNameList);
  const int32_t count = ProgramEntryCount(gProgramNameList);
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].names != 0) RebindEntry(&entries[i]);
}
