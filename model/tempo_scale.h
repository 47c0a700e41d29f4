// The program's tempo scale: every tempo of the song is played at the stored
// tempo times gTempoScale / 2048, kept within the tempo range 120..4500
// (tenths of BPM) that the tempo tables cover.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t kTempoScaleUnity = 2048;
constexpr int32_t kMinTempo = 120;
constexpr int32_t kMaxTempo = 4500;

// 2048 = 1.0. Changed by the user-interface thread, read by the clock.
extern std::atomic<uint16_t> gTempoScale;

// Sets the tempo scale as the control bar's tempo control does (2048 = 1.0).
void ApplyTempoFromControl(int32_t scale);

// (tempo x factor + 1024) >> 11, with gTempoScale for a factor of 0, clamped
// to 120..4500.
int32_t ScaleTempo(int32_t tempo, int32_t factor);
