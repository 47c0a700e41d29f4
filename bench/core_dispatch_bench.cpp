// The round trip of one block through the mixing cores: the dispatch posts
// the block to every core and wakes it, each core walks the node list and
// counts down, the last one runs the final pass and sets the render-done
// event the poster waits on. The list holds one finished node per core, so
// what is measured is the dispatch and not the mixing. Beside it in the
// same run, the bare hand-over it cannot beat: a condition variable pinged
// to another thread and ponged back. Each benchmark repeats, and reports
// the median, the fastest and the slowest repeat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/worker_threads.h"
#include "core/win32_helpers.h"
#include "platform/threads.h"

namespace {

constexpr int32_t kRepeats = 10;

double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Slowest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

benchmark::internal::Benchmark* Distribution(benchmark::internal::Benchmark* b) {
  return b->UseRealTime()
      ->Repetitions(kRepeats)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", Fastest)
      ->ComputeStatistics("max", Slowest);
}

// 1, 2 and 4 cores, and every processor the process may use.
void CoreCounts(benchmark::internal::Benchmark* b) {
  for (int32_t cores : {1, 2, 4}) b->Arg(cores);
  const int32_t all = CountProcessors();
  if (all != 1 && all != 2 && all != 4) b->Arg(all);
}

void BM_CoreDispatchRoundTrip(benchmark::State& state) {
  const int32_t cores = int32_t(state.range(0));
  gMixCoreCount = uint8_t(cores);
  auto workers = std::make_unique<WorkerNode[]>(size_t(cores));
  AudioDriverOps driver{};
  std::vector<std::unique_ptr<AudioChannelNode>> nodes;
  for (int32_t i = 0; i < cores; ++i) {
    nodes.push_back(std::make_unique<AudioChannelNode>());
    nodes.back()->driver = &driver;
    nodes.back()->core = uint8_t(i + 1);
    nodes.back()->finished.store(1);
    if (i > 0) nodes[size_t(i - 1)]->next = nodes.back().get();
  }
  if (StartCoreWorkers(workers.get(), cores, 256, kThreadPriorityNormal) != noErr) {
    state.SkipWithError("no cores");
    gMixCoreCount = 0;
    return;
  }
  for (auto _ : state) {
    PostCoreJobs(workers.get(), cores, nodes.front().get());
    EventWait(gRenderDoneEvent, kWaitInfinite);
  }
  StopCoreWorkers(workers.get(), cores);
  gMixCoreCount = 0;
}
BENCHMARK(BM_CoreDispatchRoundTrip)->Apply(CoreCounts)->Apply([](benchmark::internal::Benchmark* b) {
  Distribution(b);
});

// Baseline: a flag handed to another thread under a mutex and a condition
// variable, and handed back.
void BM_ConditionVariablePingPongBaseline(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable changed;
  int32_t turn = 0;  // 0 the poster's, 1 the answerer's, -1 ends
  std::thread answerer([&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return turn != 0; });
      if (turn < 0) return;
      turn = 0;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> hold(lock);
    turn = 1;
    changed.notify_all();
    changed.wait(hold, [&] { return turn == 0; });
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    turn = -1;
  }
  changed.notify_all();
  answerer.join();
}
BENCHMARK(BM_ConditionVariablePingPongBaseline)->Apply([](benchmark::internal::Benchmark* b) { Distribution(b); });

}  // namespace
