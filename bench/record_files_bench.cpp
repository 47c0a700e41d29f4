// Writing a take: 8 stereo 24-bit 96 kHz inputs, each buffer written into
// its record file through WriteRecordBlock (at its offset after the
// header), beside plain write() calls of the same buffers into files of
// their own. Two seconds of audio per input and iteration; the files are
// emptied at the start of each iteration in both runs alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/record_files.h"
#include "bench/bench_state.h"
#include "platform/layer.h"

namespace {

constexpr int kInputs = 8;
constexpr int kFrameBytes = 2 * 3;  // stereo, 24 bits
constexpr int kRate = 96000;
constexpr int kSeconds = 2;
constexpr int kBufferBytes = 8192 * kFrameBytes;
constexpr int64_t kTakeBytes = int64_t(kRate) * kSeconds * kFrameBytes;
constexpr int64_t kHeaderBytes = 68;

struct TakeFiles {
  ScratchFolder folder{"kestel-record-bench"};
  std::vector<int> files;
  std::vector<uint8_t> samples = std::vector<uint8_t>(kBufferBytes);
  TakeFiles() {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    for (int i = 0; i < kInputs; ++i) {
      const std::string path = folder.Path() + "/take" + std::to_string(i);
      files.push_back(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    }
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7919 >> 3);
  }
  ~TakeFiles() {
    for (const int file : files) close(file);
  }
  void Empty() {
    for (const int file : files) {
      if (ftruncate(file, 0) != 0) return;
      lseek(file, 0, SEEK_SET);
    }
  }
};

void BM_TakeThroughWriteRecordBlock(benchmark::State& state) {
  TakeFiles take;
  std::vector<AudioInputRecord> inputs(kInputs);
  for (int i = 0; i < kInputs; ++i) {
    AudioInputRecord& input = inputs[size_t(i)];
    input = {};
    input.recordFile = take.files[size_t(i)];
    input.headerSize = kHeaderBytes;
    input.recordBufferSize = kBufferBytes;
    input.buffers[0] = take.samples.data();
    input.bufferCount = 1;
  }
  for (auto _ : state) {
    take.Empty();
    for (AudioInputRecord& input : inputs) input.bytesWritten = 0;
    for (int64_t done = 0; done < kTakeBytes; done += kBufferBytes) {
      for (AudioInputRecord& input : inputs) {
        input.writePointer = input.buffers[0] + kBufferBytes;
        if (WriteRecordBlock(&input) != noErr) state.SkipWithError("write failed");
      }
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTakeBytes * kInputs);
}
BENCHMARK(BM_TakeThroughWriteRecordBlock)->Unit(benchmark::kMillisecond);

// The baseline: the same buffers, written in the same order with write().
void BM_TakeThroughPlainWrite(benchmark::State& state) {
  TakeFiles take;
  for (auto _ : state) {
    take.Empty();
    for (const int file : take.files) benchmark::DoNotOptimize(write(file, "header", 6));
    for (int64_t done = 0; done < kTakeBytes; done += kBufferBytes) {
      for (const int file : take.files) {
        if (write(file, take.samples.data(), kBufferBytes) != kBufferBytes) state.SkipWithError("write failed");
      }
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTakeBytes * kInputs);
}
BENCHMARK(BM_TakeThroughPlainWrite)->Unit(benchmark::kMillisecond);

}  // namespace
