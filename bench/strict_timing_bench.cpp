// What strict plug-in timing costs: the same song rendered block by block
// through the engine on the stepped capture device, in runs of blocks with
// the switch off and on taking turns (the order swapped every repeat, so
// that drift of the machine favours neither). Only the block itself is
// timed, not the wait for the disk worker between blocks. Reported: the
// overhead of "on" against "off" per repeat, median, min and max, the
// median block time of both, the median extra time per node and block, and
// beside it the cost of the two counter reads that timing a node takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/node_profile.h"
#include "bench/engine_song_nodes.h"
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

// One run of blocks with the switch as given; the seconds the blocks took.
// Starts the song again before it would reach its end.
bool TimeRun(EngineSong& song, int32_t frames, bool strict, double* seconds) {
  const int64_t lastBlock = (song.Frames() - int64_t(kRate)) / frames;
  gProfileOn.store(strict ? kProfileSwitch : 0);
  *seconds = 0.0;
  for (int32_t b = 0; b < kBlocksPerRun; ++b) {
    if (gCaptureDevice.sinkRounds >= lastBlock) {
      WaitForDiskWorker();
      StopAudioEngine(kStopRelease, false);
      if (song.Start(frames, 32) != noErr) return false;
    }
    if (!WaitForDiskWorker()) return false;
    const auto start = Clock::now();
    RenderCaptureBlock();
    *seconds += SecondsSince(start);
  }
  return true;
}

// range(0) tracks, range(1) frames a block.
void BM_StrictTimingOverhead(benchmark::State& state) {
  const auto tracks = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  EngineSong song("kestel-strict-timing-bench", tracks, kRate, kSongSeconds);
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
      offBlock.push_back(off / kBlocksPerRun * 1e6);
      onBlock.push_back(on / kBlocksPerRun * 1e6);
      perNode.push_back((on - off) / kBlocksPerRun / tracks * 1e9);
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
