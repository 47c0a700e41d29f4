// Sample-format conversion in bytes of output per second, beside memcpy of
// the same output bytes: every path of one half buffer into the 16-bit and
// the float engine (between two buffers, and in place as a stream converts
// its halves), each timed batch by batch against memcpy, and every rate
// converter on a stereo stream from 44.1 into 48 kHz. A 48 kHz stereo stream needs 48,000 frames a second: the
// rate converters' "streams" counter says how many one core keeps up with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/streams/sample_conversion.h"
#include "audiofiles/sample_formats.h"
#include "platform/threads.h"

namespace {

constexpr int32_t kFrames = 4096;  // one half buffer of a stereo stream
constexpr int32_t kChannels = 2;

// Buffers start on pages: memcpy's speed hangs on how its two buffers lie to
// each other, and heap blocks lie differently from one benchmark to the
// next.
using PageBuffer = std::unique_ptr<uint8_t, void (*)(void*)>;
PageBuffer PageAligned(size_t bytes, uint8_t fill) {
  const size_t rounded = (bytes + 4095) / 4096 * 4096;
  PageBuffer buffer(static_cast<uint8_t*>(std::aligned_alloc(4096, rounded)), std::free);
  std::memset(buffer.get(), fill, rounded);
  return buffer;
}

void CountBytes(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Baseline: memcpy of the bytes a path writes (range(0)).
void BM_MemcpyOutputBytes(benchmark::State& state) {
  const auto bytes = size_t(state.range(0));
  std::vector<uint8_t> source(bytes, 1), destination(bytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  CountBytes(state, int64_t(bytes));
}
BENCHMARK(BM_MemcpyOutputBytes)->Arg(kFrames * kChannels * 2)->Arg(kFrames * kChannels * 4);

struct Path {
  OSType code;
  int bits;
  int destinationBits;
};
// range(0) indexes this table.
const Path kPaths[] = {
    {kSampleSowt, 16, 16}, {kSampleIn24, 24, 16}, {kSample42ni, 24, 16}, {kSampleIn32, 32, 16},
    {kSampleFl32, 32, 16}, {kSampleRaw, 8, 16},   {kSampleTwos, 8, 32},  {kSampleTwos, 16, 32},
    {kSampleSowt, 16, 32}, {kSampleIn24, 24, 32}, {kSample42ni, 24, 32}, {kSampleIn32, 32, 32},
    {kSample23ni, 32, 32}, {kSampleFl32, 64, 32}, {kSample23lf, 64, 32}, {kSample23ni, 32, 16},
    {kSample23lf, 32, 16},
};

std::string PathName(const Path& path) {
  const char code[] = {char(path.code >> 24), char(path.code >> 16), char(path.code >> 8), char(path.code), 0};
  return std::string(code) + " " + std::to_string(path.bits) + " into " + std::to_string(path.destinationBits);
}

StreamConversion Conversion(OSType code, int bits, OSType destinationCode, int destinationBits) {
  StreamConversion c{};
  c.sourceSampleSize = uint16_t(bits);
  c.source.code = code;
  c.source.channels = kChannels;
  c.source.sampleSize = int16_t(bits);
  c.destination.code = destinationCode;
  c.destination.channels = kChannels;
  c.destination.sampleSize = int16_t(destinationBits);
  return c;
}

// One half buffer of a path: its conversion and byte counts; range(0)
// indexes kPaths.
struct HalfOfPath {
  explicit HalfOfPath(const benchmark::State& state)
      : path(kPaths[state.range(0)]),
        conversion(Conversion(path.code, path.bits, path.destinationBits > 16 ? kSample23lf : kSampleSowt,
                              path.destinationBits)),
        inputBytes(kFrames * kChannels * (path.bits == 64 ? 8 : path.bits / 8)),
        outputBytes(kFrames * kChannels * (path.destinationBits > 16 ? 4 : 2)) {}

  void Convert(const void* source, void* destination) const {
    ConvertStreamBlock(&conversion, source, destination, 1, outputBytes, kFrames, kChannels);
  }

  const Path& path;
  const StreamConversion conversion;
  const int32_t inputBytes;
  const int32_t outputBytes;
};

// A conversion and memcpy of the same output bytes in alternating batches,
// so that a load coming and going on a shared machine weighs on both alike:
// an iteration is one batch, its time the conversions' alone; "x_memcpy" is
// the conversions' time over the copies', "ns_per_half" one conversion.
template <typename Convert>
void TimeBesideMemcpy(benchmark::State& state, int32_t outputBytes, Convert convert) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatch = 16;
  const auto bytes = size_t(outputBytes);
  const PageBuffer from = PageAligned(bytes, 1), to = PageAligned(bytes, 0);
  benchmark::DoNotOptimize(from.get());
  benchmark::DoNotOptimize(to.get());
  Clock::duration converting{}, copying{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      convert();
      benchmark::ClobberMemory();
    }
    const auto converted = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::memcpy(to.get(), from.get(), bytes);
      benchmark::ClobberMemory();
    }
    const auto copied = Clock::now();
    converting += converted - start;
    copying += copied - converted;
    state.SetIterationTime(std::chrono::duration<double>(converted - start).count());
  }
  CountBytes(state, int64_t(outputBytes) * kBatch);
  const double convertingNs = std::chrono::duration<double, std::nano>(converting).count();
  state.counters["x_memcpy"] = convertingNs / std::chrono::duration<double, std::nano>(copying).count();
  state.counters["ns_per_half"] = convertingNs / (double(state.iterations()) * kBatch);
}

