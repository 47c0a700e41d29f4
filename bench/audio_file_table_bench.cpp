// Finding a file in the audio file table, as opening a file for a track
// does first, with 10, 100 and 1,000 entries each naming a file of its own:
// the n-th (last) file, and a file the table does not have (every entry
// passed). Beside it, a plain stat() of the file, the least any lookup that
// looks at the disk costs, and the walk that resolves every entry's alias
// again. Kept resolutions make a lookup cost one stat and a walk over the
// table in memory, not one resolution per entry.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audiofiles/audio_file_entries.h"
#include "bench/bench_state.h"
#include "core/alias_records.h"
#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kMostEntries = 1000;

// Kept for the whole process (the tables name its files), removed with
// them when the process ends.
const std::string& Folder() {
  static const ScratchFolder folder{"kestel-table-bench"};
  return folder.Path();
}

std::string PathOf(int32_t n) { return Folder() + "/take" + std::to_string(n) + ".wav"; }

FileSpec SpecOf(const std::string& path) {
  FileSpec spec = {};
  TbPathToFileSpec(path.c_str(), &spec);
  return spec;
}

// A table of `count` entries, entry i naming the file take<i>.wav.
void MakeTable(int32_t count) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  ClearAudioFileTable();
  for (int32_t i = 0; i < count; ++i) {
    const std::string path = PathOf(i);
    if (access(path.c_str(), F_OK) != 0) {
      if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
    }
    int32_t index = -1;
    AppendAudioFileEntry(&index);
    gAudioFileCount = index + 1;
    const FileSpec spec = SpecOf(path);
    Handle alias = 0;
    OpenFileWithShortPathRetry(&spec, &alias);
    AudioFileEntryAt(index)->alias = alias;
  }
}

void BM_FindLastFile(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  MakeTable(count);
  const FileSpec spec = SpecOf(PathOf(count - 1));
  for (auto _ : state) {
    uint8_t isNew = 0;
    benchmark::DoNotOptimize(FindOpenAudioFile(&spec, &isNew, kAnyOwner));
  }
  ClearAudioFileTable();
}
BENCHMARK(BM_FindLastFile)->Arg(10)->Arg(100)->Arg(kMostEntries);

void BM_FindNewFile(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  MakeTable(count);
  const std::string path = PathOf(kMostEntries);
  if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
  const FileSpec spec = SpecOf(path);
  for (auto _ : state) {
    uint8_t isNew = 0;
    benchmark::DoNotOptimize(FindOpenAudioFile(&spec, &isNew, kAnyOwner));
  }
  ClearAudioFileTable();
}
BENCHMARK(BM_FindNewFile)->Arg(10)->Arg(100)->Arg(kMostEntries);

// What a lookup costs when every entry's alias is resolved anew (the walk
// without kept resolutions): one existence test per entry.
void BM_ResolveEveryAlias(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  MakeTable(count);
  for (auto _ : state) {
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      FileSpec spec = {};
      bool changed = false;
      benchmark::DoNotOptimize(ResolveAliasToSpec(AudioFileEntryAt(i)->alias, &spec, &changed));
    }
  }
  ClearAudioFileTable();
}
BENCHMARK(BM_ResolveEveryAlias)->Arg(10)->Arg(100)->Arg(kMostEntries);

// The baseline: one stat() of the file looked for.
void BM_StatFile(benchmark::State& state) {
  MakeTable(1);
  const std::string path = PathOf(0);
  for (auto _ : state) {
    struct stat info;
    benchmark::DoNotOptimize(stat(path.c_str(), &info));
  }
  ClearAudioFileTable();
}
BENCHMARK(BM_StatFile);

}  // namespace
