// What the song model asks of plug-in hosting when tracks are deleted.
#pragma once
#include <cstdint>

// Soft-synth ports owned by tracks of the current section above the deleted
// index move down by one.
void ShiftSynthPortTrackIndexes(int32_t deletedIndex);
