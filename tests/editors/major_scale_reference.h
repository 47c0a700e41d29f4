// The spray tool's scale snapping worked out apart from the program's
// stepping: the tone of the major scale on a root that lies nearest a
// pitch, the lower one at a tie.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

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
