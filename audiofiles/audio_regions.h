// The small routines every audio edit uses on a channel's audio data and its
// region table: a region made from the channel's format, a region's length,
// inserting records, the last-record mark, merging neighbours, cloning a
// channel's data and comparing two channels' formats. The records and the
// table invariants are in model/audio_records.h, the audio tests and the
// checker in model/region_table.h. User-interface thread only: the engine
// reads tables that do not change while it plays them.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/types.h"

// Fills the region from the channel's format (bits, bytes per frame, rate,
// channels): anchor offset 0, length and nominal length `length`, byte
// length length x bytes per frame, step 1, the file index and the flags,
// and, when the length is not 0, the tempo estimate of a span of 8 beats
// (flag kRegionLoop added when it lies in 24-300 BPM).
void InitRegionFromChannel(Handle audioData, AudioRegion* region, uint32_t length, uint16_t fileIndex,
                           uint16_t flags);
// Length (the high 32 bits cleared) and byte length; a length of 0 makes
// the region a gap of 0 bytes. setNominal: the nominal length follows.
void SetRegionLength(AudioRegion* region, int16_t bytesPerFrame, uint32_t length, bool setNominal);
// Inserts count zero-filled records before record index; -108 (table
// unchanged) when memory runs short, -50 for an index outside the table.
OSErr InsertRegionRecords(Handle table, int32_t index, int32_t count);
// The last-record mark on the last record only; the playback end marker off
// everywhere.
void MarkLastRegion(Handle table);
// Merges neighbours in one pass: records of 0 frames go, two gaps join, and
// two regions join where the second goes on in the same file where the first
// ends under the same name, while the sum stays below 0x3FFFFFFF frames.
// Trailing gaps go, except a last one when dropEmpty is false. Returns the
// table, or null for null and after disposing a table left empty with
// dropEmpty.
Handle CoalesceRegions(Handle table, bool dropEmpty);
// CoalesceRegions on the current track's region table, stored back; null
// without audio data.
Handle CoalesceCurrentChannelRegions(bool dropEmpty);

// Stores a copy of the source into *slot when the slot is empty: the copy
// has its own overview alias and no overview, automation, regions, rack or
// engine node, overview state 0 and flag bits 3 and 4 clear. With route and
// a current audio track, a track whose output has no audio driver is given
// an output of the first driver there is, and the current channel follows
// the track's output. -108 when memory runs short (the slot stays empty).
OSErr CloneAudioChannelData(Handle source, Handle* slot, bool route);
// True when both channels have the same bits and channel count and the
// same byte order (for 32 bits, the same sample-format code).
bool SameAudioFormat(Handle a, Handle b);
