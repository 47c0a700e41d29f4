// No soft-synth ports exist in this build: nothing to rebuild, no port names
// a track index, and a delivery has no receiver.
#include "plugins/synth_ports.h"

void RebuildSynthPortsIfNeeded(int32_t) {}
void RebuildSynthPorts() {}
void ShiftSynthPortTrackIndexes(int32_t) {}
void DeliverToSynthPort(const MidiPacket*, uint8_t) {}
