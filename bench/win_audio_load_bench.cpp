// The Windows audio driver's callback load: the time inside
// OnWinAudioStream as a share of the callback's period, through PortAudio
// on a private JACK server on the dummy driver whose periods are the
// block length (64, 128 or 256 frames at 48 kHz), with 8 and 64 plain
// stereo tracks streaming from one file in the page cache onto the
// device's one pair. Beside it, in the same run and on the same server, an
// empty PortAudio callback timed the same way: the floor of the measure
// (its two clock reads and whatever preempts the callback thread).
//
// The song is started on the stepped capture device, taken through its
// pre-roll there (64 tracks need two sections' worth of track nodes, built
// as the engine benchmark builds them), and its running node list is then
// handed to the driver in state 6, so that every block the driver renders
// is a block of the running song. The driver's own stream is opened
// with the callback wrapped in two clock reads; the program itself carries
// no probe.
//
// The dummy driver does not run in real time and reports xruns of its own:
// only processing time is measured. Errors 47 ("Hard Disk too slow") that
// the engine posts during the run are counted. A run of 60 s at 256 frames
// with 64 tracks is added with KESTEL_AUDIO_LOAD_BENCH_LONG=1.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/devices/win_audio_driver.h"
#include "bench/engine_song_nodes.h"
#include "bench/jack_bench_device.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"

namespace {

constexpr double kRate = 48000.0;
const uint8_t kSystemName[] = "\x06system";

int64_t NowNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Callback times in slots reserved before the stream starts: the callback
// thread only stores and counts, and times beyond the slots are dropped.
struct CallbackTimes {
  explicit CallbackTimes(size_t slots) : nanoseconds(slots) {}
  void Add(int64_t ns) {
    const int64_t i = count.load(std::memory_order_relaxed);
    if (size_t(i) < nanoseconds.size()) nanoseconds[size_t(i)] = ns;
    count.store(i + 1, std::memory_order_release);
  }
  std::vector<int64_t> nanoseconds;
  std::atomic<int64_t> count{0};
};

std::atomic<CallbackTimes*> gTimes{nullptr};

int TimedWinAudioStream(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                        PaStreamCallbackFlags flags, void* userData) {
  const int64_t start = NowNanoseconds();
  const int result = OnWinAudioStream(input, output, frames, time, flags, userData);
  gTimes.load(std::memory_order_relaxed)->Add(NowNanoseconds() - start);
  return result;
}

int TimedEmptyStream(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                     void*) {
  const int64_t start = NowNanoseconds();
  gTimes.load(std::memory_order_relaxed)->Add(NowNanoseconds() - start);
  return paContinue;
}

struct LoadFigures {
  double p50 = 0.0, p99 = 0.0, max = 0.0;  // shares of the period
  int64_t callbacks = 0;
  int64_t tooSlow = 0;      // errors 47 posted
  OSErr otherError = noErr;  // the first other engine error
  bool ran = false;
};

// Runs the device's output stream with `callback` for `seconds`, polling
// the engine error every 10 ms (taking each 47 and counting it).
LoadFigures RunStream(PaStreamCallback* callback, int32_t frames, double seconds) {
  LoadFigures figures;
  const double period = double(frames) / kRate;
  CallbackTimes times(size_t(seconds / period * 1.5) + 1024);
  gTimes.store(&times);
  PaStream* stream = nullptr;
  if (PortAudioOpenStream(&stream, nullptr, &gWinAudio.output, kRate, uint32_t(frames), callback,
                          gWinAudio.nodeList) != paNoError)
    return figures;
  if (PortAudioStartStream(stream) == paNoError) {
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const OSErr error = TakeEngineError();
      if (error == kMsgTooSlowForPlayback) ++figures.tooSlow;
      else if (error != noErr && figures.otherError == noErr) figures.otherError = error;
    }
    PortAudioStopStream(stream);
    figures.ran = true;
  }
  PortAudioCloseStream(stream);
  const int64_t n = std::min<int64_t>(times.count.load(std::memory_order_acquire), int64_t(times.nanoseconds.size()));
  figures.callbacks = n;
  if (n == 0) return figures;
  std::vector<int64_t> sorted(times.nanoseconds.begin(), times.nanoseconds.begin() + n);
  std::sort(sorted.begin(), sorted.end());
  const double periodNs = period * 1e9;
  figures.p50 = double(sorted[size_t(n / 2)]) / periodNs;
  figures.p99 = double(sorted[size_t(std::min<int64_t>(n - 1, n * 99 / 100))]) / periodNs;
  figures.max = double(sorted.back()) / periodNs;
  return figures;
}

