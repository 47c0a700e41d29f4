// Opening the Windows audio device and rescanning it, against a private JACK
// server on the dummy driver that the benchmark starts (48 kHz, 256 frames,
// 2 in and 2 out): InitDriver through OpenWinAudioDevices with the device
// named in the stored settings, closed again; and a rescan (the driver
// closed and initialised again with the device open), each beside a bare
// Pa_Initialize + Pa_Terminate on the same server in the same run.
#include <benchmark/benchmark.h>

#include "audio/devices/win_audio_driver.h"
#include "bench/jack_bench_device.h"
#include "platform/portaudio_host.h"

namespace {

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
