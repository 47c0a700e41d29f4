// A track's end tick, always on a bar start, and the section's last bar and
// length that follow from the tracks. Bit 5 of the track flags locks a
// track's end; while a track plays its loop record, the record's track end
// stands in for the track's own end.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

// Bit 0 of the state flags (the loop record plays) while playback runs, else
// false; null means the current track.
bool IsTrackLoopActive(const Track* track);
// The end of a track by the rule above; the current track's for the
// argument-less forms.
int32_t TrackEndTickOf(const Track* track);
int32_t GetTrackEndTick();
// Stores the end (loop record or the track) unless it is locked; the
// clock reads it as it plays, so it changes under the engine lock.
void SetTrackEndTick(int32_t tick);
// The current track's end follows its content again. Its flags byte holds
// the clock's play bits too: it changes under the engine lock.
void UnlockTrackEnd();
// The first bar start at or after tick + 1 becomes the end; a tick of
// 0x7FFFFFFF is taken as 0x7FFFFFFE and a bar beyond the tick range is
// brought back one bar at a time.
void SetTrackEndRoundedToBar(int32_t tick, bool redraw);
// The end from the track's events, audio and loops (0 for an empty track).
void RecalcTrackEnd(bool quiet);
// When the tick is at or after the end: unlock and recalculate.
void ShrinkTrackEndIfPast(int32_t tick);
// When the tick is after the end: unlock and round the tick up to a bar.
void ExtendTrackEnd(int32_t tick);
void RefreshAfterTrackEnd(int32_t oldEnd);
// The text of the track's end cell: its bar number from 1, or "***" beyond
// bar 9,999.
void FormatTrackEndCell(int32_t endTick, uint8_t* text);

// Bars needed to reach the largest of the highest tick, the last marker and
// every track's end; at least 1.
int32_t ComputeSectionLastBar(int32_t highestTick);
// Last bar (header 14 and 330) and length of the current section from its
// highest used tick.
void UpdateSectionEndBar();
int32_t SectionLastBar(const Section* section);
// The latest end among the tracks of the current section that are not
// archived and hold events or audio (0 when none does); *loops tells
// whether one of the tracks ending there loops over its own length (loop
// flag set, no loop record).
int32_t GetLatestTrackEnd(bool* loops);
// Whether a track that ends last loops, so the song has no end.
bool LongestTrackLoops();
// The current section's length, in ticks and in time-code subframes
// (header 132): 0x7FFFFFFF there when the longest track loops, so the song
// has no end.
void StoreSectionLength(int32_t endTick);
