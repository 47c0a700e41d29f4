// Mixing a node's half into the Windows audio device buffer, in bytes per
// second of device buffer written, beside a memcpy of the same bytes (the
// least that filling the buffer can cost): the float path on pair 0 of two
// channels (vectorised), the float path with two sub-blocks (strided), and
// the 16-bit path with its saturation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"

namespace {

constexpr int32_t kFrames = 512;

void CountBytes(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_DeviceBufferMemcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> source(bytes, 1), destination(bytes, 0);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, int64_t(bytes));
}
BENCHMARK(BM_DeviceBufferMemcpy)->Arg(kFrames * 2 * 4)->Arg(kFrames * 2 * 2);

// range(0): 0 float, 1 float with two sub-blocks, 2 16-bit.
void BM_MixNodeIntoDeviceBuffer(benchmark::State& state) {
  const int32_t kind = int32_t(state.range(0));
  const bool isFloat = kind != 2;
  const int32_t stride = kind == 1 ? 2 : 1;
  gWinAudioSettings.blockFrames = kFrames;
  gWinAudio.outputChannels = 2;
  gWinAudio.output.sampleFormat = isFloat ? paFloat32 : paInt16;
  gWinAudio.subBlockOffset = 0;
  gMixCoreCount = 0;
  auto node = std::make_unique<AudioChannelNode>();
  ClearChannelNode(node.get());
  std::vector<float> floats(size_t(kFrames) * 2, 0.25f);
  std::vector<int16_t> shorts(size_t(kFrames) * 2, 1000);
  node->outputBuffers[0] = isFloat ? static_cast<void*>(floats.data()) : shorts.data();
  node->outputSampleBits = isFloat ? 32 : 16;
  node->framesPerBlock = uint16_t(kFrames);
  const size_t sampleBytes = isFloat ? 4 : 2;
  alignas(16) static uint8_t device[kFrames * 2 * 4];
  std::memset(device, 0, sizeof device);
  for (auto _ : state) {
    node->halfHasSignal[0] = 1;
    MixNodeIntoDeviceBuffer(node.get(), 0, device, kFrames, stride);
    benchmark::ClobberMemory();
  }
  CountBytes(state, int64_t(size_t(kFrames / stride) * 2 * sampleBytes));
}
BENCHMARK(BM_MixNodeIntoDeviceBuffer)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
