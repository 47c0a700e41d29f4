// Options ▸ Velocity's walk over a track of 250,000 to 1,000,000 notes (a
// gradual-percentage rule, the costliest of the five), beside one plain
// pass over the same packed records that adds 1 to every velocity: the
// walk should stay within three times the pass and grow linearly with the
// notes.
#include <benchmark/benchmark.h>

#include "bench/note_track.h"
#include "commands/event_walk.h"
#include "commands/value_commands.h"
#include "model/track_event.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kNoteSpacing = 24;

void PrepareNotes(int32_t n) { PrepareNoteTrack(n, kNoteSpacing); }

void BM_VelocityGradualPercent(benchmark::State& state) {
  PrepareNotes(int32_t(state.range(0)));
  gVelocitySettings = VelocitySettings{kVelocityGradualPercent, 0, 0, 100.0f, 0, 0, 50, 150};
  for (auto _ : state) {
    ChangeTrackVelocities(nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VelocityGradualPercent)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_VelocityPlainPassBaseline(benchmark::State& state) {
  PrepareNotes(int32_t(state.range(0)));
  for (auto _ : state) {
    TouchEveryNote([](NoteEvent* note) { note->velocity = uint8_t((note->velocity + 1) & 0x7F); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VelocityPlainPassBaseline)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
