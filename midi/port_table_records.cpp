// Until reconciliation is built, a reconciliation only recounts the used
// entries of the table the song has and resolves the MIDI setup against it.
#include "midi/port_table_records.h"

#include "midi/midi_devices.h"
#include "platform/memory.h"

Handle gMidiPorts = 0;
uint8_t gMidiPortCount = 0;

MidiPort* PortTableEntry(int32_t index) {
  if (gMidiPorts == 0 || index < 0) return nullptr;
  const int32_t capacity = TbHandleSize(gMidiPorts) / int32_t(sizeof(MidiPort));
  if (index >= capacity || index >= gMidiPortCount) return nullptr;
  return static_cast<MidiPort*>(TbHandleDeref(gMidiPorts)) + index;
}

void ReconcilePortTable(bool /*notify*/) {
  int32_t used = 0;
  while (const MidiPort* port = PortTableEntry(used)) {
    if (port->hash == 0) break;
    ++used;
  }
  gListedPortCount = used;
  ResolveMidiSetupDevices();
}

int32_t FindPortById(int16_t id, bool* found) {
  *found = false;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash == 0) break;
    if (port->id == id) {
      *found = true;
      return i;
    }
  }
  return -1;
}
