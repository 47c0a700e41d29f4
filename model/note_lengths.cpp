// The note-length table that the editors step through.
#include "model/note_lengths.h"

const int16_t kNoteLengthWeights[kNoteLengthCount] = {960, 720, 640, 480, 360, 320, 240, 180, 160,
                                                       120, 90,  80,  60,  45,  40,  30,  20,  15};
uint16_t gNoteLengths[kNoteLengthCount];

void FillNoteLengths(int32_t clocksPerWhole) {
  for (int32_t i = 0; i < kNoteLengthCount; ++i) {
    // Multiplied before dividing, in 64 bits, and the fraction is dropped: weight 15 at 1920
    // clocks gives 30, at 100 clocks 1.
    gNoteLengths[i] = uint16_t(int64_t(kNoteLengthWeights[i]) * clocksPerWhole / 960);
  }
}
