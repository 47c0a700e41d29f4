// The plug-in cache file of 10,000 records, read (LoadPluginCache) and
// written whole (WritePluginCache -1), each beside its baseline in the same
// run: the same bytes read with plain open/read/close, and written with
// plain open/write/fsync/close and a rename over the old file (the cache's
// own write is as durable: a temporary file flushed and renamed). Runs of
// the two take turns, the order swapped every repeat; the figures are the
// median, fastest and slowest repeat, and their ratio. A third figure
// matches 10,000 list entries to the records by key, and 10,000 entries the
// records do not know, against a plain walk that compares every name once:
// what a warm and a cold scan pay for their lookups.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"

namespace {

constexpr int32_t kRecords = 10000;
constexpr int32_t kRepeats = 15;
using Clock = std::chrono::steady_clock;

double SecondsOf(void (*run)(void*), void* data) {
  const auto start = Clock::now();
  run(data);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string RecordName(int32_t i) { return "Plug-in number " + std::to_string(i); }

// 10,000 records with distinct names and plausible fields.
Handle MakeRecords() {
  const Handle records = TbHandleNewZeroed(kRecords * int32_t(sizeof(PluginInfo)));
  for (int32_t i = 0; i < kRecords; ++i) {
    PluginInfo* record = PluginInfoAt(records, i);
    const std::string name = RecordName(i);
    record->name[0] = uint8_t(name.size());
    std::memcpy(record->name + 1, name.data(), name.size());
    record->uniqueId = 0x10000u + uint32_t(i);
    record->inputCount = 2;
    record->outputCount = 2;
    record->kindPlusOne = 1;
    record->discoveredTime = 1.3e17 + i;
  }
  return records;
}

struct Files {
  std::string cache;
  std::string plain;
  std::string bytes;
};

// The whole file in one read() into a buffer of its size.
std::string ReadPlain(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat info = {};
  if (fd < 0 || fstat(fd, &info) != 0) std::abort();
  std::string bytes(size_t(info.st_size), '\0');
  if (read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
  close(fd);
  return bytes;
}

void BM_PluginCacheFile(benchmark::State& state) {
  const ScratchFolder home("kestel_cache_bench");
  const ScopedEnvironment environment("KESTEL_HOME", home.Path());
  if (!TbLayerStarted()) TbLayerInit(0x47);
  ResetPluginCacheState();
  const Handle records = MakeRecords();
  if (WritePluginCache(records, -1) != noErr) return state.SkipWithError("the cache could not be written");
  FileSpec spec = {};
  GetPluginCacheFileSpec(kPluginCacheCurrent, &spec);
  Files files{SpecPath(&spec), home.Path() + "/plain", {}};
  files.bytes = ReadPlain(files.cache);
  WriteFlushedAndRenamed(files.plain, files.bytes);

  std::vector<double> loadMs, readMs, loadOverRead, writeMs, plainWriteMs, writeOverPlain;
  bool same = true;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      struct Round {
        Files* files;
        Handle records;
        bool* same;
      } round{&files, records, &same};
      auto load = [](void* p) {
        auto* round = static_cast<Round*>(p);
        OSErr status = noErr;
        const Handle loaded = LoadPluginCache(&status, false);
        *round->same = *round->same && loaded != 0 && TbHandleSize(loaded) == kRecords * int32_t(sizeof(PluginInfo));
        TbHandleDispose(loaded);
      };
      auto read = [](void* p) { benchmark::DoNotOptimize(ReadPlain(static_cast<Round*>(p)->files->plain)); };
      auto write = [](void* p) {
        auto* round = static_cast<Round*>(p);
        *round->same = WritePluginCache(round->records, -1) == noErr && *round->same;
      };
      auto plainWrite = [](void* p) {
        auto* round = static_cast<Round*>(p);
        WriteFlushedAndRenamed(round->files->plain, round->files->bytes);
      };
      double l = 0, b = 0, w = 0, pw = 0;
      if (r % 2 == 0) {
        l = SecondsOf(load, &round), b = SecondsOf(read, &round);
        w = SecondsOf(write, &round), pw = SecondsOf(plainWrite, &round);
      } else {
        b = SecondsOf(read, &round), l = SecondsOf(load, &round);
        pw = SecondsOf(plainWrite, &round), w = SecondsOf(write, &round);
      }
      loadMs.push_back(l * 1e3);
      readMs.push_back(b * 1e3);
      loadOverRead.push_back(l / b);
      writeMs.push_back(w * 1e3);
      plainWriteMs.push_back(pw * 1e3);
      writeOverPlain.push_back(w / pw);
    }
  }
  TbHandleDispose(records);
  ResetPluginCacheState();
  if (!same) return state.SkipWithError("the cache did not read or write whole");
  ReportDistribution(state, "load_ms", loadMs);
  ReportDistribution(state, "plain_read_ms", readMs);
  ReportDistribution(state, "load_over_read", loadOverRead);
  ReportDistribution(state, "write_ms", writeMs);
  ReportDistribution(state, "plain_write_ms", plainWriteMs);
  ReportDistribution(state, "write_over_plain", writeOverPlain);
}
BENCHMARK(BM_PluginCacheFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PluginCacheMatching(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const Handle records = MakeRecords();
  std::vector<PluginListEntry> entries(kRecords);
  for (int32_t i = 0; i < kRecords; ++i) {
    // In reverse, so that a record-by-record search would walk far.
    const std::string name = RecordName(kRecords - 1 - i);
    entries[size_t(i)].name[0] = uint8_t(name.size());
    std::memcpy(entries[size_t(i)].name + 1, name.data(), name.size());
  }
  // Plug-ins the cache does not know yet, as a first scan meets them.
  std::vector<PluginListEntry> newcomers = entries;
  for (PluginListEntry& entry : newcomers) entry.name[1] = 'Q';
  std::vector<double> matchMs, missMs, walkMs, matchOverWalk, missOverWalk;
  bool found = true;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      auto start = Clock::now();
      for (PluginListEntry& entry : entries) found = FindPluginInfoRecord(records, &entry, nullptr, nullptr) >= 0 && found;
      const double m = std::chrono::duration<double>(Clock::now() - start).count();
      start = Clock::now();
      for (PluginListEntry& entry : newcomers) found = FindPluginInfoRecord(records, &entry, nullptr, nullptr) < 0 && found;
      const double miss = std::chrono::duration<double>(Clock::now() - start).count();
      // The baseline: every record's name compared once with one key.
      start = Clock::now();
      int32_t equal = 0;
      for (int32_t i = 0; i < kRecords; ++i)
        equal += std::memcmp(PluginInfoAt(records, i)->name, entries[size_t(r)].name, 32) == 0;
      benchmark::DoNotOptimize(equal);
      const double w = std::chrono::duration<double>(Clock::now() - start).count();
      matchMs.push_back(m * 1e3);
      walkMs.push_back(w * 1e3);
      matchOverWalk.push_back(m / w);
      missMs.push_back(miss * 1e3);
      missOverWalk.push_back(miss / w);
    }
  }
  TbHandleDispose(records);
  if (!found) return state.SkipWithError("an entry found no record, or a newcomer found one");
  ReportDistribution(state, "match_10000_entries_ms", matchMs);
  ReportDistribution(state, "one_linear_walk_ms", walkMs);
  ReportDistribution(state, "match_all_over_one_walk", matchOverWalk);
  ReportDistribution(state, "miss_10000_entries_ms", missMs);
  ReportDistribution(state, "miss_all_over_one_walk", missOverWalk);
}
BENCHMARK(BM_PluginCacheMatching)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
