// Event lists of one track: inserting events one by one in random time
// order (each insert walks to its place and opens its gap with one move),
// and sorting a long list whose records arrive in random order.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

namespace {

// One current track in a one-track section, with an empty event list.
void PrepareTrack() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  static const Handle section = [] {
    const Handle h = NewOneTrackSection();
    TbHandleLock(h);
    return h;
  }();
  SetCurrentSection(section);
  SetCurrentTrackIndex(0);
  gCurrentTrack->eventList = TbHandleNewZeroed(kEventEndRecordSize);
  gCurrentTrack->eventBytes = kEventEndRecordSize;
}

void DisposeTrackList() {
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = 0;
}

std::vector<int32_t> RandomTicks(int32_t n) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int32_t> tick(1, 384 * 4 * 500);
  std::vector<int32_t> ticks(size_t(n), 0);
  for (int32_t& t : ticks) t = tick(random);
  return ticks;
}

void BM_InsertRandomOrder(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  for (auto _ : state) {
    PrepareTrack();
    for (int32_t t : ticks) {
      if (InsertShortEvent(t, 0xB0, 0, 7, 100) != noErr) state.SkipWithError("insert failed");
    }
    state.PauseTiming();
    DisposeTrackList();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertRandomOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortRandomOrder(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  std::vector<uint8_t> bytes;
  for (int32_t t : ticks) {
    const uint8_t record[8] = {0, 0, 0, 0, 0, 0xB0, 7, 100};
    bytes.insert(bytes.end(), record, record + 8);
    std::memcpy(&bytes[bytes.size() - 8], &t, 4);
  }
  bytes.insert(bytes.end(), kEventEndRecordSize, 0);
  PrepareTrack();
  for (auto _ : state) {
    state.PauseTiming();
    TbHandleResize(gCurrentTrack->eventList, int32_t(bytes.size()));
    std::memcpy(TbHandleDeref(gCurrentTrack->eventList), bytes.data(), bytes.size());
    state.ResumeTiming();
    if (SortTrackEvents(gCurrentTrack->eventList) != noErr) state.SkipWithError("sort failed");
  }
  DisposeTrackList();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortRandomOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
