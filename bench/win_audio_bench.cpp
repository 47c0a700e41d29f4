// Opening the Windows audio device and rescanning it, against a private JACK
// server on the dummy driver that the benchmark starts (48 kHz, 256 frames,
// 2 in and 2 out): InitDriver through OpenWinAudioDevices with the device
// named in the stored settings, closed again; and a rescan (the driver
// closed and initialised again with the device open), each beside a bare
// Pa_Initialize + Pa_Terminate on the same server in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/win_audio_driver.h"
#include "bench/bench_state.h"
#include "docs/preferences_resources.h"
#include "platform/layer.h"
#include "platform/portaudio_host.h"

extern char** environ;

namespace {

const std::string& Home() {
  static const ScratchFolder folder("kestel_win_audio_bench");
  static const bool started = [] {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    return true;
  }();
  (void)started;
  return folder.Path();
}

// jackd on the dummy driver under a server name of its own, ended with the
// benchmark.
class DummyJackServer {
 public:
  DummyJackServer() : name_("kestel-bench-" + std::to_string(getpid())), server_("JACK_DEFAULT_SERVER", name_) {
    const char* arguments[] = {"jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "jackd", &actions, nullptr, const_cast<char**>(arguments), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DummyJackServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Whether PortAudio lists the server's "system" device within 10 s.
  bool Ready() {
    for (int attempt = 0; pid_ > 0 && attempt < 200; ++attempt) {
      bool found = false;
      if (PortAudioInitialize() == paNoError) {
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount() && !found; ++i) {
          const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
          const PaHostApiInfo* host = info != nullptr ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
          found = host != nullptr && host->type == paJACK && std::strcmp(info->name, "system") == 0;
        }
        PortAudioTerminate();
      }
      if (found) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string name_;
  ScopedEnvironment server_;
  ScopedEnvironment noReservation_{"JACK_NO_AUDIO_RESERVATION", "1"};
  pid_t pid_ = -1;
};

// The settings that name the JACK "system" device, stored as 'BMID' 3024.
class StoredJackDevice {
 public:
  StoredJackDevice() {
    UsePreferencesFileReadWrite();
    WinAudioSettings stored{};
    stored.hostApiType = kPaHostApiJack;
    stored.outputPath32 = 1;
    stored.bitDepth = 16;
    stored.blockFrames = 256;
    std::strcpy(stored.outputDeviceName, "system");
    std::strcpy(stored.inputDeviceName, "system");
    ok_ = SaveBmidRecord(kWinAudioSettingsId, &stored, sizeof stored, nullptr) == noErr;
  }
  ~StoredJackDevice() { ClosePreferencesResources(); }
  bool ok() const { return ok_; }

 private:
  ScopedEnvironment home_{"KESTEL_HOME", Home()};
  ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", Home()};
  bool ok_ = false;
};

const uint8_t kSystemName[] = "\x06system";

void BM_PortAudioInitTerminateBaseline(benchmark::State& state) {
  DummyJackServer server;
  if (!server.Ready()) {
    state.SkipWithError("no JACK server");
    return;
  }
  for (auto _ : state) {
    Pa_Initialize();
    benchmark::DoNotOptimize(Pa_GetDeviceCount());
    Pa_Terminate();
  }
}
BENCHMARK(BM_PortAudioInitTerminateBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WinAudioInitOpenClose(benchmark::State& state) {
  DummyJackServer server;
  StoredJackDevice device;
  if (!server.Ready() || !device.ok()) {
    state.SkipWithError("no JACK server or settings");
    return;
  }
  for (auto _ : state) {
    if (InitWinAudioDriver(kSystemName) != noErr) {
      state.SkipWithError("the device did not open");
      break;
    }
    CloseWinAudio(false);
  }
}
BENCHMARK(BM_WinAudioInitOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Rescan Devices": the open driver closed and initialised again.
void BM_WinAudioRescan(benchmark::State& state) {
  DummyJackServer server;
  StoredJackDevice device;
  if (!server.Ready() || !device.ok() || InitWinAudioDriver(kSystemName) != noErr) {
    state.SkipWithError("no JACK server, settings or device");
    return;
  }
  for (auto _ : state) {
    CloseWinAudio(false);
    if (InitWinAudioDriver(kSystemName) != noErr) {
      state.SkipWithError("the device did not reopen");
      break;
    }
  }
  CloseWinAudio(false);
}
BENCHMARK(BM_WinAudioRescan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
