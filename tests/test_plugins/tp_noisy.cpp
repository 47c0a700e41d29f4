// tp_noisy.so: an effect of 2 inputs and 2 outputs that passes its input
// on, and prints on its standard output and error when the library loads
// and when it is made, as many plug-ins print their banners.
#include "tests/test_plugins/tp_common.h"

namespace {

__attribute__((constructor)) void PrintBanner() {
  std::printf("%s (loaded)\n", kTpNoisyOutText);
  std::fprintf(stderr, "%s (loaded)\n", kTpNoisyErrorText);
}

struct NoisyPlugin : tp::Plugin {
  explicit NoisyPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpNoisyId, 2, 2);
    std::printf("%s (made)\n", kTpNoisyOutText);
    std::fprintf(stderr, "%s (made)\n", kTpNoisyErrorText);
  }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t channel = 0; channel < 2; ++channel)
      for (int32_t frame = 0; frame < frames; ++frame) outputs[channel][frame] = inputs[channel][frame];
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new NoisyPlugin(host))->effect; }
