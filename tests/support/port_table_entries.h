// A port table entry of a test's own: a name, present with an open handle
// or absent with a closed one, and a hash and id of the test's choosing so
// that every entry has its own.
#pragma once
#include <cstdint>
#include <cstring>

#include "model/port_table_records.h"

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