// range(0) frames a block and a JACK period, range(1) tracks, range(2)
// seconds each stream runs.
void BM_WinAudioCallbackLoad(benchmark::State& state) {
  const auto frames = int32_t(state.range(0));
  const auto tracks = int32_t(state.range(1));
  const auto seconds = double(state.range(2));
  DummyJackServer server(frames);
  StoredJackDevice device(frames);
  if (!server.Ready() || !device.ok()) return state.SkipWithError("no JACK server or settings");
  if (InitWinAudioDriver(kSystemName) != noErr || gWinAudio.output.sampleFormat != paFloat32 ||
      gWinAudioDriver.GetBlockFrames() != frames)
    return state.SkipWithError("the device did not open as stored");

  const int32_t songTracks = std::min(tracks, kMaxTracksPerSection);
  StreamingSong song("kestel-load-bench", songTracks, kRate, seconds + 5.0, 0, false, 1);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  ExtraTrackNodes extra;
  if (song.Start(frames, 32) != noErr || extra.Add(tracks / songTracks - 1) != noErr ||
      gTrackNodeCount + extra.Count() != tracks) {
    extra.Release();
    StopAudioEngine(kStopRelease, false);
    CloseWinAudio(false);
    return state.SkipWithError("the song's nodes did not start");
  }
  // Through the capture device's pre-roll, so that the driver takes over a
  // running song.
  for (int32_t block = 0; block < 4 && WaitForDiskWorker(); ++block) RenderCaptureBlock();

  LoadFigures empty, load;
  for (auto _ : state) {
    empty = RunStream(TimedEmptyStream, frames, seconds);
    gWinAudio.nodeList = gCaptureDevice.ops.nodeList;
    gWinAudio.subBlocks = 1;
    gWinAudio.subBlockOffset = 0;
    gWinAudioState.store(kWinAudioRunning);
    load = RunStream(TimedWinAudioStream, frames, seconds);
    gWinAudioState.store(kWinAudioIdle);
    gWinAudio.nodeList = nullptr;
  }
  WaitForDiskWorker();
  extra.Release();
  StopAudioEngine(kStopRelease, false);
  CloseWinAudio(false);
  if (!empty.ran || !load.ran) return state.SkipWithError("a stream did not run");
  if (load.otherError != noErr)
    return state.SkipWithError(("engine error " + std::to_string(load.otherError)).c_str());
  state.counters["p50"] = load.p50;
  state.counters["p99"] = load.p99;
  state.counters["max"] = load.max;
  state.counters["empty_p50"] = empty.p50;
  state.counters["empty_p99"] = empty.p99;
  state.counters["empty_max"] = empty.max;
  state.counters["callbacks"] = double(load.callbacks);
  state.counters["error47"] = double(load.tooSlow);
}

void LoadArgs(benchmark::internal::Benchmark* b) {
  for (int64_t frames : {64, 128, 256}) {
    for (int64_t tracks : {8, 64}) b->Args({frames, tracks, 4});
  }
  const char* longRun = std::getenv("KESTEL_AUDIO_LOAD_BENCH_LONG");
  if (longRun != nullptr && std::strcmp(longRun, "1") == 0) b->Args({256, 64, 60});
}

}  // namespace

BENCHMARK(BM_WinAudioCallbackLoad)->Apply(LoadArgs)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
