// The tempo scale and the effective tempo that every tempo lookup uses.
#include "model/tempo_scale.h"

#include <algorithm>

std::atomic<uint16_t> gTempoScale{kTempoScaleUnity};

void ApplyTempoFromControl(int32_t scale) { gTempoScale.store(uint16_t(scale)); }

int32_t ScaleTempo(int32_t tempo, int32_t factor) {
  if (factor == 0) factor = gTempoScale;
  int64_t scaled = (int64_t(tempo) * factor + 1024) >> 11;
  return int32_t(std::clamp<int64_t>(scaled, kMinTempo, kMaxTempo));
}
