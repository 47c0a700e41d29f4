// The song's outputs table: one block of OutputChannel records, the main
// outputs first, then the aux busses, the master strip always last. The
// block may move whenever it is resized, so gOutputs is taken again with
// RefreshOutputsPointer after every resize; no record address is kept
// across one.
#pragma once
#include <cstdint>

#include "midi/output_channel.h"
#include "model/section.h"
#include "platform/types.h"

extern Handle gOutputsHandle;
extern OutputChannel* gOutputs;  // first record, null without a table
extern int32_t gMainOutputCount;
extern int32_t gAuxChannelCount;
extern int32_t gCurrentOutputIndex;  // the record being visited or in use

// The counts from the block: every record but the last is a main output,
// except the run of aux-buss records right before the master; the master's
// own aux bit is cleared.
void RecountOutputs();
// Locks the table, takes gOutputs again and recounts.
void RefreshOutputsPointer();
// Record index of the table, or null when the table has no such record.
OutputChannel* GetOutputRecord(int32_t index);

// The volume field of the master strip, 0..127 (127 without a table).
int16_t GetMasterOutputVolume();

// For the track (the current one when null): the device type, port and
// channel that slot `slot` of its destination resolves to. A track that uses
// the table (and is not of the no-output kind) plays through its slot-0
// output, clamped to the last main output; any other its own type and port.
void GetTrackOutput(int32_t slot, int32_t* portOut, int32_t* typeOut, int32_t* channelOut,
                    const Track* track);
// The current track's output index of slot n (clamped to the last main
// output when there are main outputs); also becomes gCurrentOutputIndex.
int32_t GetTrackSlotOutputIndex(int32_t n);
// The current track's output index when it uses the table, else -1.
int32_t GetTrackOutputIndex();
