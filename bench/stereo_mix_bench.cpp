// The stereo mixing primitives in frames per second, beside a plain loop
// that adds one float buffer into another (the least any mix can cost):
// stereo adds at unity and with gains, a mono source spread to both sides,
// and the 16-bit engine's saturating adds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "audio/graph/stereo_mix.h"

namespace {

void CountFrames(benchmark::State& state, int64_t frames) {
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// Baseline: destination[i] += source[i] over the same stereo block.
void BM_PlainFloatAddLoop(benchmark::State& state) {
  const int32_t frames = int32_t(state.range(0));
  std::vector<float> source(size_t(2 * frames), 0.25f), destination(size_t(2 * frames), 0.0f);
  for (auto _ : state) {
    float* d = destination.data();
    const float* s = source.data();
    for (int32_t i = 0; i < 2 * frames; ++i) d[i] += s[i];
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
  CountFrames(state, frames);
}
BENCHMARK(BM_PlainFloatAddLoop)->Arg(64)->Arg(256)->Arg(1024);

// range(1): 0 stereo at unity, 1 stereo with gains, 2 mono with gains.
template <typename Sample>
void BM_MixStereo(benchmark::State& state) {
  const int32_t frames = int32_t(state.range(0));
  const int32_t channels = state.range(1) == 2 ? 1 : 2;
  const bool unity = state.range(1) == 0;
  std::vector<Sample> source(size_t(channels * frames), Sample(1000)), destination(size_t(2 * frames), Sample(0));
  uint8_t hasData = 1;
  for (auto _ : state) {
    if constexpr (std::is_same_v<Sample, float>) {
      MixStereo(source.data(), destination.data(), frames, &hasData, unity ? 1.0f : 0.7f, unity ? 1.0f : 0.35f,
                     channels, nullptr);
    } else {
      MixStereo(source.data(), destination.data(), frames, &hasData, unity ? 0x8000 : 0x5A00,
                     unity ? 0x8000 : 0x2D00, channels, nullptr);
    }
    benchmark::ClobberMemory();
  }
  CountFrames(state, frames);
}
BENCHMARK_TEMPLATE(BM_MixStereo, float)->ArgsProduct({{64, 256, 1024}, {0, 1, 2}});
BENCHMARK_TEMPLATE(BM_MixStereo, int16_t)->ArgsProduct({{64, 256, 1024}, {0, 1, 2}});

// A bus with its spin flag, taken and released once per mix, no contention.
void BM_MixStereoFloatIntoBus(benchmark::State& state) {
  const int32_t frames = int32_t(state.range(0));
  std::vector<float> source(size_t(2 * frames), 0.25f), destination(size_t(2 * frames), 0.0f);
  NodeMixGuard bus;
  uint8_t hasData = 1;
  for (auto _ : state) {
    MixStereo(source.data(), destination.data(), frames, &hasData, 1.0f, 1.0f, 2, &bus);
    benchmark::ClobberMemory();
  }
  CountFrames(state, frames);
}
BENCHMARK(BM_MixStereoFloatIntoBus)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
