// The running time that the play handlers advance, and where play starts in
// time code. The song's own time code (its format, the offset of tick 1 and
// the millisecond conversions) is the model's: the time base builds on it.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/time_code.h"

// Where play starts in time code: the subframes of the start tick (the high
// half of the elapsed time at the start) and, for the followers of an
// external position, the same in milliseconds (32.32).
extern std::atomic<int32_t> gTimecodeStartSubframes;
extern std::atomic<int64_t> gTimecodeStartMs;

// The running time starts at the tick: its time code (from tick 1, plus the
// time-code offset) in the current format, remembered as the start
// subframes; gTempoWord becomes the conductor state's tempo.
void SetRunningTimeFromTick(int32_t tick);
// The song's time-code format (0 = 24, 1 = 25, 2 = 29.97 drop-frame, 3 = 30
// frames per second; anything else, negative values among them, is 3), in
// the settings and the current section; the running time counts its frames.
void SetSmpteFormat(int32_t format);
