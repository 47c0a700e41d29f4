// The MIDI port table kept with the song: the output ports that tracks and
// outputs of device type 22 send to, addressed by their 0-based index.
#pragma once
#include <cstdint>

struct MidiPacket;

// The send routine of device type 22: sends the message to the port at the
// index when the port is present and open; any other index is ignored.
void SendShortToPortIndex(const MidiPacket* packet, uint8_t index);
