// The running time of playback: the time code reached (hours, minutes,
// seconds, frames and a 16.16 subframe accumulator, 80 subframes per frame)
// and the elapsed time (subframes with 32 fraction bits). Advanced once per
// song tick by the play handlers; set from a tick when play is prepared.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t kSubframesPerFrame = 80;
constexpr int32_t kFrameAccumulatorLimit = kSubframesPerFrame * 65536;

extern std::atomic<int32_t> gSubframeAccumulator;  // 16.16 subframes into the frame
extern std::atomic<uint8_t> gRunningFrames;
extern std::atomic<uint8_t> gRunningSeconds;
extern std::atomic<uint8_t> gRunningMinutes;
extern std::atomic<uint8_t> gRunningHours;
extern std::atomic<uint8_t> gFramesPerSecond;  // 24, 25, 30 (29.97 counts 30)
extern std::atomic<uint64_t> gElapsedTime;     // subframes, 32 fraction bits

// One tick of running time at subframesPerTick (16.16). With dropFrame, a
// minute that starts and is not a multiple of ten starts at frame 2.
void AdvanceRunningTime(int32_t subframesPerTick, bool dropFrame);
