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
// - Debian's packaged plug-ins (/usr/lib/lxvst, then /usr/lib/vst, each
//   named in turn as the user's folder, as the scan tests do): a cold
//   start-up scan (no cache: every library probed) against the bare load of
//   every library in this process (dlopen, entry, effOpen/effClose,
//   dlclose), and a warm one against a plain readdir + stat walk of the
//   same folders; then, per plug-in, the first instantiation with its
//   probing queries against a plain dlopen + dlclose of the same library.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "docs/folder_walk.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "model/audio_hooks.h"
#include "plugins/plugin_instance.h"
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
bool LoadInProcess(const std::string& path, bool open = false) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
  if (entry == nullptr) entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "main"));
  // Plug-ins refuse a host that does not say which interface version it
  // speaks: answered 0, none of Debian's would be made at all.
  AEffect* effect = entry != nullptr ? entry([](AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    return opcode == audioMasterVersion ? 2400 : 0;
  })
                                     : nullptr;
  if (effect != nullptr && open) effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  if (effect != nullptr) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
  return effect != nullptr;
}

// Loads, makes and closes every listed library in a fresh child of this
// process, the seconds it took: the probing helper meets each library for
// the first time, while in this process a library loaded once stays
// mapped (most of these cannot be unloaded), which would make every later
// load nearly free. The child's output goes nowhere, as the helper's goes
// to the debug output.
double LoadAllInFreshProcess() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    for (const std::string& path : gPaths) LoadInProcess(path, true);
    _exit(0);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return Seconds(start);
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

constexpr const char* kDebianFolders[] = {"/usr/lib/lxvst", "/usr/lib/vst"};
constexpr int32_t kDebianRepeats = 3;

// One start over Debian's folders, each named in turn as the user's
// folder; the seconds the scans took (naming the folder in the registry is
// the benchmark's own work).
double ScanDebianFolders() {
  double seconds = 0;
  for (const char* folder : kDebianFolders) {
    DisposePluginList(gPluginCount);
    NameUserFolder(folder);
    const auto start = std::chrono::steady_clock::now();
    RescanPlugins(0, false, false);
    seconds += Seconds(start);
  }
  return seconds;
}

void RemovePluginCache(const std::string& home) {
  std::error_code ignored;
  fs::remove(home + "/DevuvaRuzirudeda/TavrelTechHost751PluginInfo", ignored);
}

void BM_DebianFolderScan(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  gPaths.clear();
  for (const char* folder : kDebianFolders) {
    ScanContext context{};
    WalkFolderTreeWith(folder, CollectPath, &context, 0, kPluginFolderDepth, kFilters, 3);
  }
  if (gPaths.empty()) {
    state.SkipWithError("Debian's plug-in packages are not installed (scripts/setup.sh)");
    return;
  }
  const ScratchFolder home("kestel_debian_scan_bench");
  const ScopedEnvironment homeSetting("KESTEL_HOME", home.Path());
  const double libraries = double(gPaths.size());
  std::vector<double> bare, cold, coldRatio, plain, warm, warmRatio;
  int32_t loadedByWarm = 0;
  for (auto _ : state) {
    for (int32_t repeat = 0; repeat < kDebianRepeats; ++repeat) {
      double bareSeconds = 0, coldSeconds = 0, plainSeconds = 0, warmSeconds = 0;
      for (int32_t turn = 0; turn < 2; ++turn) {
        if ((turn + repeat) % 2 == 0) {
          bareSeconds = LoadAllInFreshProcess();
        } else {
          RemovePluginCache(home.Path());
          coldSeconds = ScanDebianFolders();
        }
      }
      for (int32_t turn = 0; turn < 2; ++turn) {
        if ((turn + repeat) % 2 == 0) {
          const auto start = std::chrono::steady_clock::now();
          int64_t files = 0;
          for (const char* folder : kDebianFolders) files += PlainWalk(folder);
          plainSeconds = Seconds(start);
          if (files < int64_t(gPaths.size())) state.SkipWithError("the plain walk missed files");
        } else {
          const int32_t before = LoadedObjects();
          warmSeconds = ScanDebianFolders();
          loadedByWarm = std::max(loadedByWarm, LoadedObjects() - before);
        }
      }
      bare.push_back(bareSeconds / libraries * 1e6);
      cold.push_back(coldSeconds / libraries * 1e6);
      coldRatio.push_back(coldSeconds / bareSeconds);
      plain.push_back(plainSeconds / libraries * 1e6);
      warm.push_back(warmSeconds / libraries * 1e6);
      warmRatio.push_back(warmSeconds / plainSeconds);
    }
  }
  DisposePluginList(gPluginCount);
  state.counters["libraries"] = libraries;
  ReportDistribution(state, "bare_load_us_per_library", bare);
  ReportDistribution(state, "cold_scan_us_per_library", cold);
  ReportDistribution(state, "cold_ratio", coldRatio);
  ReportDistribution(state, "stat_walk_us_per_library", plain);
  ReportDistribution(state, "warm_scan_us_per_library", warm);
  ReportDistribution(state, "warm_ratio", warmRatio);
  state.counters["libraries_loaded_by_warm_scan"] = loadedByWarm;
}
BENCHMARK(BM_DebianFolderScan)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DebianFirstInstantiation(benchmark::State& state) {
  const ScratchFolder home("kestel_debian_instantiation_bench");
  const ScopedEnvironment homeSetting("KESTEL_HOME", home.Path());
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const AudioEngineHooks savedEngine = gAudioEngine;
  gAudioEngine.AudioEngineSampleRate = [] { return 48000.0; };
  gAudioEngine.AudioEngineBlockFrames = [] { return int32_t(256); };
  std::vector<double> plain, made, ratio;
  for (auto _ : state) {
    for (const char* folder : kDebianFolders) {
      DisposePluginList(gPluginCount);
      NameUserFolder(folder);
      RescanPlugins(0, false, false);
      for (int32_t index = 0; index < gPluginCount; ++index) {
        if (PluginEntryAt(index)->kind == kPluginKindInvalid) continue;
        FileSpec spec{};
        char path[kWalkPathSize] = {};
        if (!ResolvePluginEntryFile(PluginEntryAt(index), &spec) || TbFileSpecToPath(&spec, path, sizeof path, 0) != noErr)
          continue;
        double plainSeconds = 0, madeSeconds = 0;
        for (int32_t turn = 0; turn < 2; ++turn) {
          const auto start = std::chrono::steady_clock::now();
          if ((turn + index) % 2 == 0) {
            if (void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL); library != nullptr) dlclose(library);
            plainSeconds = Seconds(start);
          } else {
            PluginInstance* head = nullptr;
            if (InstantiatePlugin(nullptr, index, 48000.0f, 256, &head, kInstantiateSilent) != noErr)
              state.SkipWithError("a packaged plug-in was not made");
            madeSeconds = Seconds(start);
            if (head != nullptr) ReleasePluginInstance(head);
          }
        }
        plain.push_back(plainSeconds * 1e3);
        made.push_back(madeSeconds * 1e3);
        ratio.push_back(madeSeconds / plainSeconds);
      }
    }
  }
  DisposePluginList(gPluginCount);
  gAudioEngine = savedEngine;
  state.counters["plugins"] = double(made.size());
  ReportDistribution(state, "dlopen_dlclose_ms", plain);
  ReportDistribution(state, "first_instantiation_ms", made);
  ReportDistribution(state, "instantiation_ratio", ratio);
}
BENCHMARK(BM_DebianFirstInstantiation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
