// No port table is built in this build (no MIDI devices are opened), so
// every index is outside the table and is ignored, as for an absent port.
#include "midi/port_table.h"

void SendShortToPortIndex(const MidiPacket*, uint8_t) {}
