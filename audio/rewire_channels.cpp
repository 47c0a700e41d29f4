// No ReWire channel exists in this build: there is no ring to fill.
#include "audio/rewire_channels.h"

void DeliverToRewireChannel(const MidiPacket*, uint8_t) {}
