// The note lengths of the current clock resolution, in ticks, whole note
// first: whole, dotted half, whole triplet, half, dotted quarter, half
// triplet, quarter, dotted eighth, quarter triplet, eighth, dotted sixteenth,
// eighth triplet, sixteenth, dotted thirty-second, sixteenth triplet,
// thirty-second, thirty-second triplet, sixty-fourth.
#pragma once
#include <cstdint>

constexpr int32_t kNoteLengthCount = 18;
// Each length is its weight x clocks per whole note / 960.
extern const int16_t kNoteLengthWeights[kNoteLengthCount];
extern uint16_t gNoteLengths[kNoteLengthCount];

// Fills gNoteLengths for a whole note of clocksPerWhole ticks.
void FillNoteLengths(int32_t clocksPerWhole);
