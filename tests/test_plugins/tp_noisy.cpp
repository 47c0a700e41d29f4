// tp_noisy.so: an effect of 2 inputs and 2 outputs that passes its input
// on, and prints on its standard output and error when the library loads
// and when it is made, as many plug-ins print their banners. While it is
// made it may also print a great deal (kTpNoisyPrintBytesEnv) or start a
// child process that sleeps on with its standard output and error
// (kTpNoisyChildPidFileEnv).
#include <unistd.h>

#include <fstream>

#include "tests/test_plugins/tp_common.h"

namespace {

__attribute__((constructor)) void PrintBanner() {
  std::printf("%s (loaded)\n", kTpNoisyOutText);
  std::fprintf(stderr, "%s (loaded)\n", kTpNoisyErrorText);
}

// Lines of kTpNoisyLineBytes with their newline, numbered from 0, then the
// closing line.
void PrintLines(int64_t bytes) {
  const int64_t lines = bytes / kTpNoisyLineBytes;
  char line[kTpNoisyLineBytes + 1];
  for (int64_t n = 0; n < lines; ++n) {
    const int length = std::snprintf(line, sizeof line, "%s %lld ", kTpNoisyLineText, (long long)n);
    std::memset(line + length, '.', size_t(kTpNoisyLineBytes - 1 - length));
    line[kTpNoisyLineBytes - 1] = '\n';
    std::fwrite(line, 1, kTpNoisyLineBytes, stdout);
  }
  std::printf("%s %lld\n", kTpNoisyLastLineText, (long long)lines);
}

void StartSleepingChild(const char* pidFile) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    for (;;) pause();
  }
  std::ofstream(pidFile) << child;
}

struct NoisyPlugin : tp::Plugin {
  explicit NoisyPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpNoisyId, 2, 2);
    std::printf("%s (made)\n", kTpNoisyOutText);
    std::fprintf(stderr, "%s (made)\n", kTpNoisyErrorText);
    if (const char* bytes = getenv(kTpNoisyPrintBytesEnv); bytes != nullptr) PrintLines(atoll(bytes));
    if (const char* pidFile = getenv(kTpNoisyChildPidFileEnv); pidFile != nullptr) StartSleepingChild(pidFile);
  }

  intptr_t Dispatch(int32_t opcode, int32_t, intptr_t, void*, float, bool* handled) override {
    *handled = false;
    if (opcode == effOpen) std::printf("%s (opened)\n", kTpNoisyOutText);
    return 0;
  }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t channel = 0; channel < 2; ++channel)
      for (int32_t frame = 0; frame < frames; ++frame) outputs[channel][frame] = inputs[channel][frame];
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new NoisyPlugin(host))->effect; }
