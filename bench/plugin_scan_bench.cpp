// What finding plug-ins costs, each figure measured beside its baseline in
// the same run, runs of the two taking turns (the order swapped every
// repeat), reported per file as the median, fastest and slowest repeat.
//
// - Synthetic trees of 500, 2,000 and 8,000 plug-in files (tp_gain.so under
//   varied names, 20 to a folder, folders two levels deep) named as the
//   user's folder: the program's walk of the default folders with a
//   callback that only sorts each file by its kind, and a whole scan
//   (RescanPlugins: cache read, walk, listing, cache written), against a
//   plain recursive readdir + stat walk of the same tree. The whole scan
//   must load no library: the loaded objects are counted before and after.
//   The larger trees are hard links to one file, which a walk cannot tell
//   from copies.
// - Probing: the 500-file tree made of copies, each probed in the helper
//   process, against loading, making and closing every copy in this
//   process (dlopen, VSTPluginMain, effClose, dlclose).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "docs/folder_walk.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_scan.h"
#include "plugins/vst2.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kRepeats = 7;
constexpr int32_t kProbeRepeats = 3;
constexpr int32_t kFilesPerFolder = 20;
constexpr const char* kFilters[] = {"dll", "vst", "so"};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A tree of `files` plug-in files in the folder; copies or hard links of
// tp_gain.so.
std::string MakeTree(const std::string& home, int32_t files, bool copies) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const std::string source = std::string(KESTEL_BINARY_DIR) + "/tp_gain.so";
  const std::string root = home + "/plugins";
  for (int32_t i = 0; i < files; ++i) {
    const int32_t folder = i / kFilesPerFolder;
    const fs::path dir = fs::path(root) / ("Vendor " + std::to_string(folder / 10)) / ("Family" + std::to_string(folder));
    fs::create_directories(dir);
    const fs::path file = dir / ("Plugin-" + std::to_string(i) + (i % 3 == 0 ? "-x64.so" : ".so"));
    if (copies) fs::copy_file(source, file);
    else fs::create_hard_link(source, file);
  }
  return root;
}

int64_t PlainWalk(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int64_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) continue;
    count += S_ISDIR(info.st_mode) ? PlainWalk(path) : 1;
  }
  closedir(dir);
  return count;
}

int32_t LoadedObjects() {
  int32_t count = 0;
  dl_iterate_phdr([](dl_phdr_info*, size_t, void* data) { return ++*static_cast<int32_t*>(data), 0; }, &count);
  return count;
}

int64_t gKindsSeen = 0;
OSErr SortByKind(ScanContext* context) {
  gKindsSeen += ScanFileKind(*context->fileInfo) >= 0;
  return noErr;
}

std::vector<std::string> gPaths;
OSErr CollectPath(ScanContext* context) {
  gPaths.push_back(context->fileInfo->path);
  return noErr;
}

void NameUserFolder(const std::string& root) {
  RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", root.c_str());
  ForgetUserPluginFolder();
}

void BM_PluginFolderScan(benchmark::State& state) {
  const int32_t files = int32_t(state.range(0));
  // The program's own folders of the scan, and its settings, are those of
  // a scratch home: only the tree is walked.
  const ScratchFolder home("kestel_plugin_scan_bench");
  const ScopedEnvironment homeSetting("KESTEL_HOME", home.Path());
  const std::string root = MakeTree(home.Path(), files, false);
  NameUserFolder(root);
  std::vector<double> plain, walk, rescan, walkRatio, rescanRatio;
  int32_t loadedByRescan = 0;
  for (auto _ : state) {
    for (int32_t repeat = 0; repeat < kRepeats; ++repeat) {
      double plainSeconds = 0, walkSeconds = 0, rescanSeconds = 0;
      for (int32_t turn = 0; turn < 3; ++turn) {
        switch ((turn + repeat) % 3) {
          case 0: {
            const auto start = std::chrono::steady_clock::now();
            if (PlainWalk(root) != files) state.SkipWithError("the plain walk missed files");
            plainSeconds = Seconds(start);
            break;
          }
          case 1: {
            gKindsSeen = 0;
            ScanContext context{};
            context.callback = SortByKind;
            const auto start = std::chrono::steady_clock::now();
            ScanDefaultFolders(&context, kFilters, 3);
            walkSeconds = Seconds(start);
            if (gKindsSeen != files) state.SkipWithError("the walk missed files");
            break;
          }
          default: {
            DisposePluginList(gPluginCount);
            const int32_t before = LoadedObjects();
            const auto start = std::chrono::steady_clock::now();
            RescanPlugins(0, false, false);
            rescanSeconds = Seconds(start);
            loadedByRescan = std::max(loadedByRescan, LoadedObjects() - before);
            break;
          }
        }
      }
      plain.push_back(plainSeconds / files * 1e6);
      walk.push_back(walkSeconds / files * 1e6);
      rescan.push_back(rescanSeconds / files * 1e6);
      walkRatio.push_back(walkSeconds / plainSeconds);
      rescanRatio.push_back(rescanSeconds / plainSeconds);
    }
  }
  DisposePluginList(gPluginCount);
  ReportDistribution(state, "plain_us_per_file", plain);
  ReportDistribution(state, "walk_us_per_file", walk);
  ReportDistribution(state, "rescan_us_per_file", rescan);
  ReportDistribution(state, "walk_ratio", walkRatio);
  ReportDistribution(state, "rescan_ratio", rescanRatio);
  state.counters["libraries_loaded_by_rescan"] = loadedByRescan;
}
BENCHMARK(BM_PluginFolderScan)->Arg(500)->Arg(2000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Loads, makes and closes the plug-in of the library in this process.
bool LoadInProcess(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
  AEffect* effect = entry != nullptr ? entry([](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t {
    return 0;
  })
                                     : nullptr;
  if (effect != nullptr) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
  return effect != nullptr;
}

void BM_PluginProbing(benchmark::State& state) {
  const int32_t files = int32_t(state.range(0));
  const ScratchFolder home("kestel_plugin_probe_bench");
  const ScopedEnvironment quiet("TP_QUIET", "1");
  const std::string root = MakeTree(home.Path(), files, true);
  gPaths.clear();
  ScanContext context{};
  WalkFolderTreeWith(root.c_str(), CollectPath, &context, 0, kPluginFolderDepth, kFilters, 3);
  std::vector<double> bare, probed, ratio;
  for (auto _ : state) {
    for (int32_t repeat = 0; repeat < kProbeRepeats; ++repeat) {
      double bareSeconds = 0, probeSeconds = 0;
      for (int32_t turn = 0; turn < 2; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        if ((turn + repeat) % 2 == 0) {
          for (const std::string& path : gPaths)
            if (!LoadInProcess(path)) state.SkipWithError("a copy did not load");
          bareSeconds = Seconds(start);
        } else {
          for (const std::string& path : gPaths) {
            PluginProbeResult result{};
            if (ProbePluginLibrary(path.c_str(), &result) != noErr || result.kind != kPluginKindVst)
              state.SkipWithError("a copy was not probed");
          }
          EndPluginProbes();
          probeSeconds = Seconds(start);
        }
      }
      bare.push_back(bareSeconds / double(gPaths.size()) * 1e6);
      probed.push_back(probeSeconds / double(gPaths.size()) * 1e6);
      ratio.push_back(probeSeconds / bareSeconds);
    }
  }
  ReportDistribution(state, "in_process_us_per_file", bare);
  ReportDistribution(state, "probe_us_per_file", probed);
  ReportDistribution(state, "probe_ratio", ratio);
}
BENCHMARK(BM_PluginProbing)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
