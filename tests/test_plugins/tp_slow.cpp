// tp_slow.so: a stereo pass-through that takes as long as three blocks to
// process each one: it sleeps for three times the block's duration at the
// sample rate the host set. Its entry may be made slow as well
// (kTpSlowEntryDelayEnv).
#include <time.h>

#include <cstdlib>

#include "tests/test_plugins/tp_common.h"

namespace {

void SleepSeconds(double seconds) {
  timespec pause = {time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

struct SlowPlugin : tp::Plugin {
  explicit SlowPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) { InitRecord(kTpSlowId, 2, 2); }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    SleepSeconds(3.0 * frames / (sampleRate > 0 ? sampleRate : 44100.0f));
    for (int32_t channel = 0; channel < 2; ++channel)
      if (outputs[channel] != inputs[channel]) memcpy(outputs[channel], inputs[channel], sizeof(float) * size_t(frames));
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) {
  if (const char* delay = getenv(kTpSlowEntryDelayEnv); delay != nullptr) SleepSeconds(std::atof(delay) / 1000.0);
  return &(new SlowPlugin(host))->effect;
}
