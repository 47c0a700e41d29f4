// What the track ends ask of section activation: storing the section's
// length and its length in time-code subframes. Here with the least work
// that keeps the song correct until section activation has its own module.
#pragma once
#include <cstdint>

// Stores the current section's length (header 8) and its length in
// subframes (header 132).
void SetSectionLength(int32_t endTick);
void UpdateSectionLengthSubframes(bool transportToo);
