// Audio time and positions: ticks to and from 64-bit frame positions through
// the tempo map (ClocksToMs and SamplesToClocks, model/tempo_samples.h), the
// region of a table that holds a frame position, and the edit selection as
// frame positions at a track's rate.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"
#include "model/tempo_samples.h"
#include "platform/types.h"

// The tick of the current section a frame position at the rate falls in,
// through a copy of the conductor state (the song's own is not moved).
int32_t ClampedTicksAtFrame(int64_t frame, float rate);

// The record of the region table (a block of 256-byte AudioRegion records
// laid end to end from frame 0) with start <= position < end, with its start
// and end. Past the end: -1 with the last record's start and end; a
// negative position, an empty or an absent table: -1 with zeros. Running ends saturate at
// INT64_MAX, so such a record holds every later position. Any thread.
int32_t FindSegmentAtPosition(int64_t* start, int64_t* end, int64_t position, Handle table);

// The end of a track's audio as its track end counts it: the frames of the
// region table up to the end of its last region that is not a gap (in
// *samples), as the tick of the current section they reach at the audio
// data's rate. 0 for absent data or a table that holds no region.
int32_t LastAudioRegionEnd(Handle audioData, int64_t* samples);

// The edit selection as frame positions at `rate` (0 or less: the rate of
// the current track's audio data). Positions taken at another rate are
// scaled in double precision, + 0.5, truncated, so they stay exact at any
// song length.
void GetSelectionSamplePositions(int64_t* start, int64_t* end, float rate);

// Appends a number of seconds, whole seconds counted, as hours, minutes and
// seconds separated by colons, minutes and seconds with two digits each
// ("1:02:03"): the progress window's time texts. Flags 0 give that form
// (the only one asked for). A time that is not a number or below zero is
// shown as 0:00:00, one beyond the longest the text can tell as that
// longest; the text is cut at the string's 255 characters.
void FormatSecondsHms(StringPtr out, double seconds, int16_t flags);
