// Snapping an audio selection's ends to zero crossings of the current
// track's samples, searched in a 16 KB window around the position.
// User-interface thread (the note editor's selection).
#pragma once
#include <cstdint>

#include "platform/types.h"

// The frame of the window nearest `index` in the direction (-1 or +1) where
// the first channel is exactly zero, or changes sign with a side within the
// threshold (scaled by 256 over 16 bits, divided by 32767 for float data);
// -1 when none. Unsigned data is taken relative to its half scale.
int32_t FindZeroCrossing(const uint8_t* window, int32_t index, int16_t direction, int32_t frames, int16_t bits,
                         int16_t channels, int32_t threshold, int16_t formatClass);

// The zero crossing nearest `position` (frames) in the audio data's region
// table at level 1 (any sign change) to 3 (within one step of zero); the
// forward one on a tie. *result is always usable: 0 for a position of 0 or
// less or without audio data, else the position itself when the snap fails
// (-43 no crossing in the window, -909 no frame size, -50 a format the
// regions cannot describe, -206 samples this layer cannot read, a read's
// or the memory status).
OSErr SnapToZeroCrossing(Handle audioData, int64_t position, int16_t level, int64_t* result);
