// Continuous audio data: the automation of the graphic editor's current
// lane (a channel's or a send's volume or pan, an effect parameter, or the
// master volume, whose values are the conductor's master-volume events)
// over the time selection set to one value, added to, scaled or replaced
// by a ramp, as one undo step. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

// A ramp's events are this far apart.
constexpr double kAutomationRampStepSeconds = 0.005;
// A from value below 0: the lane's value at the selection start.
constexpr double kAutomationValueAtStart = -1.0;

// Whether the current lane holds automation this change works on.
bool IsCurrentLaneAutomated();
// The current lane's values run from 0 to this (1 for an effect
// parameter).
double CurrentLaneAutomationMaximum();
// Mode 0 (kContinuousSet): the lane's events of the selection give way to
// one at its start with `from`, and the value in effect at its end (when
// one is) comes back there; 1 adds `from` to each event of the selection;
// 2 scales each by `from` percent (whole numbers rounded half away from
// zero, effect values as real numbers); 3 replaces them by a ramp from
// `from` to `to`, one event every 5 ms where the value changes (the master
// volume: one event per step of the value). Values are kept within the
// lane's range. noErr, the memory status (the lane's list
// as it was), or kErrParam when the current lane holds no automation.
OSErr ChangeAutomationData(int16_t mode, double from, double to);
