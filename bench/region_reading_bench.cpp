// Reading a track's timeline through its region table, as the overview
// builder and the edits do, in 64 KB reads: 1,000 and 10,000 regions over
// two files with gaps between them. Beside it, in the same run, plain pread
// calls of the same byte ranges (and the zeros of the same gaps) into the
// same buffer: the cost of the table walk and the file layer above the
// system's reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audiofiles/region_reading.h"
#include "bench/bench_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kBytesPerFrame = 4;  // 16-bit stereo
constexpr int32_t kReadBytes = 65536;
constexpr int32_t kFileBytes = 8 << 20;

// One stretch of a read: bytes of a file at an offset, or zeros.
struct Stretch {
  int fd;  // -1: a gap
  int64_t offset;
  int32_t bytes;
  int32_t at;
};

struct Timeline {
  ScratchFolder folder{"kestel-region-reading"};
  int32_t regionCount;
  Handle table = 0;
  int64_t frames = 0;
  int fds[2] = {-1, -1};
  std::vector<std::vector<Stretch>> reads;  // the stretches of each 64 KB read

  explicit Timeline(int32_t count) : regionCount(count) {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    std::mt19937 random(26);
    std::vector<uint8_t> bytes(kFileBytes);
    for (auto& b : bytes) b = uint8_t(random());
    gAudioFiles = TbHandleNewZeroed(2 * kAudioFileEntrySize);
    gAudioFileCount = 2;
    for (int f = 0; f < 2; ++f) {
      const std::string path = folder.Path() + "/take" + std::to_string(f) + ".raw";
      const int out = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (write(out, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
      close(out);
      fds[f] = open(path.c_str(), O_RDONLY);
      AudioFileEntryAt(f)->file = fds[f];
    }
    table = TbHandleNewZeroed(regionCount * kRegionSize);
    auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
    for (int32_t i = 0; i < regionCount; ++i) {
      AudioRegion& r = regions[i];
      const uint64_t length = 200 + random() % 3000;
      r.length = length;
      r.channels = 2;
      r.bits = 16;
      r.bytesPerFrame = kBytesPerFrame;
      r.step = 1;
      // Every third region a gap, the others alternately from each file.
      if (i % 3 == 2) {
        r.flags = kRegionGap;
      } else {
        r.fileIndex = uint16_t(i % 3);
        r.byteOffset = uint32_t(random() % ((kFileBytes - length * kBytesPerFrame) / kBytesPerFrame)) * kBytesPerFrame;
      }
      frames += int64_t(length);
    }
    regions[regionCount - 1].flags |= kRegionLast;
    PlanReads(regions);
  }

  // The same byte ranges the table's reads deliver, worked out once.
  void PlanReads(const AudioRegion* regions) {
    const int64_t framesPerRead = kReadBytes / kBytesPerFrame;
    int32_t region = 0;
    int64_t inRegion = 0;
    for (int64_t start = 0; start < frames; start += framesPerRead) {
      std::vector<Stretch> read;
      int32_t at = 0;
      while (at < kReadBytes && region < regionCount) {
        const AudioRegion& r = regions[region];
        const int64_t take = std::min<int64_t>(int64_t(r.length) - inRegion, (kReadBytes - at) / kBytesPerFrame);
        const bool gap = r.flags & kRegionGap;
        read.push_back({gap ? -1 : fds[r.fileIndex], int64_t(r.byteOffset) + inRegion * kBytesPerFrame,
                        int32_t(take * kBytesPerFrame), at});
        at += int32_t(take * kBytesPerFrame);
        inRegion += take;
        if (inRegion == int64_t(r.length)) {
          ++region;
          inRegion = 0;
        }
      }
      reads.push_back(read);
    }
  }

  ~Timeline() {
    TbHandleDispose(table);
    TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
    gAudioFileCount = 0;
    for (int fd : fds) close(fd);
  }
};

void BM_ReadRegionTableRange(benchmark::State& state) {
  Timeline timeline(int32_t(state.range(0)));
  std::vector<uint8_t> buffer(kReadBytes);
  for (auto _ : state) {
    for (int64_t start = 0; start < timeline.frames; start += kReadBytes / kBytesPerFrame) {
      const OSErr status = ReadRegionTableRange(buffer.data(), timeline.table, start, kReadBytes / kBytesPerFrame,
                                                kReadBytes);
      if (status != noErr) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * timeline.frames * kBytesPerFrame);
}
BENCHMARK(BM_ReadRegionTableRange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The baseline: pread of the same ranges, zeros for the same gaps.
void BM_PreadSameRanges(benchmark::State& state) {
  Timeline timeline(int32_t(state.range(0)));
  std::vector<uint8_t> buffer(kReadBytes);
  for (auto _ : state) {
    for (const std::vector<Stretch>& read : timeline.reads) {
      int32_t end = 0;
      for (const Stretch& s : read) {
        if (s.fd < 0) {
          std::memset(buffer.data() + s.at, 0, size_t(s.bytes));
        } else if (pread(s.fd, buffer.data() + s.at, size_t(s.bytes), s.offset) != s.bytes) {
          state.SkipWithError("pread failed");
        }
        end = s.at + s.bytes;
      }
      std::memset(buffer.data() + end, 0, size_t(kReadBytes - end));
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * timeline.frames * kBytesPerFrame);
}
BENCHMARK(BM_PreadSameRanges)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
