// The port table's entries. Every lookup is bounded by the table's capacity
// and by its block, so a damaged index or a short block read from a file
// never reaches past the table.
#include "model/port_table_records.h"

#include "platform/memory.h"

MidiPort* PortTableBlockEntry(Handle table, int32_t index) {
  if (table == 0 || index < 0) return nullptr;
  int32_t size = 0;
  auto* entries = static_cast<MidiPort*>(TbHandleDerefSized(table, &size));
  if (index >= size / int32_t(sizeof(MidiPort))) return nullptr;
  return entries + index;
}

int32_t PortTableCapacity() {
  if (gMidiPorts == 0) return 0;
  const int32_t entries = TbHandleSize(gMidiPorts) / int32_t(sizeof(MidiPort));
  return gMidiPortCount < entries ? gMidiPortCount : entries;
}

MidiPort* PortTableEntry(int32_t index) {
  if (index >= PortTableCapacity()) return nullptr;
  return PortTableBlockEntry(gMidiPorts, index);
}

void GetPortIdAndChannelMask(int32_t index, int16_t* idOut, uint16_t* maskOut) {
  const MidiPort* port = PortTableEntry(index);
  *idOut = port ? port->id : 0;
  *maskOut = port ? port->channelMask : 0;
}
