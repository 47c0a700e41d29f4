// Sample positions through the tempo map, for the audio side and the rulers.
#include "model/tempo_samples.h"

#include "model/current_state.h"
#include "model/tempo_map.h"
#include "model/time_code.h"

// Ticks go to samples through the looped subframes, while samples go to ticks through milliseconds
// and the exact-rate segments, which ignore any repetition of the conductor list.
int64_t ClocksToMs(int32_t tick, const Section* section, double sampleRate) {
  if (tick < 1) tick = 1;
  double samples = TicksToSubframesLooped(section, tick) / SubframesPerSecond() * sampleRate + 0.5;
  // Stays below 2^63, about 9.22e18, beyond which the cast would be undefined.
  if (samples >= 9.2e18) return INT64_MAX;
  return int64_t(samples);
}

int32_t SamplesToClocks(ConductorState* state, int64_t samples, float sampleRate) {
  return SamplesToClocks(state, gCurrentSection, samples, sampleRate);
}

int32_t SamplesToClocks(ConductorState* state, const Section* section, int64_t samples, float sampleRate) {
  if (sampleRate <= 0.0f) return 1;
  double milliseconds = double(samples) * 1000.0 / sampleRate;
  // 48000 samples at 48000 are 1000 ms, or 2400 subframes at format 3.
  return SubframesToTicksExact(state, section, milliseconds * SubframesPerMillisecond());
}

void RescalePositionForRate(PositionRecord* record, int32_t tick, float rate) {
  if (record->rate <= 0.0f) {
    record->sample = ClocksToMs(tick, gCurrentSection, rate);
  } else if (record->rate != rate) {
    // Sample 44100 at rate 44100 becomes 48000 at 48000.
    record->sample = static_cast<int64_t>(static_cast<double>(record->sample) * rate / record->rate + 0.5);
  }
  record->rate = rate;
}
