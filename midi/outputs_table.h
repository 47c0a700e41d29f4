// The song's outputs table: one block of OutputChannel records, the main
// outputs first (at most 254), then the aux busses, the master strip always
// last. The block may move whenever it is resized, so gOutputs is taken
// again with RefreshOutputsPointer after every resize; no record address is
// kept across one. Output indexes read from a song are never trusted: every
// lookup is bounded by the records the block really holds.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "model/send_routines.h"
#include "model/section.h"
#include "platform/types.h"

extern Handle gOutputsHandle;
extern OutputChannel* gOutputs;  // first record, null without a table
extern int32_t gMainOutputCount;
extern int32_t gAuxChannelCount;
extern int32_t gCurrentOutputIndex;  // the record being visited or in use
// The output slot that GetTrackOutput resolved last; the scheduler reads it.
extern int32_t gOutputSlotIndex;

// --- The table (outputs_table.cpp) ----------------------------------------------
// The counts from the block: every record but the last is a main output,
// except the run of aux-buss records right before the master; the master's
// own aux bit is cleared.
void RecountOutputs();
// Locks the table, takes gOutputs again, recounts and re-lays out the mixer.
void RefreshOutputsPointer();
// The number of records the block holds (0 without a table).
int32_t OutputRecordCount();
// Record index of the table, or null when the table has no such record.
OutputChannel* GetOutputRecord(int32_t index);
// The master record (the last one), or null without a table.
OutputChannel* GetMasterOutput();
// The volume field of the master strip, 0..127 (127 without a table).
int16_t GetMasterOutputVolume();
// Resizes the table to main + aux + 1 records; the memory status.
OSErr SetOutputCount(int32_t main);
// Makes room for `main` main outputs (capped at 254): the aux busses and the
// master are copied to a new block (*savedOut) and the table is resized for
// the main outputs; *countOut is the main count in force afterwards. A memory
// failure shows the memory alert and keeps the old main count.
OSErr AllocateOutputs(int32_t main, Handle* savedOut, int32_t* countOut, int32_t aux);
// Puts the saved aux busses (as many as fit) and the master back after the
// main outputs, frees the saved block and applies the master's volume.
void RestoreAuxAndMaster(Handle saved);
// Refreshes the pointer and applies the master's volume; an uninitialised
// master (or any, with force) is pointed at the default device type, port 0.
void ResetMasterRecord(bool force);

// --- Making outputs (outputs_table_create.cpp) -------------------------------------
// A fresh record for slot 0 = (type, port, channel), named `name` (from its
// destination when empty or null) and carrying the port's id.
void InitOutputRecord(OutputChannel* record, int32_t channel, int32_t type, int32_t port,
                      ConstStringPtr name, int16_t portId);
// Appends a copy of the record as the new last main output.
OSErr AddOutput(const OutputChannel* source);
// One output per served channel of every present port, appended (or, with
// replace, replacing the main outputs); -2079 when no present port serves a
// channel.
OSErr MakeOutputsFromPorts(bool replace);

// --- Deleting and renumbering (outputs_table_delete.cpp) ---------------------------
// Deletes the main outputs whose flags have bit `bit`, renumbering every
// reference to the outputs after them.
void DeleteFlaggedOutputs(int32_t bit);
// The references of tracks and audio channel nodes to the main outputs
// flagged with bit `bit` and to the outputs after them. mode -1: a track on
// a deleted output stops using the table; mode 0 or more: its entry becomes
// 0xFFFF and a node's index -1.
void RenumberOutputsForDelete(int32_t mode, int32_t bit);
// Track and node output indexes at or above first move up by count; an index
// of -1 becomes newIndex.
void RenumberOutputsForInsert(int32_t first, int32_t count, int32_t newIndex);
// Tracks and outputs whose soft-synth port is gone get other destinations.
void RemoveVanishedSynthOutputs();
// Flags bit 4 on the soft-synth outputs of port (every one for port 0),
// clears it on the others.
void MarkSynthOutputs(int32_t port);
// Main outputs whose flags have bit n.
int32_t CountFlaggedOutputs(int32_t n);

// --- Tracks and their outputs (outputs_table_tracks.cpp) ----------------------------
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
// The pitch-bend range of the current track's output, or its own.
int32_t GetTrackPitchBendRange();
// The slot-0 send routine of output gCurrentOutputIndex when that is a main
// output with slot 0 in use, else null.
MidiSendRoutine GetCurrentOutputSendRoutine();

// --- Walks (outputs_table.cpp) --------------------------------------------------------
using OutputVisitFn = void (*)(OutputChannel* record, void* data);
using OutputFindFn = void* (*)(OutputChannel* record, void* data);
// Each of the first n records, with gCurrentOutputIndex set to its index
// (restored afterwards).
void ForEachOutput(OutputVisitFn routine, void* data, int32_t n);
// The first non-null result over the first n records.
void* FindOutput(OutputFindFn routine, void* data, int32_t n);
// The same over the main outputs, the aux busses and the master.
void* FindOutputIncludingAuxAndMaster(OutputFindFn routine, void* data);
// The records of another table's block, until the routine gives non-null.
void* ForEachOutputIn(Handle table, OutputFindFn routine, void* data);
