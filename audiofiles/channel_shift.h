// Moving a range of a channel's audio and automation in time, as the shift
// commands move a track's events: the regions of the range move by a
// number of frames, the audio they land on gives way and the audio outside
// the range stays where it was. User-interface thread only.
#pragma once
#include <cstdint>

#include "docs/automation_list.h"
#include "platform/types.h"

// Moves frames [rangeStart, rangeEnd) of the channel (an AudioChannelData
// handle) by frameShift frames (MoveRegionRange); the tick range [tickA,
// tickB) moved by tickShift ticks is the same move in ticks, for the
// overview. The range's automation events that pass the filter (with the
// reference event of kAutomationFilterSameTarget, or none) move with it
// (never before frame 0) and the list is handed to the engine in time
// order. Playback stops first when audio moves. The first failure,
// reported.
OSErr ShiftChannelAudio(int32_t tickA, int32_t tickB, Handle channel, int64_t rangeStart, int64_t rangeEnd,
                        int32_t tickShift, int64_t frameShift, uint32_t automationFilter,
                        const AutomationEvent* automationTarget);

// The sort's callbacks over an automation list's events (the array is the
// first event): -1 when event i comes before event j, 1 when after, 0 for
// equal times; and the exchange of two events.
int32_t CompareAutomationTimes(void* array, int32_t i, int32_t j, uintptr_t context);
void SwapAutomationEvents(void* array, int32_t i, int32_t j, uintptr_t context);
