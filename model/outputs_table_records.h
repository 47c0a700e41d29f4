// The song's outputs table: one block of OutputChannel records, the main
// outputs first (at most 254), then the aux busses, the master strip always
// last. The block may move whenever it is resized, so gOutputs is taken
// again after every resize; no record address is kept across one. Output
// indexes read from a song are never trusted: every lookup is bounded by the
// records the block really holds. Here are the block, its counts, its
// lookups and walks, and the outputs a track plays through; resizing and
// editing the table is the MIDI layer's (midi/ports/outputs_table.h).
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "model/section.h"
#include "model/send_routines.h"
#include "platform/types.h"

extern Handle gOutputsHandle;
extern OutputChannel* gOutputs;  // first record, null without a table
extern int32_t gMainOutputCount;
extern int32_t gAuxChannelCount;
extern int32_t gCurrentOutputIndex;  // the record being visited or in use
// The output slot that GetTrackOutput resolved last; the scheduler reads it.
extern int32_t gOutputSlotIndex;

// --- The block (outputs_table_records.cpp) -------------------------------------
// The counts from the block: every record but the last is a main output,
// except the run of aux-buss records right before the master; the master's
// own aux bit is cleared.
void RecountOutputs();
// The number of main outputs among `count` records laid out as the table
// holds them (RecountOutputs' main count).
int32_t CountMainOutputs(const OutputChannel* records, int32_t count);
// Locks the table, takes gOutputs again and recounts.
void TakeOutputsPointer();
// The number of records the block holds (0 without a table).
int32_t OutputRecordCount();
// Record index of the table, or null when the table has no such record.
OutputChannel* GetOutputRecord(int32_t index);
// The master record (the last one), or null without a table.
OutputChannel* GetMasterOutput();
// A mixer channel by its number counted from 1 over the aux busses, the
// master following the last of them (as the editors' output panes and a
// lane's clip number them); null for 0 or a number the table does not hold.
OutputChannel* GetMixerChannelRecord(int32_t number);
// The volume field of the master strip, 0..127 (127 without a table).
int16_t GetMasterOutputVolume();
// The mixer's columns: the main outputs its View list does not hide are
// numbered in table order from 0; a hidden one has no column. Renumbered
// by every recount and after a record moves or is hidden or shown; returns
// how many are shown.
constexpr uint16_t kNoMixerColumn = 0xFFFF;
int32_t RenumberMixerColumns();
// The main outputs the mixer shows.
int32_t CountShownMainOutputs();
// Frees the blocks a record owns in a document, its two stored SysEx records
// (and, with plug-in hosting, its effect-slot list), and clears their fields.
void FreeChannelHandles(OutputChannel* record);

// --- Walks (outputs_table_records.cpp) -----------------------------------------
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

// --- Tracks and their outputs (outputs_table_tracks.cpp) -----------------------
// For the track (the current one when null): the device type, port and
// channel that slot `slot` of its destination resolves to. A track that uses
// the table (and is not of the no-output kind) plays through its slot-0
// output, clamped to the last main output; any other its own type and port.
void GetTrackOutput(int32_t slot, int32_t* portOut, int32_t* typeOut, int32_t* channelOut,
                    const Track* track);
// The slot-0 output of a track that plays through the table (clamped to
// the last main output), or null. Sets no global: any thread.
OutputChannel* TrackTableOutput(const Track* track);
// The current track's output index of slot n (clamped to the last main
// output when there are main outputs); also becomes gCurrentOutputIndex.
int32_t GetTrackSlotOutputIndex(int32_t n);
// The current track's output index when it uses the table, else -1.
int32_t GetTrackOutputIndex();
// The pitch-bend range of the current track's output, or its own.
int32_t GetTrackPitchBendRange();
// The same of any track.
int32_t TrackPitchBendRange(const Track* track);
// The slot-0 send routine of output gCurrentOutputIndex when that is a main
// output with slot 0 in use, else null.
MidiSendRoutine GetCurrentOutputSendRoutine();
