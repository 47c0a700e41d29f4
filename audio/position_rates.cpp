// A locator's sample position always belongs to its rate: a record taken to
// another rate is scaled, one that never had a rate is computed from its
// tick through the current section's tempo map.
#include "audio/position_rates.h"

#include "model/current_state.h"
#include "model/tempo_samples.h"

void RescalePositionForRate(PositionRecord* record, int32_t tick, float rate) {
  if (record->rate <= 0.0f) {
    record->sample = TicksToSamples(tick, gCurrentSection, rate);
  } else if (record->rate != rate) {
    record->sample = static_cast<int64_t>(static_cast<double>(record->sample) * rate / record->rate + 0.5);
  }
  record->rate = rate;
}
