// Event lists of one track: inserting events one by one in random time
// order (each insert finds its place and opens its gap with one move),
// and sorting a long list whose records arrive in random order. The
// baselines do the same to the same 8-byte records in a std::vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/one_track_section.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "platform/memory.h"

namespace {

// One current track in a one-track section, with an empty event list.
void PrepareTrack() {
  UseOneTrackSection();
  // An empty list is one zeroed end record, and eventBytes counts that record too. Each call
  // overwrites the handle, so DisposeTrackList must run before the next call or the old list
  // leaks.
  gCurrentTrack->eventList = TbHandleNewZeroed(kEventEndRecordSize);
  gCurrentTrack->eventBytes = kEventEndRecordSize;
}

void DisposeTrackList() {
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = 0;
}

std::vector<int32_t> RandomTicks(int32_t n) {
  // The fixed seed gives an insert or sort run and its baseline the same ticks. They range from 1
  // to 768,000, so with 100,000 draws some ticks repeat.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int32_t> tick(1, 384 * 4 * 500);
  std::vector<int32_t> ticks(size_t(n), 0);
  for (int32_t& t : ticks) t = tick(random);
  return ticks;
}

void BM_InsertRandomOrder(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  for (auto _ : state) {
    // Making the empty list is inside the measured time; disposing of it is not.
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

void BM_InsertRandomOrderVectorBaseline(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  for (auto _ : state) {
    std::vector<ShortEvent> records;
    for (int32_t t : ticks) {
      const ShortEvent record = {t, 0, 0xB0, 7, 100};
      // Lands after records of an equal time, so equal ticks keep their order of arrival: 5 put
      // into 3, 5, 9 goes just before the 9.
      const auto at = std::upper_bound(records.begin(), records.end(), t,
                                       [](int32_t tick, const ShortEvent& e) { return tick < e.time; });
      // Moves a quarter of the final count on average: for 10,000 events about 25 million record
      // moves in all, and a hundred times that for 100,000.
      records.insert(at, record);
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertRandomOrderVectorBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortRandomOrder(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  std::vector<uint8_t> bytes;
  for (int32_t t : ticks) {
    const uint8_t record[8] = {0, 0, 0, 0, 0, 0xB0, 7, 100};
    bytes.insert(bytes.end(), record, record + 8);
    // The tick goes over the four zero bytes that open the record just appended. The address is
    // taken after the insert, which may have moved the vector's storage.
    std::memcpy(&bytes[bytes.size() - 8], &t, 4);
  }
  bytes.insert(bytes.end(), kEventEndRecordSize, 0);
  PrepareTrack();
  for (auto _ : state) {
    state.PauseTiming();
    // The sort works on the list itself, so each pass first restores the random order, unmeasured;
    // otherwise later passes would sort a sorted list. The handle is dereferenced only after the
    // resize, which may move its block.
    TbHandleResize(gCurrentTrack->eventList, int32_t(bytes.size()));
    std::memcpy(TbHandleDeref(gCurrentTrack->eventList), bytes.data(), bytes.size());
    state.ResumeTiming();
    if (SortTrackEvents(gCurrentTrack->eventList) != noErr) state.SkipWithError("sort failed");
  }
  DisposeTrackList();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortRandomOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortRandomOrderVectorBaseline(benchmark::State& state) {
  const auto ticks = RandomTicks(int32_t(state.range(0)));
  std::vector<ShortEvent> unsorted;
  for (int32_t t : ticks) unsorted.push_back({t, 0, 0xB0, 7, 100});
  std::vector<ShortEvent> records;
  for (auto _ : state) {
    state.PauseTiming();
    records = unsorted;
    state.ResumeTiming();
    // A stable sort leaves records of equal time in their order of arrival.
    std::stable_sort(records.begin(), records.end(),
                     [](const ShortEvent& a, const ShortEvent& b) { return a.time < b.time; });
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortRandomOrderVectorBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
