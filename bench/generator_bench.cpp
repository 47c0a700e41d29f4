// The generator's eight parts of a 64-bar track of 2,000 notes, with the
// note transforms enabled (splits, quantize, duration, trills, flams,
// deletions and shifts), the parts in one layer each. The baseline copies
// the track's events once, as every part starts from such a copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/one_track_section.h"
#include "commands/event_walk.h"
#include "core/random.h"
#include "generators/generator_engine.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kBars = 64;
constexpr int32_t kNotes = 2000;
constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;

// 2,000 notes spread over 64 bars of 4/4, in chords of up to three.
std::vector<uint8_t> TrackNotes() {
  std::vector<uint8_t> bytes;
  // Notes go in pairs on one start, so 2,000 notes need 1,000 starts: 98,304 ticks / 1,000 gives a
  // step of 98 after rounding down. Starts run 1, 99, 197 and so on to 97,903, which keeps the
  // last pair inside the 64 bars.
  const int32_t step = kBars * kBar / (kNotes / 2);
  for (int32_t i = 0; i < kNotes; ++i) {
    // Pitches step by 7 within 48 to 83, so the two notes of a pair always differ. A duration of
    // 94 ends each pair 4 ticks before the next one starts.
    const NoteEvent note{1 + (i / 2) * step, 0, kEventKindNote, uint8_t(48 + (i * 7) % 36), uint8_t(60 + i % 50),
                         64, 0, 0, kEventLongMarker, uint16_t(step - 4)};
    const auto* b = reinterpret_cast<const uint8_t*>(&note);
    bytes.insert(bytes.end(), b, b + sizeof note);
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  return bytes;
}

void PrepareGeneratorTrack() {
  UseOneTrackSection();
  gCurrentSection->defaultBeatsPerBar = 4;
  gCurrentSection->defaultClocksPerBeat = kQuarter;
  gCurrentSection->defaultTempo = 1200;
  gCurrentSection->sectionLength = kBars * kBar + 1;
  gClocksPerQuarter = kQuarter;
  FillNoteLengths(kBar);
  // The bytes are built once and copied into a new handle on every call, so each pass starts from
  // the same notes. The handle replaces the track's earlier one, which ReleaseGeneratorTrack must
  // have freed by then.
  static const std::vector<uint8_t> notes = TrackNotes();
  TbHandleFromBytes(notes.data(), &gCurrentTrack->eventList, int32_t(notes.size()));
  gCurrentTrack->eventBytes = int32_t(notes.size());
  gSelectionStartTick = 1;
  // One tick past the last bar, equal to the section length, so the selection spans the whole
  // track.
  gSelectionEndTick = kBars * kBar + 1;
  gNoteRangeLow = kNoPitchRangeLow;
  gNoteRangeHigh = kNoPitchRangeHigh;
  InstallTrackFilters();
  // Cleared first, so that no setting from an earlier run carries over into the fields left unset
  // below.
  gGeneratorSettings = GeneratorSettings{};
  gGeneratorSettings.enabledAlgorithms = 0x1FF8;
  gGeneratorSettings.slotsPerPart = 1;
  for (uint8_t& weight : gGeneratorSettings.lengthWeights) weight = 10;
  // Reseeded before each pass, so every generation starts from the same random state and passes
  // stay comparable.
  gRandomState = RandomState{123456789u, 362436069u, 521288629u, 88675123u, 7654321u};
}

void ReleaseGeneratorTrack() {
  // The reset needs the state's handle, so it comes before the handle is disposed of.
  ResetTrackGenerator(gCurrentTrack->generatorState);
  TbHandleDispose(gCurrentTrack->generatorState);
  gCurrentTrack->generatorState = 0;
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = 0;
}

void BM_GenerateEightParts(benchmark::State& state) {
  for (auto _ : state) {
    // Track setup and release stay outside the measured time, leaving the generation call alone in
    // it.
    state.PauseTiming();
    PrepareGeneratorTrack();
    state.ResumeTiming();
    if (!GenerateCurrentTrack(kGenerateNew, false)) state.SkipWithError("generation refused");
    state.PauseTiming();
    ReleaseGeneratorTrack();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GenerateEightParts)->Unit(benchmark::kMillisecond);

void BM_GenerateBaselineOneCopy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PrepareGeneratorTrack();
    state.ResumeTiming();
    Handle copy = 0;
    if (TbHandleDuplicate(gCurrentTrack->eventList, &copy) != noErr) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    // The copy is freed while the timer is paused, so the baseline measures the duplication only.
    TbHandleDispose(copy);
    ReleaseGeneratorTrack();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GenerateBaselineOneCopy)->Unit(benchmark::kMillisecond);

}  // namespace