void BM_ConvertStreamBlock(benchmark::State& state) {
  const HalfOfPath half(state);
  const PageBuffer source = PageAligned(size_t(half.inputBytes), 0x35);
  const PageBuffer destination = PageAligned(size_t(half.outputBytes), 0);
  TimeBesideMemcpy(state, half.outputBytes, [&] { half.Convert(source.get(), destination.get()); });
  state.SetLabel(PathName(half.path));
}
BENCHMARK(BM_ConvertStreamBlock)->DenseRange(0, int(std::size(kPaths)) - 1)->UseManualTime();

// The same in place, as a stream converts its halves: the source at the
// start of a buffer that holds the larger of the two. Each pass converts
// what the last one left, on a thread that flushes denormals as every
// rendering thread does.
void BM_ConvertStreamBlockInPlace(benchmark::State& state) {
  const HalfOfPath half(state);
  const PageBuffer buffer = PageAligned(size_t(std::max(half.inputBytes, half.outputBytes)), 0x35);
  SetFlushToZero();
  TimeBesideMemcpy(state, half.outputBytes, [&] { half.Convert(buffer.get(), buffer.get()); });
  state.SetLabel(PathName(half.path));
}
BENCHMARK(BM_ConvertStreamBlockInPlace)->DenseRange(0, int(std::size(kPaths)) - 1)->UseManualTime();

struct Member {
  const char* name;
  OSType code;
  int bits;
  OSType destinationCode;
  int destinationBits;
};
const Member kMembers[] = {
    {"16To16", kSampleTwos, 16, kSampleSowt, 16},  {"24To16", kSampleIn24, 24, kSampleSowt, 16},
    {"32To16", kSampleFl32, 32, kSampleSowt, 16},  {"64To16", kSampleFl32, 64, kSampleSowt, 16},
    {"16ToFloat", kSampleSowt, 16, kSample23lf, 32}, {"24ToFloat", kSample42ni, 24, kSample23lf, 32},
    {"32ToFloat", kSample23lf, 32, kSample23lf, 32}, {"64ToFloat", kSample23lf, 64, kSample23lf, 32},
    {"8Bit", kSampleRaw, 8, kSampleSowt, 16},
};

void BM_RateConvert(benchmark::State& state) {
  const Member& m = kMembers[state.range(0)];
  StreamConversion c = Conversion(m.code, m.bits, m.destinationCode, m.destinationBits);
  const int32_t outputFrameSize = kChannels * (m.destinationBits > 16 ? 4 : 2);
  const float step = 44100.0f / 48000.0f;
  c.rateStep = step;
  c.floatScale = 32768.0f;
  c.outputFrameSize = int16_t(outputFrameSize);
  const int32_t inputFrames = int32_t(kFrames * step) + 2;
  std::vector<uint8_t> input(size_t(inputFrames) * kChannels * (m.bits == 64 ? 8 : m.bits / 8), 0x21);
  std::vector<uint8_t> output(size_t(kFrames) * outputFrameSize), spill(size_t(256) * outputFrameSize);
  c.spill = spill.data();
  c.spillCapacity = int32_t(spill.size());
  for (auto _ : state) {
    c.halfBytes = int32_t(output.size());
    c.halfFrames = inputFrames;
    c.spillLength = 0;
    c.carryCount = 0;
    RateConvertBlock(&c, input.data(), output.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, int64_t(output.size()));
  state.counters["streams"] = benchmark::Counter(double(state.iterations()) * kFrames / 48000.0,
                                                 benchmark::Counter::kIsRate);
  state.SetLabel(m.name);
}
BENCHMARK(BM_RateConvert)->DenseRange(0, int(std::size(kMembers)) - 1);

}  // namespace
