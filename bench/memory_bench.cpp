// Relocatable blocks: the cost of making and disposing a block, of growing
// one step by step (mostly in place), and of dereferencing an id, alone and
// with engine threads dereferencing at the same time.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/layer.h"
#include "platform/memory.h"

namespace {

void StartLayer() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
}

void BM_HandleNewDispose(benchmark::State& state) {
  StartLayer();
  int32_t size = int32_t(state.range(0));
  for (auto _ : state) {
    Handle h = TbHandleNew(size);
    benchmark::DoNotOptimize(h);
    TbHandleDispose(h);
  }
}
BENCHMARK(BM_HandleNewDispose)->Arg(16)->Arg(4096)->Arg(1 << 20);

// Growth as event lists grow: one 14-byte record at a time.
void BM_HandleGrowByRecords(benchmark::State& state) {
  StartLayer();
  int32_t records = int32_t(state.range(0));
  for (auto _ : state) {
    Handle h = TbHandleNew(0);
    for (int32_t i = 1; i <= records; ++i) TbHandleResize(h, i * 14);
    TbHandleDispose(h);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_HandleGrowByRecords)->Arg(1000)->Arg(100000);

void BM_HandleAppendBytes(benchmark::State& state) {
  StartLayer();
  const char record[14] = {};
  for (auto _ : state) {
    Handle h = TbHandleNew(0);
    for (int i = 0; i < 1000; ++i) TbHandleAppendBytes(record, h, sizeof record);
    TbHandleDispose(h);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HandleAppendBytes);

// Many live blocks, dereferenced in turn; with several threads at once the
// table's guard is shared.
void BM_HandleDeref(benchmark::State& state) {
  static std::vector<Handle> blocks;
  if (state.thread_index() == 0) {
    StartLayer();
    for (int i = 0; i < 1024; ++i) blocks.push_back(TbHandleNew(64));
  }
  size_t next = size_t(state.thread_index());
  for (auto _ : state) {
    benchmark::DoNotOptimize(TbHandleDeref(blocks[next & 1023]));
    ++next;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    for (Handle h : blocks) TbHandleDispose(h);
    blocks.clear();
  }
}
BENCHMARK(BM_HandleDeref)->Threads(1)->Threads(4);

void BM_HandleSize(benchmark::State& state) {
  StartLayer();
  Handle h = TbHandleNew(64);
  for (auto _ : state) benchmark::DoNotOptimize(TbHandleSize(h));
  TbHandleDispose(h);
}
BENCHMARK(BM_HandleSize);

}  // namespace
