// A port table entry of a test's own: a name, present with an open handle
// or absent with a closed one, and a hash and id of the test's choosing so
// that every entry has its own.
#pragma once
#include <cstdint>
#include <cstring>

#include "model/port_table_records.h"
#include "platform/memory.h"

inline void SetPortTableEntry(int32_t index, const char* name, bool present, uint32_t hash) {
  MidiPort* port = PortTableEntry(index);
  port->hash = hash;
  port->id = int16_t(hash);
  port->presence = present ? kPortPresent : kPortAbsent;
  port->outputHandle = present ? uint32_t(50 + index) : kPortClosed;
  port->channelMask = 0xFFFF;
  port->name[0] = uint8_t(std::strlen(name));
  std::memcpy(port->name + 1, name, port->name[0]);
}

// The song's port table replaced by an empty one of 128 entries for the
// life of the object, the previous one put back afterwards.
class ScopedPortTable {
 public:
  ScopedPortTable() : saved_(gMidiPorts), savedCount_(gMidiPortCount) {
    gMidiPorts = TbHandleNewZeroed(kPortTableCapacity * kPortRecordSize);
    gMidiPortCount = kPortTableCapacity;
  }
  ~ScopedPortTable() {
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = saved_;
    gMidiPortCount = savedCount_;
  }
  ScopedPortTable(const ScopedPortTable&) = delete;
  ScopedPortTable& operator=(const ScopedPortTable&) = delete;

 private:
  Handle saved_;
  uint8_t savedCount_;
};
