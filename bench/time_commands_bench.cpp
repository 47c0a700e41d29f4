// Options ▸ Quantize (attacks and releases to a swung grid with triplets,
// at half strength) and Transpose (a scale map) over a track of 250,000 to
// 1,000,000 notes, beside one plain pass over the same packed records that
// moves every note's start by one clock: each walk should stay within three
// times the pass and grow linearly with the notes.
#include <benchmark/benchmark.h>

#include "bench/note_track.h"
#include "commands/quantize.h"
#include "commands/transpose.h"
#include "model/track_event.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kNoteSpacing = 24;
constexpr int32_t kNoteJitter = 7;

// The notes lie about 24 clocks apart, a little off the grid.
void PrepareNotes(int32_t n) {
  PrepareNoteTrack(n, kNoteSpacing);
  auto* notes = static_cast<NoteEvent*>(TbHandleDeref(gCurrentTrack->eventList));
  for (int32_t i = 0; i < n; ++i) notes[i].time += i % kNoteJitter;
}

void BM_QuantizeGrid(benchmark::State& state) {
  PrepareNotes(int32_t(state.range(0)));
  QuantizeSettings s{};
  s.grid = 96;
  s.swing = 60;
  s.strength = 50;
  s.flags = kQuantizeAttacks | kQuantizeReleases;
  s.triplets = kQuantizeRecognizeTriplets;
  for (auto _ : state) {
    QuantizeTrack(&s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuantizeGrid)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TransposeScaleMap(benchmark::State& state) {
  PrepareNotes(int32_t(state.range(0)));
  const TransposeScale major = {7, {0, 2, 4, 5, 7, 9, 11}};
  BuildScaleStepMap(major, 0, 60, 64, false);
  for (auto _ : state) {
    TransposeEventsWithMap();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransposeScaleMap)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TimePlainPassBaseline(benchmark::State& state) {
  PrepareNotes(int32_t(state.range(0)));
  for (auto _ : state) {
    TouchEveryNote([](NoteEvent* note) { note->time += 1; });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimePlainPassBaseline)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
