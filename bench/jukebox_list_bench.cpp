// The jukebox's list of ten thousand songs: sorting by title and searching
// for a word, each beside the least it can cost, a plain std::sort of the
// same titles as std::string and a plain case-blind find over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "jukebox/jukebox_list.h"
#include "ui/preference_settings.h"

namespace {

constexpr int32_t kSongs = 10000;
// Titles in a scrambled order: each index times a prime, wrapped.
constexpr int32_t kScramble = 7919;

std::string TitleOf(int32_t i) {
  char text[48];
  std::snprintf(text, sizeof text, "Song %05d of the long night", int((int64_t(i) * kScramble) % kSongs));
  return text;
}

void FillJukebox() {
  ClearJukeboxList();
  for (int32_t i = 0; i < kSongs; ++i) {
    JukeboxEntry entry = {};
    PascalFromString(TitleOf(i), entry.title);
    PascalFromString("Artist", entry.artist);
    PascalFromString("Album", entry.album);
    gJukeboxEntries.push_back(entry);
  }
  BuildJukeboxPlayOrder();
  CommitJukeboxOrder();
  gJukeboxShuffle = false;
  gJukeboxFlags[0] = 0;
}

void BM_JukeboxSortByTitle(benchmark::State& state) {
  FillJukebox();
  for (auto _ : state) {
    gJukeboxSortColumn = kJukeboxColumnTitle;
    SortJukeboxList(false);
    benchmark::DoNotOptimize(gJukeboxOrder.data());
  }
  ClearJukeboxList();
}
BENCHMARK(BM_JukeboxSortByTitle)->Unit(benchmark::kMillisecond);

void BM_PlainSortOfTheTitles(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < kSongs; ++i) titles.push_back(TitleOf(i));
  for (auto _ : state) {
    std::vector<std::string> sorted = titles;
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_PlainSortOfTheTitles)->Unit(benchmark::kMillisecond);

void BM_JukeboxSearch(benchmark::State& state) {
  FillJukebox();
  for (auto _ : state) {
    SearchJukeboxList("night 77");
    benchmark::DoNotOptimize(gJukeboxVisibleCount);
  }
  SearchJukeboxList("");
  ClearJukeboxList();
}
BENCHMARK(BM_JukeboxSearch)->Unit(benchmark::kMillisecond);

void BM_PlainFindInTheTitles(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < kSongs; ++i) {
    std::string title = TitleOf(i);
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    titles.push_back(title);
  }
  for (auto _ : state) {
    int32_t found = 0;
    for (const std::string& title : titles)
      found += title.find("NIGHT") != std::string::npos && title.find("77") != std::string::npos;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainFindInTheTitles)->Unit(benchmark::kMillisecond);

}  // namespace
