// Region tables as the song model reads them: whether a span holds audio,
// and the checker of a table's invariants that the document reader runs on
// every stored table and the tests and fuzzers after every operation. A
// table is a block of whole 256-byte AudioRegion records (see
// model/audio_records.h); a null table holds no records.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/types.h"

// The number of whole records of the table (0 for null).
int32_t RegionCount(Handle table);

// True when a record in [first, end) is not a gap and has frames. The span
// is cut to the table.
bool RegionSpanHasAudio(Handle table, int32_t first, int32_t end);
bool AnyAudioInRegions(Handle table);
// The frames [start, end) of the table's record that holds the frame, gaps
// included, the records tiling the timeline from frame 0; false for a
// negative frame, one at or past the table's end, or a null table.
bool RegionSpanAtFrame(Handle table, int64_t frame, int64_t* start, int64_t* end);

// What a playing song keeps in a table's records for one run: the blocks of
// its preloaded samples (owned by the table the engine plays, which frees
// them) and the run-only flags. A copy of a table (an undo step, a copied
// section, a saved document) forgets them, so that it never frees those
// blocks a second time, never copies from them once they are gone, and
// never keeps a region silent after the run. The first form takes one
// record in its byte form.
void ForgetRegionRunState(uint8_t* record);
void ForgetRegionTableRunState(Handle table);

// The first broken rule a checker met; kNone when the table is sound.
enum class RegionFault : uint8_t {
  kNone,
  kPartialRecord,  // the block is not a whole number of records
  kChannels,       // a channel count other than 1 or 2
  kFrameSize,      // bits not 1-32 or 64, or bytes per frame not channels x bytes per sample
  kFileIndex,      // a region that is not a gap names no entry of the file table
  kStep,           // a step or loop jump that leaves the table
  kLastMark,       // the last-record mark missing on the last record or set on another
  kLength,         // a length a table cannot hold (past 32 bits, or a sum past 63)
  kRate,           // a channel rate that is not finite, or not positive with regions
};

// How far a table may depart from the tables a song keeps: the engine's
// playback copies carry loop links (steps back, counted loops, inner
// last-record marks) that edited and stored tables never hold.
enum class RegionTableUse : uint8_t { kEdited, kPlayback };

// Checks every record of the table: whole records; channels 1 or 2 and a
// frame size that matches channels and bits; a file index below fileCount
// on every record that is not a gap; lengths whose sum fits 63 bits. An
// edited table also has steps of 1, no loop links, lengths of at most 32
// bits and the last-record mark exactly on its last record; a playback copy
// has steps and loop jumps that stay inside the table.
RegionFault CheckRegionTable(Handle table, int32_t fileCount, RegionTableUse use);
RegionFault CheckRegionRecords(const uint8_t* records, int64_t size, int32_t fileCount, RegionTableUse use);

// Checks a channel's audio data: a finite, non-negative rate, 0 to 2
// channels and bits of 0-32 or 64; a channel whose table holds records has a
// format (channels 1 or 2, bits, a positive rate). Then its region table.
RegionFault CheckAudioChannelData(Handle data, int32_t fileCount);
