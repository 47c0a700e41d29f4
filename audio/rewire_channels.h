// The ReWire mixer's channels as track outputs reach them. No ReWire
// channel exists in this build, so an event sent to one has no receiver.
#pragma once
#include <cstdint>

#include "model/send_routines.h"

// Device type 21: into the ReWire channel's ring of events.
void DeliverToRewireChannel(const MidiPacket* packet, uint8_t port);
