// Mixing one node's block into an ASIO output pair, per sample type, in
// bytes of device buffer written per second, beside a memcpy of the same
// bytes (the least any conversion can cost). Each is measured twice: with
// one block in the caches (the same buffers every iteration), and cold
// (every iteration takes the next block of pools far larger than the
// caches, so both the copy and the conversion read and write memory the
// earlier iterations left). The conversion reads the node's float or
// 16-bit block besides and adds into the device bytes; the copy only moves
// them. The buffer tables are set up directly, as an opened driver leaves
// them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/graph/channel_node.h"
#include "platform/asio.h"

namespace {

constexpr int32_t kFrames = 256;
// Per pool: well past any last-level cache.
constexpr size_t kColdPoolBytes = size_t(96) << 20;

// How many blocks of `bytes` a cold pool holds; 1 when warm.
size_t BlocksFor(size_t bytes, bool cold) { return cold ? kColdPoolBytes / bytes : 1; }

void MemcpyDeviceBlock(benchmark::State& state, bool cold) {
  const size_t bytes = size_t(kFrames) * 2 * size_t(state.range(0));
  const size_t blocks = BlocksFor(bytes, cold);
  std::vector<uint8_t> source(bytes * blocks, 1), destination(bytes * blocks, 0);
  size_t block = 0;
  for (auto _ : state) {
    std::memcpy(destination.data() + block * bytes, source.data() + block * bytes, bytes);
    benchmark::ClobberMemory();
    if (++block == blocks) block = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void ConvertToAsio(benchmark::State& state, bool cold) {
  const int32_t type = int32_t(state.range(0));
  const bool packed16 = type == kAsioInt16Lsb || type == kAsioInt16Msb;
  const size_t channelBytes = size_t(kFrames) * size_t(AsioSampleBytes(type));
  const size_t sourceSamples = size_t(kFrames) * 2;
  const size_t sourceBytes = sourceSamples * (packed16 ? sizeof(int16_t) : sizeof(float));
  const size_t blocks = BlocksFor(std::max(2 * channelBytes, sourceBytes), cold);
  std::vector<uint8_t> channels(2 * channelBytes * blocks);
  std::vector<float> floats(sourceSamples * blocks);
  std::vector<int16_t> shorts(sourceSamples * blocks);
  for (size_t i = 0; i < floats.size(); ++i) {
    // Small values that never saturate, so every sample takes the full path.
    floats[i] = float(int32_t(i % 200) - 100) / 100000.0f;
    shorts[i] = int16_t(int32_t(i % 200) - 100);
  }
  AsioBufferInfo infos[2] = {{0, 0, {nullptr, nullptr}}, {0, 1, {nullptr, nullptr}}};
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
  gAsioBufferIndex.store(0);
  AudioChannelNode node{};
  node.outputSampleBits = int16_t(packed16 ? 16 : 32);
  size_t block = 0;
  for (auto _ : state) {
    uint8_t* pair = channels.data() + block * 2 * channelBytes;
    infos[0].buffers[0] = pair;
    infos[1].buffers[0] = pair + channelBytes;
    node.outputBuffers[0] = packed16 ? static_cast<void*>(shorts.data() + block * sourceSamples)
                                     : static_cast<void*>(floats.data() + block * sourceSamples);
    node.halfHasSignal[0] = 1;
    ConvertToAsioOutput(&node, 0, infos);
    benchmark::ClobberMemory();
    if (++block == blocks) block = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * channelBytes));
  gAsio.bufferInfo = nullptr;
  gAsio.sampleTypes = nullptr;
  gAsio.clearCounters = nullptr;
  gAsio.bufferCount = 0;
  gAsio.outputs = 0;
}

void BM_MemcpyDeviceBlock(benchmark::State& state) { MemcpyDeviceBlock(state, false); }
void BM_MemcpyDeviceBlockCold(benchmark::State& state) { MemcpyDeviceBlock(state, true); }
void BM_ConvertToAsioOutput(benchmark::State& state) { ConvertToAsio(state, false); }
void BM_ConvertToAsioOutputCold(benchmark::State& state) { ConvertToAsio(state, true); }

// Bytes per device sample: 2, 3 and 4.
BENCHMARK(BM_MemcpyDeviceBlock)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_MemcpyDeviceBlockCold)->Arg(2)->Arg(3)->Arg(4);

void SampleTypes(benchmark::internal::Benchmark* benchmark) {
  for (int32_t type : {kAsioInt16Lsb, kAsioInt16Msb, kAsioInt24Lsb, kAsioInt24Msb, kAsioInt32Lsb, kAsioInt32Msb,
                       kAsioInt32Lsb24, kAsioInt32Msb24, kAsioFloat32Lsb, kAsioFloat32Msb})
    benchmark->Arg(type);
}
BENCHMARK(BM_ConvertToAsioOutput)->Apply(SampleTypes);
BENCHMARK(BM_ConvertToAsioOutputCold)->Apply(SampleTypes);

}  // namespace
