// The soft-synth port table as the rest of the program keeps it in step:
// rebuilding it, renumbering the tracks its ports name, and delivering
// events to a port. No soft-synth port exists in this build, so there is
// nothing to rebuild, renumber or deliver to.
#pragma once
#include <cstdint>

#include "model/send_routines.h"

// Rebuilds the soft-synth port table when it needs it (flag 1: end of play).
void RebuildSynthPortsIfNeeded(int32_t flag);
// Rebuilds the soft-synth port table after the output channels changed.
void RebuildSynthPorts();
// Soft-synth ports owned by tracks of the current section above the deleted
// index move down by one.
void ShiftSynthPortTrackIndexes(int32_t deletedIndex);
// Device type 20: to the soft-synth port with the id (port 0: every port
// that has a plug-in and is switched on).
void DeliverToSynthPort(const MidiPacket* packet, uint8_t port);
