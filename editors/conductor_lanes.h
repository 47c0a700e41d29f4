// The conductor's data lanes: the tempo (tenths of BPM) and the master
// volume (0..127) of the current section, read into the data lanes' value
// buffer and written back from it. The list changes inside the conductor
// edit bracket, so a playing section picks up the new events at its next
// tick. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Fills gLaneValues with the section's tempo (from its own tempo at the
// first tick) or master volume (none before the first event) over the
// columns, each event's value held up to the next one's column.
void CollectConductorValues(uint8_t laneKind);
// The columns left..right of gLaneValues as conductor events: the events of
// the lane's kind in their time range are deleted, then one is put at each
// column whose value differs from the column's before it; a tempo at the
// section's first tick becomes the section's own tempo, and every tempo is
// kept within what the clock plays. Markers follow the new tempos. 0 or
// the first status that stopped the writing.
OSErr WriteTempoFromBuffer(int32_t left, int32_t right);
OSErr WriteMasterVolumeFromBuffer(int32_t left, int32_t right);
