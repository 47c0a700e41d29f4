// tp_thread.so: a stereo pass-through that starts a thread of its own when it
// is made; the thread asks the host for the time (audioMasterGetTime with
// tempo and position flags) over and over until effClose stops and joins
// it. When the library is unloaded with an effect still open (its thread
// would run on in code no longer mapped) it reports it on stderr and
// aborts, so that the test fails.
#include <time.h>

#include <atomic>
#include <thread>

#include "tests/test_plugins/tp_common.h"

namespace {

std::atomic<int32_t> gOpenEffects{0};
std::atomic<int64_t> gTimeCalls{0};

struct ThreadPlugin : tp::Plugin {
  std::atomic<bool> stopping{false};
  std::thread worker;

  explicit ThreadPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpThreadId, 2, 2);
    ++gOpenEffects;
    worker = std::thread([this] { Run(); });
  }

  void Run() {
    while (!stopping.load()) {
      host(&effect, audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid | kVstTransportChanged, nullptr, 0);
      ++gTimeCalls;
      // A plug-in's own pace: a few hundred requests a second.
      timespec pause = {0, 2000000};
      nanosleep(&pause, nullptr);
    }
  }

  void Closing() override {
    stopping = true;
    worker.join();
    --gOpenEffects;
  }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t channel = 0; channel < 2; ++channel)
      if (outputs[channel] != inputs[channel]) memcpy(outputs[channel], inputs[channel], sizeof(float) * size_t(frames));
  }
};

__attribute__((destructor)) void CheckAllClosed() {
  if (gOpenEffects.load() != 0) {
    fprintf(stderr, "tp_thread: unloaded with %d effects never closed\n", gOpenEffects.load());
    abort();
  }
}

}  // namespace

TP_EXPORT int64_t tp_thread_calls() { return gTimeCalls.load(); }

AEffect* TpCreate(audioMasterCallback host) { return &(new ThreadPlugin(host))->effect; }
