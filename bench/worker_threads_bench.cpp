// Posting to a worker: one command into a running worker's ring (the lock,
// the entry, the published index and the wake), beside the bare locked
// store of one entry into an array, and the round trip of a command that the
// poster waits to see run, beside an event handed to a thread and back.
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <thread>

#include "audio/graph/worker_threads.h"
#include "platform/threads.h"

namespace {

void BM_PostWorkerCommand(benchmark::State& state) {
  WorkerNode node;
  node.flags.store(kWorkerFullRingNotAnError);
  if (StartWorkerThread(kDiskWorkerRingSize, &node, CoreWorkerThreadMain, 8) != noErr) {
    state.SkipWithError("no worker");
    return;
  }
  for (auto _ : state) {
    while (PostWorkerCommand(nullptr, kWorkerIdle, &node) != noErr) std::this_thread::yield();
  }
  StopWorkerThread(&node);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostWorkerCommand)->UseRealTime();

// Baseline: the stores alone under an uncontended mutex, no reader.
void BM_LockedStoreBaseline(benchmark::State& state) {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  WorkerCommand entries[kDiskWorkerRingSize] = {};
  std::atomic<int32_t> write{0};
  int32_t index = 0;
  for (auto _ : state) {
    pthread_mutex_lock(&lock);
    entries[index] = WorkerCommand{nullptr, kWorkerIdle};
    index = (index + 1) & (kDiskWorkerRingSize - 1);
    write.store(index, std::memory_order_release);
    pthread_mutex_unlock(&lock);
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockedStoreBaseline)->UseRealTime();

bool Drained(const WorkerNode& node) {
  const WorkerCommandRing* ring = node.ring.load();
  return ring->readIndex.load() == ring->writeIndex.load();
}

// A command posted to a sleeping worker until the poster sees it run.
void BM_WorkerRoundTrip(benchmark::State& state) {
  WorkerNode node;
  if (StartWorkerThread(kCoreWorkerRingSize, &node, CoreWorkerThreadMain, 30) != noErr) {
    state.SkipWithError("no worker");
    return;
  }
  for (auto _ : state) {
    PostWorkerCommand(nullptr, kWorkerIdle, &node);
    while (!Drained(node)) std::this_thread::yield();
  }
  StopWorkerThread(&node);
}
BENCHMARK(BM_WorkerRoundTrip)->UseRealTime();

// Baseline: one event set for a waiting thread, which answers on another.
void BM_EventPingPongBaseline(benchmark::State& state) {
  Event* ping = EventCreate(false, false);
  Event* pong = EventCreate(false, false);
  std::atomic<bool> done{false};
  std::thread answerer([&] {
    while (EventWait(ping, kWaitInfinite) == WaitResult::Signaled && !done.load()) EventSet(pong);
  });
  for (auto _ : state) {
    EventSet(ping);
    EventWait(pong, kWaitInfinite);
  }
  done = true;
  EventSet(ping);
  answerer.join();
  EventDestroy(ping);
  EventDestroy(pong);
}
BENCHMARK(BM_EventPingPongBaseline)->UseRealTime();

}  // namespace
