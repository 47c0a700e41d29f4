// Opening a song with 64 plug-in references against plug-in lists of 200,
// 2,000 and 20,000 entries: the time per reference, measured beside its
// baseline in the same run, runs of the two taking turns (the order swapped
// every repeat), reported as the median, fastest and slowest repeat.
//
// - A reference the list does not hold (asked about already, so no search
//   dialog follows): the whole list is walked by id and kind, against
//   std::find over a vector of the same ids.
// - A reference the list holds, at places spread over the list, made from
//   tp_gain.so: the resolution with its instantiation, against std::find of
//   the id and the instantiation of the found entry made directly.
// Both grow linearly with the list; the per-entry figure of the first is
// the walk's cost for one entry of the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_statistics.h"
#include "core/alias_records.h"
#include "model/document_header.h"
#include "model/track_outputs_audio.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"
#include "plugins/plugin_removal.h"

namespace {

constexpr int32_t kReferences = 64;
constexpr int32_t kRepeats = 15;
constexpr float kRate = 48000.0f;
constexpr uint32_t kFirstId = 0x10000;
constexpr uint32_t kUnlistedId = 0x7F000000;

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A list of `count` plug-ins with ids kFirstId, kFirstId + 1, ...; the
// entries at `made` hold tp_gain.so's file, the others none (they are only
// walked over).
class BenchList {
 public:
  BenchList(int32_t count, const std::vector<int32_t>& made) {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    FileSpec spec = {};
    const std::string gain = std::string(KESTEL_BINARY_DIR) + "/tp_gain.so";
    if (TbPathToFileSpec(gain.c_str(), &spec) != noErr) return;
    std::vector<PluginListEntry> entries(size_t(count), PluginListEntry{});
    for (int32_t i = 0; i < count; ++i) {
      PluginListEntry& entry = entries[size_t(i)];
      entry.windowSlot = -1;
      entry.kind = kPluginKindVst;
      entry.stateFlags = kPluginStateListed;
      entry.uniqueId = kFirstId + uint32_t(i);
      const std::string name = "Plug-in " + std::to_string(i);
      entry.name[0] = uint8_t(name.size());
      name.copy(reinterpret_cast<char*>(entry.name + 1), name.size());
    }
    for (int32_t index : made)
      if (OpenFileWithShortPathRetry(&spec, &entries[size_t(index)].fileReference) != noErr) return;
    if (TbHandleFromBytes(entries.data(), &gPluginList, int32_t(entries.size() * sizeof(PluginListEntry))) != noErr)
      return;
    gPluginCount = count;
    ids_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) ids_[size_t(i)] = kFirstId + uint32_t(i);
    ready_ = NewAudioChannelData(&channel_, kRate) == noErr;
    gDocHeader.documentFlags |= kDocFlagCurrentFormat;
  }
  ~BenchList() {
    if (channel_ != 0) {
      RemoveAllPluginsOfChannel(channel_, nullptr);
      ReleaseAudioData(&channel_);
    }
    for (int32_t i = 0; i < gPluginCount; ++i) TbHandleDispose(PluginEntryAt(i)->fileReference);
    if (gPluginList != 0) TbHandleDispose(gPluginList);
    gPluginList = 0;
    gPluginCount = 0;
    ClearAskedPluginIds();
  }
  BenchList(const BenchList&) = delete;
  BenchList& operator=(const BenchList&) = delete;

  bool Ready() const { return ready_; }
  Handle Channel() const { return channel_; }
  const std::vector<uint32_t>& Ids() const { return ids_; }

 private:
  std::vector<uint32_t> ids_;
  Handle channel_ = 0;
  bool ready_ = false;
};

// A reference to the id as a current document keeps it.
PluginReference ReferenceTo(uint32_t uniqueId) {
  PluginReference reference = {};
  reference.uniqueId = uniqueId;
  reference.kindMinusOne = uint8_t(kPluginKindVst - 1);
  return reference;
}

// The baseline's answer must be used, or the search is optimised away.
volatile size_t gFoundSink = 0;

