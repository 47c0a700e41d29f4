// The ASIO host against the tests' driver library in timed mode: the
// library's own clock_nanosleep thread switches buffers every 64 frames at
// 48 kHz, and times each switch. Reported per run, as shares of the period:
// p50, p99 and the longest switch, with the engine rendering float tracks
// inline on the driver's thread and on the helper thread, beside the same
// library calling an empty callback in the same run (what the library's
// thread, its pattern and its clock cost on their own).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/worker_threads.h"
#include "bench/bench_state.h"
#include "midi/files/setup_record.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "tests/audio/float_track_node.h"

namespace {

constexpr int32_t kFrames = 64;
constexpr double kRate = 48000.0;
constexpr int64_t kSwitches = 1500;
constexpr int16_t kStreamSubBlocks = 1600;  // more than a run plays: no disk read
constexpr const char* kDriverName = "Kestel Test";
constexpr const char* kClassId = "{6B657374-656C-2041-5349-4F2054455354}";

enum Mode : int32_t { kEmptyCallback = 0, kInline = 1, kHelper = 2 };

// The library's timing entries, through a handle of the benchmark's own.
struct TimedLibrary {
  TimedLibrary() {
    handle = dlopen((std::string(KESTEL_BINARY_DIR) + "/kestel_asio_test.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    switches = reinterpret_cast<int64_t (*)()>(dlsym(handle, "KestelAsioTestSwitches"));
    callbackTimes = reinterpret_cast<int32_t (*)(int64_t*, int32_t)>(dlsym(handle, "KestelAsioTestCallbackTimes"));
  }
  ~TimedLibrary() {
    if (handle != nullptr) dlclose(handle);
  }
  bool Ok() const { return switches != nullptr && callbackTimes != nullptr; }
  void* handle = nullptr;
  int64_t (*switches)() = nullptr;
  int32_t (*callbackTimes)(int64_t* out, int32_t capacity) = nullptr;
};

// A settings folder of the run's own with the library registered and its
// control file: two float outputs, timed.
class RegisteredTimedDriver {
 public:
  RegisteredTimedDriver() {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    const std::string library = std::string(KESTEL_BINARY_DIR) + "/kestel_asio_test.so";
    const std::string server = std::string("HKEY_CLASSES_ROOT\\clsid\\") + kClassId + "\\InprocServer32";
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\software\\asio\\") + kDriverName;
    FILE* control = std::fopen(control_.c_str(), "w");
    if (control != nullptr) {
      std::fprintf(control, "channels 0 2\nbuffer 64 1024 64 -1\nrates 48000\ntype out 0 19\ntype out 1 19\ntimed\n");
      std::fclose(control);
    }
    ok_ = control != nullptr && RegistrySetString(key.c_str(), "clsid", kClassId) == noErr &&
          RegistrySetString(server.c_str(), "", library.c_str()) == noErr;
  }
  bool ok() const { return ok_; }

 private:
  ScratchFolder folder_{"kestel_asio_timed_bench"};
  ScopedEnvironment home_{"KESTEL_HOME", folder_.Path()};
  std::string control_ = folder_.Path() + "/control.txt";
  ScopedEnvironment controlFile_{"KESTEL_ASIO_TEST_CONTROL", control_};
  bool ok_ = false;
};

AsioTime* EmptySwitch(AsioTime*, int32_t, int32_t) { return nullptr; }

// The switch times of one run, in nanoseconds, sorted; empty on failure.
std::vector<int64_t> TimedRun(const TimedLibrary& library, Mode mode, int32_t tracks) {
  gAudioSampleRate = float(kRate);
  gAsioSettings = AsioSettings{};
  gAsioSettings.blockFrames = kFrames;
  gAsioSettings.threadPriority = mode == kHelper ? 5 : 1;
  if (OpenAsioDriver(kDriverName, true) != noErr) return {};
  std::vector<std::unique_ptr<FloatTrackNode>> nodes;
  for (int32_t t = 0; t < tracks; ++t) {
    nodes.push_back(std::make_unique<FloatTrackNode>(&gAsioDriver, kFrames, kStreamSubBlocks, kStreamSubBlocks));
    auto* samples = reinterpret_cast<float*>(nodes.back()->stream[0].data());
    const size_t count = nodes.back()->stream[0].size() / sizeof(float);
    for (size_t i = 0; i < count; ++i) samples[i] = float(int32_t(i % 200) - 100) / 4096.0f;
    nodes.back()->node->pan = 64;
    if (t > 0) nodes[size_t(t) - 1]->node->next = nodes.back()->node.get();
  }
  const auto savedSwitch = gAsioCallbacks.bufferSwitchTimeInfo;
  if (mode == kEmptyCallback) gAsioCallbacks.bufferSwitchTimeInfo = EmptySwitch;
  gAsioDriver.PrepareNodeList(nodes.empty() ? nullptr : nodes.front()->node.get());
  gAsioDriver.bufferHalf = 0;
  gAsioDriver.sinkHalf = 1;
  gAsioState.store(kAsioRunning);
  std::vector<int64_t> times;
  if (AsioStart() == noErr) {
    // A timed thread that stopped must not hold the benchmark for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (library.switches() < kSwitches && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gAsioDriver.StopDevice(0);
    times.resize(4096);
    times.resize(size_t(library.callbackTimes(times.data(), int32_t(times.size()))));
  }
  StopAsioHelper();
  gAsioCallbacks.bufferSwitchTimeInfo = savedSwitch;
  CloseAsioDevice();
  gAsioState.store(kAsioStopped);
  std::sort(times.begin(), times.end());
  return times;
}

void BM_AsioTimedSwitch(benchmark::State& state) {
  const auto mode = Mode(state.range(0));
  const auto tracks = int32_t(state.range(1));
  RegisteredTimedDriver driver;
  TimedLibrary library;
  if (!driver.ok() || !library.Ok()) {
    state.SkipWithError("the test driver library is not registered");
    return;
  }
  std::vector<int64_t> times;
  for (auto _ : state) times = TimedRun(library, mode, tracks);
  if (times.empty()) {
    state.SkipWithError("the timed driver did not run");
    return;
  }
  const double period = double(kFrames) * 1e9 / kRate;
  state.counters["p50_share"] = double(times[times.size() / 2]) / period;
  state.counters["p99_share"] = double(times[times.size() * 99 / 100]) / period;
  state.counters["max_share"] = double(times.back()) / period;
  state.counters["switches"] = double(times.size());
}
// Mode (0 empty callback, 1 inline, 2 helper thread) and float tracks.
BENCHMARK(BM_AsioTimedSwitch)
    ->Args({kEmptyCallback, 0})
    ->Args({kInline, 8})
    ->Args({kHelper, 8})
    ->Args({kInline, 64})
    ->Args({kHelper, 64})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
