// Editing a channel's region table: opening gaps, deleting ranges, pasting
// and placing tables of regions on the current track. Until region editing
// is built these do the exact work only where a channel holds no audio yet
// (only gaps) or, for the gap and the delete, at the start of its one
// region: how a recorded take lands on a fresh track. Anything else is
// refused with kErrUnimplemented and changes nothing (see
// standin_region_editing.cpp). User-interface thread only.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

// Opens a gap of end - at frames at frame `at` of the table; 0 and nothing
// inserted when `at` lies at or past the table's end.
OSErr InsertGapInRegions(Handle table, int64_t at, int64_t end);
// InsertGapInRegions on the channel's table, then merged (empty records
// dropped); the tick span [tickA, tickB) is the overview's.
OSErr InsertTimeInChannelAudio(Handle channel, int32_t tickA, int32_t tickB, int64_t at, int64_t end);
// Removes frames [start, end) of the channel's table (mode 0 blanks them
// instead); errors are reported as well as returned.
OSErr DeleteChannelAudioRange(Handle channel, int32_t tickA, int32_t tickB, int64_t start, int64_t end, int16_t mode,
                              bool releaseWhole);
// Replaces (or with mix, mixes) frames [start, end) of the channel's table
// with the source records [first, sourceEnd); their pending aliases enter
// the audio file table (open: entry flag 0x0040).
OSErr PasteRegionsIntoChannel(Handle channel, int32_t first, int32_t sourceEnd, void* mixContext, Handle source,
                              bool mix, int64_t start, int64_t end, bool open);
// Puts the source table on the current track at the position, up to the end
// tick; -50 when the position's tick lies after the end tick.
OSErr PlaceRegionsAtPosition(Handle source, const PositionRecord* position, int32_t endTick, bool mix, float rate);
// Cuts the engine's playback copy of a table for the song's end tick and
// the loop range [loopStart, loopEnd) and writes its loop links (with
// loop, the song repeats from its start); the two records may be moved to
// the frames they fall on. Errors are shown as well as returned.
OSErr PrepareRegionLoops(Handle table, PositionRecord* loopStart, PositionRecord* loopEnd, int32_t endTick,
                         bool loop);
