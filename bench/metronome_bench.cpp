// The metronome's render of a 256-frame block with a click sounding,
// beside a plain copy of the same number of floats in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "metronome/metronome_plugin.h"

namespace {

constexpr int32_t kFrames = 256;

intptr_t BenchHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  // The build's folder holds the click samples the build made.
  static const char kFolder[] = KESTEL_BINARY_DIR "/";
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetDirectory) return intptr_t(kFolder);
  return 0;
}

void BM_MetronomeRenderClick(benchmark::State& state) {
  MetronomePlugin plugin(BenchHost);
  // Loaded at the default rate, then again at the host's.
  plugin.ResumeMetronome();
  plugin.SetMetronomeSampleRate(48000);
  if (plugin.LastLoadStatus() != noErr) {
    state.SkipWithError("the click samples did not load");
    return;
  }
  VstMidiEvent note{kVstMidiType, int32_t(sizeof(VstMidiEvent)), 0, 0, 0, 0, {char(0x90), 60, 100, 0}, 0, 0, 0, 0};
  VstEvents events{1, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
  float block[kFrames];
  float* outputs[1] = {block};
  for (auto _ : state) {
    // Struck again as soon as it ends: every block renders a sounding click.
    if (!plugin.IsPlaying()) plugin.ProcessMidiEvents(&events);
    plugin.RenderClick(outputs, kFrames);
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_MetronomeRenderClick);

void BM_MetronomeCopyBaseline(benchmark::State& state) {
  float from[kFrames], to[kFrames];
  for (int32_t i = 0; i < kFrames; ++i) from[i] = float(i) / kFrames;
  for (auto _ : state) {
    benchmark::DoNotOptimize(from);
    std::memcpy(to, from, sizeof to);
    benchmark::DoNotOptimize(to);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_MetronomeCopyBaseline);

}  // namespace
