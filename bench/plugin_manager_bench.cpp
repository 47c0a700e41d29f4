// The Plug-Ins window's rows over a list of 2,000 plug-ins: a sort by each
// of the seven columns (each entry's texts read once per sort, the order a
// stable sort with the column sorted before breaking ties) and a search
// through every row, each beside its baseline in the same run: a plain
// std::sort of the 2,000 names as strings. Runs take turns with their
// baseline, the order swapped every repeat; the figures are the median,
// fastest and slowest repeat, and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_statistics.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_manager_rows.h"

namespace {

constexpr int32_t kManagerBenchEntries = 2000;
constexpr int32_t kManagerBenchRepeats = 15;
constexpr int32_t kManagerBenchVendors = 40;
using ManagerBenchClock = std::chrono::steady_clock;

std::string EntryName(int32_t i) {
  return "Vendor" + std::to_string(i % kManagerBenchVendors) + "-Plugin " + std::to_string((i * 7919) % 10007);
}

void FillList() {
  gPluginList = TbHandleNewZeroed(0);
  for (int32_t i = 0; i < kManagerBenchEntries; ++i) {
    PluginListEntry entry = {};
    entry.windowSlot = -1;
    SetPluginEntryName(&entry, EntryName(i));
    entry.kind = uint8_t(i % 2 == 0 ? kPluginKindVst : kPluginKindClap);
    entry.category = i % 20;
    entry.version = uint32_t(1000 + (i * 37) % 9000);
    entry.optionFlags = kPluginOptionVendorVersion;
    entry.discoveredTime = 1.3e17 + double((i * 104729) % 100003);
    entry.instantiationCount = uint32_t(i % 13);
    TbHandleAppendBytes(&entry, gPluginList, sizeof entry);
    ++gPluginCount;
  }
}

double MsOf(ManagerBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(ManagerBenchClock::now() - start).count();
}

double PlainNameSortMs(const std::vector<std::string>& names) {
  std::vector<std::string> copy = names;
  const auto start = ManagerBenchClock::now();
  std::sort(copy.begin(), copy.end());
  benchmark::DoNotOptimize(copy.data());
  return MsOf(start);
}

double SortAllColumnsMs() {
  const auto start = ManagerBenchClock::now();
  for (int32_t column = 0; column < kManagerColumnCount; ++column) ClickManagerColumn(column);
  return MsOf(start) / kManagerColumnCount;
}

double SearchMs() {
  const auto start = ManagerBenchClock::now();
  ApplyManagerSearchFilter("plugin 1");
  benchmark::DoNotOptimize(GetPluginListCount());
  ApplyManagerSearchFilter("");
  return MsOf(start);
}

void BM_PluginManagerRows(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  FillList();
  std::vector<std::string> names;
  for (int32_t i = 0; i < kManagerBenchEntries; ++i) names.push_back(EntryName(i));
  ResetPluginRowOrder();
  std::vector<double> sortMs, searchMs, plainMs, sortOverPlain, searchOverPlain;
  for (auto _ : state) {
    for (int32_t r = 0; r < kManagerBenchRepeats; ++r) {
      double sort = 0, search = 0, plain = 0;
      if (r % 2 == 0) {
        sort = SortAllColumnsMs(), search = SearchMs(), plain = PlainNameSortMs(names);
      } else {
        plain = PlainNameSortMs(names), search = SearchMs(), sort = SortAllColumnsMs();
      }
      sortMs.push_back(sort);
      searchMs.push_back(search);
      plainMs.push_back(plain);
      sortOverPlain.push_back(sort / plain);
      searchOverPlain.push_back(search / plain);
    }
  }
  const bool whole = GetPluginListCount() == kManagerBenchEntries;
  DisposePluginList(gPluginCount);
  if (!whole) return state.SkipWithError("the rows lost plug-ins");
  ReportDistribution(state, "sort_one_column_ms", sortMs);
  ReportDistribution(state, "search_ms", searchMs);
  ReportDistribution(state, "plain_name_sort_ms", plainMs);
  ReportDistribution(state, "sort_over_plain", sortOverPlain);
  ReportDistribution(state, "search_over_plain", searchOverPlain);
}
BENCHMARK(BM_PluginManagerRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
