// Engine buffers and the request pool. Locked bytes: the VmLck growth that
// one engine buffer of a node's size brings, beside the asked size and the
// process's RLIMIT_MEMLOCK (how many such buffers fit before locks start
// to be refused). Allocation: one buffer made and freed, and one kept
// buffer taken and kept again, beside a bare aligned_alloc and free of the
// same size. The pool: one request taken and
// handed back, beside a bare atomic increment.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "audio/streams/disk_read_request.h"
#include "audio/graph/engine_buffers.h"

namespace {

int64_t LockedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

// Sizes: a 64-frame stereo float half, a 1024-frame one, a 256 KB stream half.
void BM_LockedBytesPerEngineBuffer(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  rlimit limit{};
  getrlimit(RLIMIT_MEMLOCK, &limit);
  int64_t locked = 0;
  for (auto _ : state) {
    const int64_t before = LockedBytes();
    void* buffer = AllocEngineBuffer(bytes);
    locked = LockedBytes() - before;
    FreeEngineBuffer(buffer);
  }
  state.counters["asked"] = double(bytes);
  state.counters["locked"] = double(locked);
  state.counters["memlock_limit"] = limit.rlim_cur == RLIM_INFINITY ? -1.0 : double(limit.rlim_cur);
  state.counters["buffers_within_limit"] =
      locked > 0 && limit.rlim_cur != RLIM_INFINITY ? double(limit.rlim_cur) / double(locked) : -1.0;
}
BENCHMARK(BM_LockedBytesPerEngineBuffer)->Arg(64 * 8)->Arg(1024 * 8)->Arg(256 * 1024)->Iterations(20);

void BM_AllocEngineBuffer(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  for (auto _ : state) {
    void* buffer = AllocEngineBuffer(bytes);
    benchmark::DoNotOptimize(buffer);
    FreeEngineBuffer(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_AllocEngineBuffer)->Arg(1024 * 8)->Arg(256 * 1024);

// A kept buffer taken and kept again, as a start after a stop takes it:
// against BM_AllocEngineBuffer of the same size, what keeping saves.
void BM_TakeKeptEngineBuffer(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  FreeKeptEngineBuffers();
  KeepEngineBuffer(AllocEngineBuffer(bytes));
  for (auto _ : state) {
    void* buffer = TakeEngineBuffer(bytes);
    benchmark::DoNotOptimize(buffer);
    KeepEngineBuffer(buffer);
  }
  FreeKeptEngineBuffers();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_TakeKeptEngineBuffer)->Arg(1024 * 8)->Arg(256 * 1024);

// Baseline: the aligned allocation and free alone, no fill and no lock.
void BM_AlignedAllocBaseline(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  for (auto _ : state) {
    void* buffer = std::aligned_alloc(16, bytes);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_AlignedAllocBaseline)->Arg(1024 * 8)->Arg(256 * 1024);

// One request taken and handed back, with the pool empty but for it (the
// search stops at the next entry), and with 47 held (the search walks the
// whole pool to the one free entry).
void BM_AllocReadRequest(benchmark::State& state) {
  ResetReadRequests();
  for (int64_t i = 0; i < state.range(0); ++i) AllocReadRequest();
  for (auto _ : state) {
    DiskReadRequest* request = AllocReadRequest();
    benchmark::DoNotOptimize(request);
    FreeReadRequest(request);
  }
  ResetReadRequests();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocReadRequest)->Arg(0)->Arg(kReadRequestCount - 1);

// Baseline: a bare atomic increment.
void BM_AtomicIncrementBaseline(benchmark::State& state) {
  std::atomic<int32_t> counter{0};
  for (auto _ : state) benchmark::DoNotOptimize(counter.fetch_add(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicIncrementBaseline);

}  // namespace