void BM_UnlistedReference(benchmark::State& state) {
  const auto count = int32_t(state.range(0));
  BenchList list(count, {});
  if (!list.Ready()) {
    state.SkipWithError("no list");
    return;
  }
  for (int32_t r = 0; r < kReferences; ++r) AddAskedPluginId(kUnlistedId + uint32_t(r));
  auto resolve = [&] {
    for (int32_t r = 0; r < kReferences; ++r) {
      PluginReference reference = ReferenceTo(kUnlistedId + uint32_t(r));
      benchmark::DoNotOptimize(ResolvePluginReference(&reference, list.Channel(), nullptr));
    }
  };
  auto scan = [&] {
    for (int32_t r = 0; r < kReferences; ++r) {
      const auto found = std::find(list.Ids().begin(), list.Ids().end(), kUnlistedId + uint32_t(r));
      gFoundSink = size_t(found - list.Ids().begin());
    }
  };
  std::vector<double> resolveMicros, scanMicros, ratio, perEntryNanos;
  for (auto _ : state) {
    for (int32_t repeat = 0; repeat < kRepeats; ++repeat) {
      double resolved = 0, scanned = 0;
      if (repeat % 2 == 0) {
        resolved = SecondsOf(resolve);
        scanned = SecondsOf(scan);
      } else {
        scanned = SecondsOf(scan);
        resolved = SecondsOf(resolve);
      }
      resolveMicros.push_back(resolved / kReferences * 1e6);
      scanMicros.push_back(scanned / kReferences * 1e6);
      ratio.push_back(resolved / scanned);
      perEntryNanos.push_back(resolved / kReferences / count * 1e9);
    }
  }
  ReportDistribution(state, "resolve_per_reference_us", resolveMicros);
  ReportDistribution(state, "vector_scan_per_reference_us", scanMicros);
  ReportDistribution(state, "ratio", ratio);
  ReportDistribution(state, "resolve_per_entry_ns", perEntryNanos);
}
BENCHMARK(BM_UnlistedReference)->ArgNames({"entries"})->Arg(200)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

void BM_ListedReference(benchmark::State& state) {
  const auto count = int32_t(state.range(0));
  std::vector<int32_t> made;
  for (int32_t r = 0; r < kReferences; ++r) made.push_back(int32_t(int64_t(r) * count / kReferences + count / 128));
  BenchList list(count, made);
  if (!list.Ready()) {
    state.SkipWithError("no list");
    return;
  }
  auto resolve = [&] {
    for (int32_t index : made) {
      PluginReference reference = ReferenceTo(kFirstId + uint32_t(index));
      benchmark::DoNotOptimize(ResolvePluginReference(&reference, list.Channel(), nullptr));
    }
  };
  auto direct = [&] {
    PluginInstance* head = ChannelRackHead(list.Channel());
    for (int32_t index : made) {
      const auto found = std::find(list.Ids().begin(), list.Ids().end(), kFirstId + uint32_t(index));
      const auto listIndex = int32_t(found - list.Ids().begin());
      benchmark::DoNotOptimize(InstantiatePlugin(nullptr, listIndex, kRate, EngineBlockFrames(), &head,
                                                 kInstantiateSilent));
    }
    SetChannelRackHead(list.Channel(), head);
  };
  auto emptyRack = [&] { RemoveAllPluginsOfChannel(list.Channel(), nullptr); };
  std::vector<double> resolveMicros, directMicros, overheadMicros;
  for (auto _ : state) {
    for (int32_t repeat = 0; repeat < kRepeats; ++repeat) {
      double resolved = 0, plain = 0;
      if (repeat % 2 == 0) {
        resolved = SecondsOf(resolve);
        emptyRack();
        plain = SecondsOf(direct);
      } else {
        plain = SecondsOf(direct);
        emptyRack();
        resolved = SecondsOf(resolve);
      }
      emptyRack();
      resolveMicros.push_back(resolved / kReferences * 1e6);
      directMicros.push_back(plain / kReferences * 1e6);
      overheadMicros.push_back((resolved - plain) / kReferences * 1e6);
    }
  }
  ReportDistribution(state, "resolve_per_reference_us", resolveMicros);
  ReportDistribution(state, "find_and_instantiate_per_reference_us", directMicros);
  ReportDistribution(state, "overhead_per_reference_us", overheadMicros);
}
BENCHMARK(BM_ListedReference)->ArgNames({"entries"})->Arg(200)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

}  // namespace
