// The tempo map over a conductor list of 1,000 tempo changes: ticks to
// milliseconds and back through the cached segment tables, the walk over the
// list that the cache replaces, and the rebuild that follows an edit.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "midi/clock/time_base.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/tempo_samples.h"
#include "model/tempo_table.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kTempoChanges = 1000;
constexpr int32_t kTicksBetweenChanges = 480;
constexpr int32_t kSongLength = kTempoChanges * kTicksBetweenChanges + 10000;

// A section whose list holds 1,000 tempo changes, made once.
void PrepareSong() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  if (!TbLayerStarted()) TbLayerInit(0x47);
  gDocClocksPerQuarter = 384;
  gConductorState.tempo = 1200;
  InitTimeBase();
  Handle section = TbHandleNewZeroed(kSectionHeaderSize);
  TbHandleLock(section);
  SetCurrentSection(section);
  gCurrentSection->defaultTempo = 1200;
  gCurrentSection->sectionLength = kSongLength;
  CreateConductorList();
  for (int32_t i = 1; i <= kTempoChanges; ++i) {
    SetTempoAt(i * kTicksBetweenChanges, 600 + (i * 37) % 1800);
  }
}

std::vector<int32_t> RandomTicks() {
  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> tick(1, kSongLength);
  std::vector<int32_t> ticks(4096);
  for (int32_t& t : ticks) t = tick(random);
  return ticks;
}

void BM_TickToMilliseconds(benchmark::State& state) {
  PrepareSong();
  std::vector<int32_t> ticks = RandomTicks();
  size_t i = 0;
  for (auto _ : state) {
    int64_t ms = 0;
    TickToMilliseconds(ticks[i++ & 4095], &ms);
    benchmark::DoNotOptimize(ms);
  }
}
BENCHMARK(BM_TickToMilliseconds);

void BM_MillisecondsToTick(benchmark::State& state) {
  PrepareSong();
  std::vector<int64_t> times;
  for (int32_t t : RandomTicks()) {
    int64_t ms = 0;
    TickToMilliseconds(t, &ms);
    times.push_back(ms);
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(MillisecondsToTick(times[i++ & 4095]));
}
BENCHMARK(BM_MillisecondsToTick);

// What every conversion cost before the cache: a walk from the list start.
void BM_TicksToSubframesWalk(benchmark::State& state) {
  PrepareSong();
  std::vector<int32_t> ticks = RandomTicks();
  size_t i = 0;
  for (auto _ : state) {
    ConductorState walk{};
    walk.tempo = 1200;
    ConductorEvent* position = GetConductorList(gCurrentSection);
    benchmark::DoNotOptimize(TicksToSubframesInRange(&walk, &position, 1, ticks[i++ & 4095]));
  }
}
BENCHMARK(BM_TicksToSubframesWalk);

// The first conversion after an edit of the list rebuilds the segments.
void BM_TickToMillisecondsAfterEdit(benchmark::State& state) {
  PrepareSong();
  std::vector<int32_t> ticks = RandomTicks();
  size_t i = 0;
  for (auto _ : state) {
    NoteConductorListChanged();
    int64_t ms = 0;
    TickToMilliseconds(ticks[i++ & 4095], &ms);
    benchmark::DoNotOptimize(ms);
  }
}
BENCHMARK(BM_TickToMillisecondsAfterEdit);

void BM_ClocksToMsRepeating(benchmark::State& state) {
  PrepareSong();
  gCurrentSection->playFlags |= kSectionConductorRepeats;
  std::vector<int32_t> ticks = RandomTicks();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClocksToMs(ticks[i++ & 4095] * 10, gCurrentSection, 48000.0));
  }
  gCurrentSection->playFlags &= uint8_t(~kSectionConductorRepeats);
}
BENCHMARK(BM_ClocksToMsRepeating);

}  // namespace
