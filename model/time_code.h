// The song's time code: the frame rate, the seconds per time-code subframe
// (80 subframes per frame), the offset of tick 1, and the conversion of
// ticks to and from milliseconds through the song's tempo map.
#pragma once
#include <atomic>
#include <cstdint>

// 0 = 24, 1 = 25, 2 = 29.97 drop-frame, 3 = 30 frames per second; other
// values are read as 3.
extern uint16_t gSmpteFormat;
extern double gSecondsPerSubframe;  // 1 / (80 x frames per second), 1 / 2397.6 for 29.97
// Subframes: the time code at tick 1. The clock reads it as it follows
// external time code while a section change sets it.
extern std::atomic<int32_t> gTimecodeOffset;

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
// Subframes in milliseconds (32.32), the reverse of the above.
int64_t MillisecondsFromSubframes(int32_t subframes);
