// The audio engine's costs, each beside a baseline of the same run:
//
// - Tracks mixed per core: ProcessAudioBlock over k stereo track nodes
//   streaming from one file in the page cache (the float engine and the
//   16-bit engine), in ns per node-frame, against a plain loop that adds k
//   float buffers into one. Only the block itself is timed; between blocks
//   the disk worker is given the time a device period would give it, and
//   the disk reads it ran ("fills") are counted per block.
// - Disk streaming: stereo 24-bit 96 kHz tracks; the time from a block's
//   posted reads until the disk worker has done them, per byte streamed,
//   against pread of the same bytes plus the same conversion.
// - Start and relocation: StartAudioEngine up to the first block, a jump
//   to a new place (and RestartChannelNode of every node) up to the first
//   block from there, against two preads of one half per track.
// - Locked bytes per node (VmLck across a start) against RLIMIT_MEMLOCK,
//   and the read-request pool's peak for a song of slices and gaps.
//
// A run builds the nodes of one section, which holds at most
// kMaxTracksPerSection tracks, and its node table holds kTrackNodeLimit:
// beyond one section, the benchmark builds the section's track nodes again
// with the engine's own builder and starts their streams as a start does
// (ExtraTrackNodes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/latency_preroll.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/sample_conversion.h"
#include "audio/wiring.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/sample_formats.h"
#include "bench/bench_state.h"
#include "bench/engine_song_nodes.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "tests/audio/audio_track_setup.h"
#include "tests/audio/capture_driver.h"
#include "tests/support/song_support.h"

