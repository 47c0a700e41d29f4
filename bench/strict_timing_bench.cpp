// What strict plug-in timing costs. First the same song rendered to a mix
// file, whole renders with the switch off and on taking turns. Then the
// song's blocks alone through the engine on the stepped capture device, in
// runs of blocks with the switch off and on taking turns (the order
// swapped every repeat, so that drift of the machine favours neither).
// Only the block itself is timed, not the wait for the disk worker between
// blocks, and a run counts by its median block. Reported: the overhead of
// "on" against "off" per repeat, median, min and max, the median block
// time of both, the median extra time per node and block, and beside it
// the cost of a pair of counter reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/graph/node_profile.h"
#include "audio/render/render_job.h"
#include "bench/engine_song_nodes.h"
#include "docs/document_save_state.h"
#include "model/selection_range.h"
#include "platform/time.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kSongSeconds = 20.0;
constexpr int32_t kRepeats = 15;
constexpr int32_t kBlocksPerRun = 200;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

constexpr double kRenderSeconds = 60.0;
constexpr int32_t kRenderRepeats = 15;

// The song mixed to "Mix.caf" beside its file at 16 bits, as the mix
// command renders it; the seconds the render took.
OSErr RenderMix(const std::string& folder, int32_t blockFrames, int32_t endTick, double* seconds) {
  gRenderDriver.flags |= kDriverHasOutputs;
  gRenderDriver.sampleBits = 16;
  gRenderDriver.sampleRate = float(kRate);
  gRenderDriver.nodeList = nullptr;
  gRenderBlockFrames = blockFrames;
  gRenderQuality = kRenderQualityFastest;
  auto job = std::make_unique<RenderJob>();
  ResetRenderJob(job.get(), kRenderToFile, kRenderMix);
  gRenderJob = job.get();
  gSaveSpec = FileSpec{};
  OSErr status = TbPathToFileSpec(folder.c_str(), &gMediaFolderSpec);
  if (status == noErr) status = CreateRenderFile(&job->mixFile, nullptr, 0, -1, -1, false);
  if (status == noErr) {
    SetRangeTicks(1, endTick);
    const PositionRecord start{1, 0, 0.0f};
    const PositionRecord end{endTick, 0, 0.0f};
    const auto begin = Clock::now();
    status = StartAudioEngine(&start, &end, 0, &gRenderDriver, kEngineModePlay);
    if (job->status != noErr) status = job->status;
    status = FinishRenderFile(status, &job->mixFile, 1, false, false, false, false);
    *seconds = SecondsSince(begin);
  }
  gRenderJob = nullptr;
  return status;
}

// range(0) tracks, range(1) frames a block.
void BM_StrictTimingRenderOverhead(benchmark::State& state) {
  const auto tracks = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  StreamingSong song("kestel-strict-timing-render-bench", tracks, kRate, kRenderSeconds);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  const std::string folder = song.FilePath().substr(0, song.FilePath().rfind('/'));
  const int32_t endTick = int32_t(kRenderSeconds * 768.0) + 1;
  std::vector<double> overhead, offSeconds, onSeconds;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRenderRepeats; ++r) {
      double off = 0.0, on = 0.0;
      const bool onFirst = (r % 2) != 0;
      for (const bool strict : {onFirst, !onFirst}) {
        gProfileOn.store(strict ? kProfileSwitch : 0);
        if (const OSErr status = RenderMix(folder, frames, endTick, strict ? &on : &off); status != noErr) {
          gProfileOn.store(0);
          return state.SkipWithError(("the render failed: " + std::to_string(status)).c_str());
        }
      }
      overhead.push_back((on - off) / off * 100.0);
      offSeconds.push_back(off * 1e3);
      onSeconds.push_back(on * 1e3);
    }
  }
  gProfileOn.store(0);
  gMediaFolderSpec = FileSpec{};
  state.counters["overhead_pct_median"] = Median(overhead);
  state.counters["overhead_pct_min"] = *std::min_element(overhead.begin(), overhead.end());
  state.counters["overhead_pct_max"] = *std::max_element(overhead.begin(), overhead.end());
  state.counters["off_render_ms_median"] = Median(offSeconds);
  state.counters["on_render_ms_median"] = Median(onSeconds);
  state.counters["times_real_time_off"] = kRenderSeconds * 1e3 / Median(offSeconds);
  std::error_code ignored;
  state.counters["mix_file_bytes"] = double(std::filesystem::file_size(folder + "/Mix.caf", ignored));
}
BENCHMARK(BM_StrictTimingRenderOverhead)
    ->Args({16, 256})
    ->Args({16, 2048})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Nanoseconds that a pair of counter reads takes, as one timed node reads
