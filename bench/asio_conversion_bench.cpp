// Mixing one node's block into an ASIO output pair, per sample type, in
// bytes of device buffer written per second, beside a memcpy of the same
// bytes (the least any conversion can cost). The buffer tables are set up
// directly, as an opened driver leaves them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/asio_driver.h"
#include "audio/channel_node.h"
#include "platform/asio.h"

namespace {

constexpr int32_t kFrames = 256;

void BM_MemcpyDeviceBlock(benchmark::State& state) {
  const size_t bytes = size_t(kFrames) * 2 * size_t(state.range(0));
  std::vector<uint8_t> source(bytes, 1), destination(bytes, 0);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyDeviceBlock)->Arg(2)->Arg(3)->Arg(4);

void BM_ConvertToAsioOutput(benchmark::State& state) {
  const int32_t type = int32_t(state.range(0));
  const bool packed16 = type == kAsioInt16Lsb || type == kAsioInt16Msb;
  const int32_t bytes = AsioSampleBytes(type);
  std::vector<uint8_t> channels[2] = {std::vector<uint8_t>(size_t(kFrames * bytes)),
                                      std::vector<uint8_t>(size_t(kFrames * bytes))};
  AsioBufferInfo infos[2] = {{0, 0, {channels[0].data(), channels[0].data()}},
                             {0, 1, {channels[1].data(), channels[1].data()}}};
  uint8_t types[2] = {uint8_t(type), uint8_t(type)};
  uint8_t counters[2] = {0, 0};
  gAsio.bufferInfo = infos;
  gAsio.sampleTypes = types;
  gAsio.clearCounters = counters;
  gAsio.bufferCount = 2;
  gAsio.outputs = 2;
  gAsioSettings.blockFrames = kFrames;
  gAsioSettings.subBlocks = 1;
  gAsioSettings.attenuateOutputs = 1;
  std::vector<float> floats(size_t(kFrames) * 2);
  std::vector<int16_t> shorts(size_t(kFrames) * 2);
  for (size_t i = 0; i < floats.size(); ++i) {
    // Small values that never saturate, so every sample takes the full path.
    floats[i] = float(int32_t(i % 200) - 100) / 100000.0f;
    shorts[i] = int16_t(int32_t(i % 200) - 100);
  }
  AudioChannelNode node{};
  node.outputSampleBits = int16_t(packed16 ? 16 : 32);
  node.outputBuffers[0] = packed16 ? static_cast<void*>(shorts.data()) : static_cast<void*>(floats.data());
  for (auto _ : state) {
    node.halfHasSignal[0] = 1;
    ConvertToAsioOutput(&node, 0, infos);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * bytes);
  gAsio.bufferInfo = nullptr;
  gAsio.sampleTypes = nullptr;
  gAsio.clearCounters = nullptr;
  gAsio.bufferCount = 0;
  gAsio.outputs = 0;
}
BENCHMARK(BM_ConvertToAsioOutput)
    ->Arg(kAsioInt16Lsb)
    ->Arg(kAsioInt16Msb)
    ->Arg(kAsioInt24Lsb)
    ->Arg(kAsioInt24Msb)
    ->Arg(kAsioInt32Lsb)
    ->Arg(kAsioInt32Msb)
    ->Arg(kAsioInt32Lsb24)
    ->Arg(kAsioInt32Msb24)
    ->Arg(kAsioFloat32Lsb)
    ->Arg(kAsioFloat32Msb);

}  // namespace
