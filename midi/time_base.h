// The time-code side of the time base: the frame rate, the seconds per
// time-code subframe (80 subframes per frame), the per-tempo tables, the
// conversion of ticks to and from milliseconds through the song's tempo map,
// and the running time that the play handlers advance.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/tempo_tables.h"

// 0 = 24, 1 = 25, 2 = 29.97 drop-frame, 3 = 30 frames per second; other
// values are read as 3.
extern uint16_t gSmpteFormat;
extern double gSecondsPerSubframe;  // 1 / (80 x frames per second), 1 / 2397.6 for 29.97
extern int32_t gTimecodeOffset;     // subframes: the time code at tick 1
// Where play starts in time code: the subframes of the start tick (the high
// half of the elapsed time at the start) and, for the followers of an
// external position, the same in milliseconds (32.32).
extern std::atomic<int32_t> gTimecodeStartSubframes;
extern std::atomic<int64_t> gTimecodeStartMs;

// 1920, 2000, 2397.6 or 2400 by gSmpteFormat; per millisecond a thousandth.
double SubframesPerSecond();
double SubframesPerMillisecond();
// 24, 25, 30, 30 by gSmpteFormat.
int32_t FramesPerSecond();

// Milliseconds from tick 1 to the tick through the tempo map of the current
// section, plus the time-code offset, as signed 32.32 fixed point.
void TickToMilliseconds(int32_t tick, int64_t* milliseconds);
// The tick reached after that many milliseconds (32.32) from the song start.
int32_t MillisecondsToTick(int64_t milliseconds);
// ms.fraction (fraction in 1/2^32) in subframes, rounded, less minus; a
// result below 0 gives 0.
int32_t SubframesFromMilliseconds(int32_t ms, uint32_t fraction, int32_t minus);

// The running time starts at the tick: its time code (from tick 1, plus the
// time-code offset) in the current format, remembered as the start
// subframes; gTempoWord becomes the conductor state's tempo.
void SetRunningTimeFromTick(int32_t tick);
