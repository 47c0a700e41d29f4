#include "generators/generator_arpeggiators.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "core/random.h"
#include "model/track_event.h"

void BuildVelocityContour(uint8_t* pattern, int32_t n, int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  // The contour carries on from the velocity the last one ended on.
  auto* note = reinterpret_cast<NoteEvent*>(&gEventTemplate);
  int32_t v = note->velocity;
  if (v < low || v > high) v = RandomBetween(low, high);
  bool down = NextRandomBit() != 0;
  const int32_t widest = std::min<int32_t>((high - low) / 4, UINT16_MAX);
  for (int32_t i = 0; i < n; ++i) {
    int32_t step = RandomBelow(uint16_t(widest));
    if (down) step = -step;
    const int32_t reached = v + step;
    v = std::clamp(reached, low, high);
    // A bound passed turns the contour round.
    if (reached != v) down = !down;
    pattern[i] = uint8_t(v);
  }
  if (n > 0) note->velocity = uint8_t(v);
}
