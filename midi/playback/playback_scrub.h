// Scrubbing: the audio of the graphic editor's audio lane follows the mouse;
// without audio scrub a stopped track is scrubbed from a copy of its events
// reversed in time. The graphic editor drives it.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kScrubFollowMouse = 2;
constexpr int32_t kScrubMaxRate = 8;
constexpr int32_t kScrubRateOne = 0x10000;  // 16.16

// Set when the scrub option is on; set by a failed start (scrub then stays
// off until the option is set again).
extern uint8_t gScrubOption;
extern uint8_t gScrubFailed;
// The reversed copy of the current track's events (0 none).
extern Handle gScrubReversedEvents;

bool IsScrubPossible();
void BeginScrub(uint16_t modifiers);
// One mouse move: the target in samples and the time of the move (platform
// ticks); returns the rate applied (16.16, -8..8).
int32_t TrackScrub(int64_t targetSamples, uint32_t when);
void EndScrub();
// Changes the rate towards the target in steps of x0.75 or x1.25 (16.16).
int32_t RampScrubRate(int32_t current, int32_t target);
