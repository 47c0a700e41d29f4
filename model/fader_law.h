// The fader law: the gain of each of the 128 fader positions, shared by the
// mixer, the MIDI side's master volume and the audio engine.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

struct OutputChannel;

constexpr uint16_t kUnityGain = 0x8000;

// Entry p is the gain at fader position p: p x p x 2.03162 in single
// precision, truncated and capped at unity (2.03162 is 32768 / 127^2 as a
// float, so entry 127 is unity). Below position 2 the curve lies under the
// position itself, and those positions are their own gain.
constexpr std::array<uint16_t, 128> MakeFaderLaw() {
  std::array<uint16_t, 128> table{};
  for (int32_t p = 0; p < 128; ++p) {
    const float f = float(p) * float(p) * 2.03162f;
    table[size_t(p)] = p <= 1 ? uint16_t(p) : uint16_t(std::min(int32_t(f), int32_t(kUnityGain)));
  }
  return table;
}
// Complete before any code runs, so no reader ever meets it empty.
inline constexpr std::array<uint16_t, 128> gFaderLawTable = MakeFaderLaw();
static_assert(gFaderLawTable[127] == kUnityGain);

// The smallest position whose entry is not below the gain; 0 for gain 0,
// 128 when every entry is below it.
int16_t GainToFaderPosition(uint16_t gain);
// Stores the volume unchanged and the gain of the clamped position.
void SetChannelVolume(OutputChannel* channel, int32_t volume);
