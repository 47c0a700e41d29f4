// Merging recorded events into the current track: one pass over both sorted
// lists, so a merge costs the length of the two lists however many events
// either holds.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"

// Merges the events of `recorded` (a sorted event list with its end record;
// 0 only clears) into the current track. With `replace`, the track's events
// whose time lies in [start, end) are removed first. Events of equal time
// keep the track's before the recorded ones. On failure the track is as it
// was.
OSErr MergeEventsInRange(int32_t start, int32_t end, Handle recorded, bool replace);
// Whether a track event in the range gives way to the merged ones.
using MergeReplaces = bool (*)(const TrackEvent* event, const void* context);
// MergeEventsInRange, removing only the track's events in [start, end) for
// which `replaces` (given the context) is true; a null test removes none.
OSErr MergeEventsReplacing(int32_t start, int32_t end, Handle recorded, MergeReplaces replaces,
                           const void* context);
