// The JACK device the Windows audio driver's benchmarks play through: a
// private jackd on the dummy driver (48 kHz, periods of 256 frames unless
// asked otherwise, 2 in and 2 out) under a server name of the benchmark's own, and preferences in
// a scratch home whose 'BMID' 3024 names its "system" device.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/devices/win_audio_driver.h"
#include "bench/bench_state.h"
#include "docs/preferences_resources.h"
#include "platform/layer.h"
#include "platform/portaudio_host.h"

inline const std::string& JackBenchHome() {
  static const ScratchFolder folder("kestel_win_audio_bench");
  static const bool started = [] {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    return true;
  }();
  (void)started;
  return folder.Path();
}

// jackd on the dummy driver under a server name of its own, with periods
// of `period` frames, ended with the benchmark.
class DummyJackServer {
 public:
  explicit DummyJackServer(int32_t period = 256)
      : name_("kestel-bench-" + std::to_string(getpid())),
        period_(std::to_string(period)),
        server_("JACK_DEFAULT_SERVER", name_) {
    const char* arguments[] = {"jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy",
                               "-r", "48000", "-p", period_.c_str(), nullptr};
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
  std::string period_;
  ScopedEnvironment server_;
  ScopedEnvironment noReservation_{"JACK_NO_AUDIO_RESERVATION", "1"};
  pid_t pid_ = -1;
};

// The settings that name the JACK "system" device, stored as 'BMID' 3024
// with blocks of `blockFrames`.
class StoredJackDevice {
 public:
  explicit StoredJackDevice(int32_t blockFrames = 256) {
    UsePreferencesFileReadWrite();
    WinAudioSettings stored{};
    stored.hostApiType = kPaHostApiJack;
    stored.outputPath32 = 1;
    stored.bitDepth = 16;
    stored.blockFrames = blockFrames;
    std::strcpy(stored.outputDeviceName, "system");
    std::strcpy(stored.inputDeviceName, "system");
    ok_ = SaveBmidRecord(kWinAudioSettingsId, &stored, sizeof stored, nullptr) == noErr;
  }
  ~StoredJackDevice() { ClosePreferencesResources(); }
  bool ok() const { return ok_; }

 private:
  ScopedEnvironment home_{"KESTEL_HOME", JackBenchHome()};
  ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", JackBenchHome()};
  bool ok_ = false;
};
