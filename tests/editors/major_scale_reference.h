// The spray tool's rules worked out apart from the program's code: the
// tone of the major scale on a root that lies nearest a pitch (the lower
// one at a tie), and the step of a scale stroke fitted to its drag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "model/resolution.h"

inline int32_t NearestInMajor(int32_t pitch, int32_t root) {
  constexpr int32_t kMajor[] = {0, 2, 4, 5, 7, 9, 11, 12};
  const int32_t above = (pitch - root + 120) % 12;
  for (size_t i = 0; i + 1 < std::size(kMajor); ++i) {
    if (above >= kMajor[i] && above < kMajor[i + 1]) {
      return above - kMajor[i] <= kMajor[i + 1] - above ? pitch - (above - kMajor[i]) : pitch + (kMajor[i + 1] - above);
    }
  }
  return pitch;
}

// The note length nearest the drag's length over the count of notes,
// doubled while below half of that.
inline int32_t FittedStep(int32_t span, int32_t count) {
  const int32_t quotient = span / count;
  int32_t best = gNoteLengths[0];
  for (int32_t k = 0; k < kNoteLengthCount; ++k)
    if (std::abs(gNoteLengths[k] - quotient) < std::abs(best - quotient)) best = gNoteLengths[k];
  while (best < quotient / 2) best *= 2;
  return best;
}