namespace {

// The locked memory of the process, from /proc.
int64_t LockedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

// ---- tracks mixed per core ----

// Baseline: k stereo float buffers of the block added into one.
void BM_AddFloatBuffers(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  std::vector<std::vector<float>> inputs(size_t(k), std::vector<float>(size_t(frames) * 2, 0.25f));
  std::vector<float> sum(size_t(frames) * 2);
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const auto& input : inputs) {
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += input[i];
    }
    benchmark::DoNotOptimize(sum.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_node_frame"] = benchmark::Counter(double(state.iterations()) * k * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The song's tracks and the extra batches that make k nodes.
int32_t SongTracks(int32_t k) { return std::min(k, kMaxTracksPerSection); }

// Starts the song and adds the batches beyond its section; false (with the
// benchmark's error set) when fewer than k nodes play.
bool StartNodes(benchmark::State& state, StreamingSong& song, ExtraTrackNodes& extra, int32_t k, int32_t frames,
                int32_t bits, double seconds = 0.0) {
  if (const OSErr status = song.Start(frames, bits, seconds); status != noErr) {
    state.SkipWithError(("the engine did not start: " + std::to_string(status)).c_str());
    return false;
  }
  const int32_t tracks = SongTracks(k);
  if (const OSErr status = extra.Add(k / tracks - 1); status != noErr) {
    state.SkipWithError(("the extra nodes did not start: " + std::to_string(status)).c_str());
    return false;
  }
  if (gTrackNodeCount + extra.Count() != k) {
    state.SkipWithError(("the engine built " + std::to_string(gTrackNodeCount + extra.Count()) + " nodes for " +
                         std::to_string(k)).c_str());
    return false;
  }
  return true;
}

void StopNodes(ExtraTrackNodes& extra) {
  WaitForDiskWorker();
  extra.Release();
  StopAudioEngine(kStopRelease, false);
}

// range(0) nodes, range(1) frames a block, range(2) engine bits (16 or 32).
void BM_ProcessAudioBlock(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  const auto bits = int32_t(state.range(2));
  StreamingSong song("kestel-engine-bench", SongTracks(k), 48000.0, 20.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  ExtraTrackNodes extra;
  if (!StartNodes(state, song, extra, k, frames, bits)) return;
  // Keep a second's distance from the song's end: a restart is not timed.
  const int64_t lastBlock = (song.Frames() - 48000) / frames;
  int64_t blocks = 0;
  int64_t fills = 0;
  for (auto _ : state) {
    if (gCaptureDevice.sinkRounds >= lastBlock) {
      fills += StreamingSong::Fills();
      StopNodes(extra);
      if (!StartNodes(state, song, extra, k, frames, bits)) return;
    }
    if (!WaitForDiskWorker()) return state.SkipWithError("the disk worker stopped");
    const auto start = Clock::now();
    RenderCaptureBlock();
    state.SetIterationTime(SecondsSince(start));
    ++blocks;
  }
  fills += StreamingSong::Fills();
  const int16_t error = gEngineError.load();
  StopNodes(extra);
  if (error != 0) state.SkipWithError(("engine error " + std::to_string(error)).c_str());
  state.counters["per_node_frame"] = benchmark::Counter(double(state.iterations()) * k * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fills_per_block"] = double(fills) / double(blocks > 0 ? blocks : 1);
}

// Blocks of 64 to 1024 frames at k = 1, 8 and 64, and every k at 256.
void MixSizes(benchmark::internal::Benchmark* b, bool withBits) {
  for (int bits : withBits ? std::vector<int>{32, 16} : std::vector<int>{0}) {
    const auto add = [&](int k, int frames) {
      if (withBits) {
        b->Args({k, frames, bits});
      } else {
        b->Args({k, frames});
      }
    };
    for (int k : {1, 8, 64}) {
      for (int frames : {64, 128, 256, 512, 1024}) add(k, frames);
    }
    for (int k : {512, 1024}) {
      for (int frames : {64, 256, 1024}) add(k, frames);
    }
  }
}
BENCHMARK(BM_AddFloatBuffers)->Apply([](benchmark::internal::Benchmark* b) { MixSizes(b, false); });
BENCHMARK(BM_ProcessAudioBlock)->Apply([](benchmark::internal::Benchmark* b) { MixSizes(b, true); })->UseManualTime();

// ---- disk streaming ----

constexpr double kStreamRate = 96000.0;
constexpr int32_t kHalfKilobytes = 256;

double ThreadCpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Stereo 24-bit 96 kHz tracks (range(0)) at 64-frame blocks, stepped. The
// disk worker's time is the CPU time of every thread but this one, per
// 256 KB of halves it read; the blocks (with the conversion of each half,
// which runs on the rendering thread here) are timed apart. An engine
// error (47, "Hard Disk too slow", above all) fails the run.
void BM_DiskStreaming(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  constexpr int32_t kFrames = 64;
  StreamingSong song("kestel-stream-bench", SongTracks(k), kStreamRate, 10.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  ExtraTrackNodes extra;
  if (!StartNodes(state, song, extra, k, kFrames, 32)) return;
  const int32_t halfBytes = gTrackNodes[0]->halfBytes;
  const int64_t lastBlock = (song.Frames() - int64_t(kStreamRate)) / kFrames;
  int64_t halves = -StreamingSong::Fills();
  const double processStart = ThreadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double threadStart = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    if (gCaptureDevice.sinkRounds >= lastBlock) {
      halves += StreamingSong::Fills();
      StopNodes(extra);
      if (!StartNodes(state, song, extra, k, kFrames, 32)) return;
      halves -= StreamingSong::Fills();
    }
    const auto start = Clock::now();
    RenderCaptureBlock();
    state.SetIterationTime(SecondsSince(start));
    if (!WaitForDiskWorker()) return state.SkipWithError("the disk worker stopped");
  }
  halves += StreamingSong::Fills();
  const double others = (ThreadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) -
                        (ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
  const int16_t error = gEngineError.load();
  StopNodes(extra);
  if (error != 0) state.SkipWithError(("engine error " + std::to_string(error)).c_str());
  const double kilobytes = double(halves) * halfBytes / 1024.0;
  state.counters["half_bytes"] = halfBytes;
  state.counters["halves"] = double(halves);
  state.counters["worker_us_per_256KB"] = kilobytes > 0 ? others * 1e6 / (kilobytes / kHalfKilobytes) : 0.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 6 * k);
}

// The same at the pace of a device (a thread rendering a block every 64
// frames' time) for range(1) seconds: no engine error may come.
void BM_DiskStreamingAtDevicePace(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  constexpr int32_t kFrames = 64;
  StreamingSong song("kestel-pace-bench", SongTracks(k), kStreamRate, double(state.range(1)) + 2.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  int16_t error = 0;
  for (auto _ : state) {
    InstallTestAudioDriver(MakeCaptureDevice(kFrames, float(kStreamRate), 32, true, 0.0));
    gCaptureDevice.blockPeriod = std::chrono::microseconds(int64_t(kFrames * 1e6 / kStreamRate));
    const PositionRecord start{1, 0, 0.0f};
    const PositionRecord end{int32_t(state.range(1) * 768) + 1, 0, 0.0f};
    ExtraTrackNodes extra;
    // The extra batches are added, a block apart, before the device's
    // thread takes over the rendering.
    if (StartAudioEngine(&start, &end, 0, nullptr, kEngineModePlay) != noErr ||
        extra.Add(k / SongTracks(k) - 1) != noErr || gTrackNodeCount + extra.Count() != k) {
      StopNodes(extra);
      return state.SkipWithError("the engine did not start");
    }
    gCaptureDevice.ops.StartDevice();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(1)));
    CaptureStopDevice(0);
    error = gEngineError.load();
    StopNodes(extra);
  }
  state.counters["device_blocks"] = double(gCaptureDevice.deviceBlocks.load());
  if (error != 0) state.SkipWithError(("engine error " + std::to_string(error)).c_str());
}

// Baseline: the same bytes read from the same file with pread in halves of
// 256 KB, each converted into floats as the engine converts it when
// range(0) is 1.
void BM_PreadAndConvert(benchmark::State& state) {
  const bool convert = state.range(0) != 0;
  StreamingSong song("kestel-pread-bench", 1, kStreamRate, 10.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  const int fd = open(song.FilePath().c_str(), O_RDONLY);
  if (fd < 0) return state.SkipWithError("the file did not open");
  StreamConversion conversion{};
  conversion.sourceSampleSize = 24;
  conversion.source.code = kSampleIn24;
  conversion.source.channels = 2;
  conversion.destination.code = kSample23lf;
  conversion.destination.sampleSize = 32;
  constexpr int32_t kHalfFrames = kHalfKilobytes * 1024 / 6;
  std::vector<uint8_t> half(size_t(kHalfFrames) * 6);
  std::vector<float> converted(size_t(kHalfFrames) * 2);
  const int64_t halves = song.Frames() / kHalfFrames;
  int64_t next = 0;
  for (auto _ : state) {
    const off_t at = off_t(song.DataOffset() + (next++ % halves) * int64_t(kHalfFrames) * 6);
    if (pread(fd, half.data(), half.size(), at) != ssize_t(half.size())) {
      close(fd);
      return state.SkipWithError("a read fell short");
    }
    if (convert) ConvertStreamBlock(&conversion, half.data(), converted.data(), 1, kHalfFrames * 8, kHalfFrames, 2);
    benchmark::ClobberMemory();
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kHalfFrames * 6);
  state.SetLabel(convert ? "pread and conversion" : "pread");
}

BENCHMARK(BM_DiskStreaming)->Arg(8)->Arg(64)->UseManualTime();
BENCHMARK(BM_DiskStreamingAtDevicePace)->Args({64, 5})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PreadAndConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The read-request pool's peak over a song of 8 tracks, each of 5,000
// slices of 48 frames and as many gaps, played to its end at 256-frame
// blocks or to the first engine error: slices read from the file
// (range(0) 0) or held in memory (1).
void BM_SlicedSongRequestPeak(benchmark::State& state) {
  constexpr int32_t kTracks = 8;
  constexpr int32_t kSlices = 5000;
  constexpr int32_t kFrames = 256;
  StreamingSong song("kestel-slices-bench", kTracks, 48000.0, 11.0, kSlices, state.range(0) != 0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  int64_t blocks = 0;
  int16_t error = 0;
  int32_t peak = 0;
  for (auto _ : state) {
    if (song.Start(kFrames, 32) != noErr || gTrackNodeCount != kTracks) {
      return state.SkipWithError("the engine did not start");
    }
    const int64_t sliced = int64_t(kSlices) * 96 / kFrames;
    for (blocks = 0; blocks < sliced && error == 0; ++blocks) {
      if (!WaitForDiskWorker()) return state.SkipWithError("the disk worker stopped");
      RenderCaptureBlock();
      error = gEngineError.load();
    }
    // Read before the stop, which reports the error and hands every
    // request back.
    peak = ReadRequestsPeak();
    StopAudioEngine(kStopRelease, false);
  }
  state.counters["request_peak"] = peak;
  state.counters["requests"] = kReadRequestCount;
  state.counters["blocks"] = double(blocks);
  state.counters["engine_error"] = error;
}
BENCHMARK(BM_SlicedSongRequestPeak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- start and relocation ----

// StartAudioEngine for range(0) tracks up to the first block rendered.
// range(1) 1: every start takes the buffers the last stop kept, as a song
// started again does; 0, the baseline: they are given back after every
// stop, so that every start makes its own.
void BM_StartToFirstBlock(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  const bool keep = state.range(1) != 0;
  StreamingSong song("kestel-start-bench", k, 48000.0, 20.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  FreeKeptEngineBuffers();
  for (auto _ : state) {
    const auto start = Clock::now();
    if (song.Start(256, 32, 5.0) != noErr || gTrackNodeCount != k) return state.SkipWithError("the engine did not start");
    while (gCaptureDevice.sinkRounds == 0 && gCaptureDevice.deviceBlocks.load() < 64) {
      if (!WaitForDiskWorker()) return state.SkipWithError("the disk worker stopped");
      RenderCaptureBlock();
    }
    state.SetIterationTime(SecondsSince(start));
    StopAudioEngine(kStopRelease, false);
    if (!keep) FreeKeptEngineBuffers();
  }
  if (gCaptureDevice.sinkRounds == 0) state.SkipWithError("no block rendered");
}

// A jump of a running song to a new place as the user interface asks for
// one (RequestTrackNodeRestart, on a thread of its own since it waits for
// the engine), up to the first block rendered from there: the block that
// takes the relocation, the disk worker's reads, the block after.
void BM_JumpToFirstBlock(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  StreamingSong song("kestel-jump-bench", k, 48000.0, 20.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (song.Start(256, 32) != noErr || gTrackNodeCount != k) return state.SkipWithError("the engine did not start");
  RenderCaptureBlock();
  int64_t jump = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    gPositionOffset64.store(48000 * (1 + jump++ % 15));
    std::thread jumper(RequestTrackNodeRestart);
    while (gRestartPending.load() == kRestartNone && SecondsSince(start) < 1.0) std::this_thread::yield();
    RenderCaptureBlock();
    const bool caughtUp = WaitForDiskWorker();
    RenderCaptureBlock();
    state.SetIterationTime(SecondsSince(start));
    // The request ends once the nodes have left the range they refill.
    while (gRestartPending.load() != kRestartNone && SecondsSince(start) < 2.0) {
      WaitForDiskWorker();
      RenderCaptureBlock();
    }
    jumper.join();
    if (!caughtUp) return state.SkipWithError("the disk worker stopped");
  }
  if (gEngineError.load() != 0) state.SkipWithError(("engine error " + std::to_string(gEngineError.load())).c_str());
}

// RestartChannelNode for every node, up to the next block rendered.
void BM_RestartEveryNode(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  StreamingSong song("kestel-restart-bench", k, 48000.0, 20.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (song.Start(256, 32) != noErr || gTrackNodeCount != k) return state.SkipWithError("the engine did not start");
  int64_t jump = 0;
  for (auto _ : state) {
    const int64_t position = 48000 * (1 + jump++ % 15);
    const auto start = Clock::now();
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      if (RestartChannelNode(gTrackNodes[i], kEngineModePlay, position) != noErr) {
        return state.SkipWithError("a node did not restart");
      }
    }
    if (!WaitForDiskWorker()) return state.SkipWithError("the disk worker stopped");
    RenderCaptureBlock();
    state.SetIterationTime(SecondsSince(start));
  }
}

// Baseline: two preads of one 256 KB half per track.
void BM_TwoPreadsPerTrack(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  StreamingSong song("kestel-halves-bench", 1, 48000.0, 20.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  const int fd = open(song.FilePath().c_str(), O_RDONLY);
  if (fd < 0) return state.SkipWithError("the file did not open");
  std::vector<uint8_t> half(kHalfKilobytes * 1024);
  int64_t next = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < k * 2; ++i) {
      const off_t at = off_t(song.DataOffset() + (next++ % 16) * int64_t(half.size()));
      benchmark::DoNotOptimize(pread(fd, half.data(), half.size(), at));
    }
  }
  close(fd);
}
BENCHMARK(BM_StartToFirstBlock)
    ->ArgsProduct({{8, kMaxTracksPerSection}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpToFirstBlock)->Arg(8)->Arg(kMaxTracksPerSection)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestartEveryNode)->Arg(8)->Arg(kMaxTracksPerSection)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPreadsPerTrack)->Arg(8)->Arg(kMaxTracksPerSection)->Unit(benchmark::kMicrosecond);

// ---- locked memory ----

// The memory locked by a start of range(0) tracks, per node, beside the
// limit the system sets and the nodes that fit in it.
void BM_LockedBytesPerNode(benchmark::State& state) {
  const auto k = int32_t(state.range(0));
  StreamingSong song("kestel-locked-bench", k, 48000.0, 5.0);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  int64_t locked = 0;
  for (auto _ : state) {
    // The start locks buffers of its own, not those an earlier run kept.
    FreeKeptEngineBuffers();
    const int64_t before = LockedBytes();
    if (song.Start(256, 32) != noErr || gTrackNodeCount != k) return state.SkipWithError("the engine did not start");
    locked = LockedBytes() - before;
    StopAudioEngine(kStopRelease, false);
  }
  rlimit limit{};
  getrlimit(RLIMIT_MEMLOCK, &limit);
  const double perNode = double(locked) / k;
  state.counters["locked_per_node"] = perNode;
  state.counters["memlock_limit"] = double(limit.rlim_cur);
  state.counters["nodes_in_limit"] = perNode > 0 ? double(limit.rlim_cur) / perNode : 0.0;
}
BENCHMARK(BM_LockedBytesPerNode)->Arg(1)->Arg(8)->Arg(kMaxTracksPerSection)->Iterations(1);

}  // namespace
