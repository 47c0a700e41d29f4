// Freezing tracks against mixing the same tracks: the engine's benchmark
// song of 8 stereo tracks over 10 seconds, frozen into one file per track
// (a pass per track when the busses need the whole mix, one pass here) and
// mixed into one file, through the commands as the dialogs run them. Each
// is the other's baseline in the same run; 5 repetitions give the median,
// the minimum and the maximum.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "audio/devices/driver_record.h"
#include "audio/render/render_commands.h"
#include "audio/render/render_job.h"
#include "bench/engine_song_nodes.h"
#include "core/alias_records.h"
#include "docs/document_save_state.h"
#include "model/selection.h"
#include "model/selection_range.h"

namespace {

constexpr int32_t kTracks = 8;
constexpr double kRate = 48000.0;
constexpr double kSeconds = 10.0;

enum RenderKind : int64_t { kFreezeEach = 0, kMixAll = 1 };

void BM_FreezeAgainstMix(benchmark::State& state) {
  StreamingSong song("render_commands_bench", kTracks, kRate, kSeconds);
  if (!song.Ready()) {
    state.SkipWithError("the song could not be made");
    return;
  }
  const std::string folder = std::filesystem::path(song.FilePath()).parent_path();
  FileSpec fileSpec{};
  // The song's file known by its alias, as a loaded song knows it: the
  // rendered files get entries of their own.
  if (TbPathToFileSpec(song.FilePath().c_str(), &fileSpec) != noErr ||
      OpenFileWithShortPathRetry(&fileSpec, &AudioFileEntryAt(0)->alias) != noErr ||
      TbPathToFileSpec(folder.c_str(), &gMediaFolderSpec) != noErr) {
    state.SkipWithError("no media folder");
    return;
  }
  gRenderDriver.sampleBits = 16;
  gRenderDriver.sampleRate = float(kRate);
  gRenderBlockFrames = 2048;
  gMixCoreCount = 0;
  SelectTrackRange(0, kTracks - 1);
  SetRangeTicks(1, gCurrentSection->sectionLength);
  const bool freeze = state.range(0) == kFreezeEach;
  for (auto _ : state) {
    const OSErr status =
        freeze ? RenderAudioToFile(&gSaveSpec, false, kRenderToTrack, kRenderFlagPerTrack, true, true, true,
                                   kRenderQualityFastest, 0)
               : RenderAudioToFile(&gSaveSpec, false, kRenderToFile, 1, false, false, false, kRenderQualityFastest,
                                   kRenderToFile);
    state.PauseTiming();
    if (status != noErr) state.SkipWithError("the render failed");
    for (int32_t t = 0; t < kTracks && freeze; ++t) {
      SetCurrentTrackIndex(t);
      UnfreezeTrack();
    }
    state.ResumeTiming();
  }
  gMediaFolderSpec = FileSpec{};
}

BENCHMARK(BM_FreezeAgainstMix)
    ->ArgName("mix")
    ->Arg(kFreezeEach)
    ->Arg(kMixAll)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
