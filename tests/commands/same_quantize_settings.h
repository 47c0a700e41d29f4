// Two quantize settings alike field by field (the record has no equality
// of its own).
#pragma once
#include "commands/quantize.h"

inline bool SameQuantizeSettings(const QuantizeSettings& a, const QuantizeSettings& b) {
  return a.lengthIndex == b.lengthIndex && a.grid == b.grid && a.swing == b.swing && a.grooveTrack == b.grooveTrack &&
         a.velocityAmount == b.velocityAmount && a.strength == b.strength && a.durationAmount == b.durationAmount &&
         a.grooveId == b.grooveId && a.mode == b.mode && a.flags == b.flags && a.triplets == b.triplets &&
         a.move == b.move;
}