// it.
double CounterPairNanoseconds() {
  constexpr int32_t kPairs = 200000;
  uint64_t sink = 0;
  const auto start = Clock::now();
  for (int32_t i = 0; i < kPairs; ++i) sink += TimePerformanceNanoseconds() - TimePerformanceNanoseconds();
  benchmark::DoNotOptimize(sink);
  return SecondsSince(start) * 1e9 / kPairs;
}

// One run of blocks with the switch as given; the median seconds of its
// blocks (a block the machine preempted does not count more than any
// other). Starts the song again before it would reach its end.
bool TimeRun(StreamingSong& song, int32_t frames, bool strict, double* seconds) {
  const int64_t lastBlock = (song.Frames() - int64_t(kRate)) / frames;
  gProfileOn.store(strict ? kProfileSwitch : 0);
  std::vector<double> blocks;
  for (int32_t b = 0; b < kBlocksPerRun; ++b) {
    if (gCaptureDevice.sinkRounds >= lastBlock) {
      WaitForDiskWorker();
      StopAudioEngine(kStopRelease, false);
      if (song.Start(frames, 32) != noErr) return false;
    }
    if (!WaitForDiskWorker()) return false;
    const auto start = Clock::now();
    RenderCaptureBlock();
    blocks.push_back(SecondsSince(start));
  }
  *seconds = Median(blocks);
  return true;
}

// range(0) tracks, range(1) frames a block.
void BM_StrictTimingOverhead(benchmark::State& state) {
  const auto tracks = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  StreamingSong song("kestel-strict-timing-bench", tracks, kRate, kSongSeconds);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (song.Start(frames, 32) != noErr) return state.SkipWithError("the engine did not start");
  std::vector<double> overhead, offBlock, onBlock, perNode, counterPair;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double off = 0.0, on = 0.0;
      const bool onFirst = (r % 2) != 0;
      if (!TimeRun(song, frames, onFirst, onFirst ? &on : &off) ||
          !TimeRun(song, frames, !onFirst, onFirst ? &off : &on)) {
        gProfileOn.store(0);
        return state.SkipWithError("the disk worker stopped or the song did not start again");
      }
      overhead.push_back((on - off) / off * 100.0);
      offBlock.push_back(off * 1e6);
      onBlock.push_back(on * 1e6);
      perNode.push_back((on - off) / tracks * 1e9);
      counterPair.push_back(CounterPairNanoseconds());
    }
  }
  gProfileOn.store(0);
  const int16_t error = gEngineError.load();
  WaitForDiskWorker();
  StopAudioEngine(kStopRelease, false);
  if (error != 0) return state.SkipWithError(("engine error " + std::to_string(error)).c_str());
  state.counters["overhead_pct_median"] = Median(overhead);
  state.counters["overhead_pct_min"] = *std::min_element(overhead.begin(), overhead.end());
  state.counters["overhead_pct_max"] = *std::max_element(overhead.begin(), overhead.end());
  state.counters["off_block_us_median"] = Median(offBlock);
  state.counters["on_block_us_median"] = Median(onBlock);
  state.counters["extra_per_node_ns_median"] = Median(perNode);
  state.counters["counter_pair_ns_median"] = Median(counterPair);
}
BENCHMARK(BM_StrictTimingOverhead)
    ->Args({8, 256})
    ->Args({8, 2048})
    ->Args({64, 256})
    ->Args({64, 2048})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
