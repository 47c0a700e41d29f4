// Resizing and editing the song's outputs table (its records, counts,
// lookups and walks are the model's: model/outputs_table_records.h). After
// every resize gOutputs is taken again with RefreshOutputsPointer, which
// also re-lays out the mixer.
#pragma once
#include <cstdint>

#include "model/outputs_table_records.h"
#include "platform/types.h"

// --- The table (outputs_table.cpp) ----------------------------------------------
// Locks the table, takes gOutputs again, recounts and re-lays out the mixer.
void RefreshOutputsPointer();
// Resizes the table to main + aux + 1 records; the memory status.
OSErr SetOutputCount(int32_t main);
// Makes room for `main` main outputs (capped at 254): the aux busses and the
// master are copied to a new block (*savedOut) and the table is resized for
// the main outputs; *countOut is the main count in force afterwards. A memory
// failure shows the memory alert and keeps the old main count.
OSErr AllocateOutputs(int32_t main, Handle* savedOut, int32_t* countOut, int32_t aux);
// Makes room for `added` new main outputs after the existing ones (in their
// place with replace, whose channel handles are freed first), at most 254
// main outputs in all: *firstOut is the first new record, *mainOut the main
// count afterwards, *savedOut goes to RestoreAuxAndMaster. The memory status.
OSErr MakeRoomForOutputs(int32_t added, bool replace, Handle* savedOut, int32_t* firstOut, int32_t* mainOut);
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
// Every reference to a main output (tracks, audio channel nodes, the
// outputs' group links) as the record at `from` moves to `to` and those
// between close up behind it; the records themselves are the caller's to
// move.
void RenumberOutputsForMove(int32_t from, int32_t to);
// Tracks and outputs whose soft-synth port is gone get other destinations.
void RemoveVanishedSynthOutputs();
// Flags bit 4 on the soft-synth outputs of port (every one for port 0),
// clears it on the others.
void MarkSynthOutputs(int32_t port);
// Main outputs whose flags have bit n.
int32_t CountFlaggedOutputs(int32_t n);
