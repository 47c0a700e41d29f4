// Merging a region table: CoalesceRegions over tables of 1,000 to 100,000
// records that merge to a few (one file's audio following on under one name,
// broken by a few gaps), beside one copy pass over the same table in the
// same run. Merging compacts in one pass, so it must grow linearly and stay
// within a small factor of the copy; deleting record by record would grow
// with the square of the table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audiofiles/audio_regions.h"
#include "model/audio_records.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr uint32_t kFrames = 100;
constexpr int32_t kBytesPerFrame = 4;
constexpr int32_t kRuns = 4;  // gaps break the table into this many runs

std::vector<AudioRegion> MergingTable(int32_t n) {
  std::vector<AudioRegion> table(static_cast<size_t>(n));
  uint32_t offset = 0;
  for (int32_t i = 0; i < n; ++i) {
    AudioRegion& r = table[size_t(i)];
    std::memset(&r, 0, sizeof r);
    r.channels = 2;
    r.bits = 16;
    r.bytesPerFrame = kBytesPerFrame;
    r.sampleRate = 44100.0f;
    r.step = 1;
    r.length = kFrames;
    r.nominalLength = kFrames;
    r.byteLength = kFrames * kBytesPerFrame;
    r.name[0] = 4;
    std::memcpy(r.name + 1, "take", 4);
    if (i % (n / kRuns) == n / kRuns - 1) {
      r.flags = kRegionGap;
      continue;
    }
    r.byteOffset = offset;
    offset += r.byteLength;
  }
  return table;
}

// The table in a block, and the one-entry audio file table it names.
struct TableBlock {
  std::vector<AudioRegion> source;
  Handle block = 0;
  explicit TableBlock(int32_t n) : source(MergingTable(n)) {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    if (gAudioFiles == 0) {
      gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
      gAudioFileCount = 1;
      AudioFileEntryAt(0)->file = kNoNativeFile;
    }
    block = TbHandleNew(int32_t(source.size()) * kRegionSize);
  }
  ~TableBlock() {
    if (block != 0) TbHandleDispose(block);
  }
  void Restore() {
    TbHandleResize(block, int32_t(source.size()) * kRegionSize);
    std::memcpy(TbHandleDeref(block), source.data(), source.size() * sizeof(AudioRegion));
  }
};

void BM_CoalesceRegions(benchmark::State& state) {
  TableBlock table(int32_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    table.Restore();
    state.ResumeTiming();
    benchmark::DoNotOptimize(CoalesceRegions(table.block, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CoalesceRegions)->Arg(1000)->Arg(10000)->Arg(100000);

// The baseline: every record copied once into the block.
void BM_CopyRegionTable(benchmark::State& state) {
  TableBlock table(int32_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    table.Restore();
    state.ResumeTiming();
    std::memcpy(TbHandleDeref(table.block), table.source.data(), table.source.size() * sizeof(AudioRegion));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyRegionTable)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
