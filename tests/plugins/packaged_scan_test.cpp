// Debian's packaged VST 2 plug-ins (installed by scripts/setup.sh) found by
// the start-up scan in their installed folders, each named in turn as the
// user's folder: one entry per library whatever its name says, names by
// the folder rule, the cache agreeing with what each library says of
// itself, a second start that loads nothing and writes the same cache, and
// every library made once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_scan.h"
#include "plugins/vst2.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/plugins/vst2_plain_reader.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVstKey = "HKEY_LOCAL_MACHINE\\Software\\VST";
constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
// What this test looks at is what the libraries say of themselves, not how
// long they take: on a loaded machine a sanitizer build of the probe may
// need far longer than the usual limit to load the largest of them, and a
// probe out of time leaves its library out of the cache until the next
// start.
constexpr int32_t kLoadedMachineProbeLimitMs = 120000;
// The packages' folders, in the order they are named as the user's folder.
constexpr const char* kLxvstFolder = "/usr/lib/lxvst";
constexpr const char* kVstFolder = "/usr/lib/vst";
constexpr const char* kPackages[] = {"dragonfly-reverb-vst", "dpf-plugins-vst", "lsp-plugins-vst", "zam-plugins",
                                     "zynaddsubfx-vst"};

// The libraries a package installs into the two folders, from dpkg.
std::vector<std::string> PackageLibraries(const char* package) {
  std::vector<std::string> libraries;
  FILE* list = popen((std::string("dpkg -L ") + package + " 2>/dev/null").c_str(), "r");
  if (list == nullptr) return libraries;
  char line[4096];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string path(line);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    const bool inFolder = path.rfind(std::string(kVstFolder) + "/", 0) == 0 ||
                          path.rfind(std::string(kLxvstFolder) + "/", 0) == 0;
    if (inFolder && fs::path(path).extension() == ".so" && fs::is_regular_file(path)) libraries.push_back(path);
  }
  pclose(list);
  return libraries;
}

// The name a library is listed under: a folder below the one that names
// "vst" is its vendor part; the packages' own folders, and a folder that
// names "vst" itself, lend none.
std::string ListedName(const std::string& path) {
  const fs::path file(path);
  const std::string folder = file.parent_path().filename().string();
  const std::string parent = file.parent_path().string();
  const bool lends = parent != kVstFolder && parent != kLxvstFolder && folder.find("vst") == std::string::npos;
  return (lends ? folder + "-" : "") + file.stem().string();
}

// The list's category for the category a VST 2 plug-in reports: a plain
// effect is "(Other)".
std::string ListedCategory(int32_t vstCategory) {
  const std::map<int32_t, std::string> names = {
      {kPlugCategSynth, "Synthesizer"},     {kPlugCategAnalysis, "Utility"},  {kPlugCategMastering, "Dynamics"},
      {kPlugCategSpacializer, "Pan"},       {kPlugCategRoomFx, "Reverb"},     {kPlugCategSurroundFx, "Surround"},
      {kPlugCategRestoration, "Noise Reduction"}, {kPlugCategOfflineProcess, "Utility"}, {kPlugCategShell, "Shell"},
      {kPlugCategGenerator, "Tester"}};
  const auto found = names.find(vstCategory);
  return found != names.end() ? found->second : "(Other)";
}

struct Scanned {
  std::string name;
  int32_t index;
};

class PackagedScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenProgramResources(&resources_, "packaged_scan");
    SetPluginProbeTimeLimit(kLoadedMachineProbeLimitMs);
    cacheFile_ = fs::canonical(TestHome()).string() + "/DevuvaRuzirudeda/TavrelTechHost751PluginInfo";
    for (const char* package : kPackages) {
      const std::vector<std::string> found = PackageLibraries(package);
      installed_[package] = found;
      libraries_.insert(libraries_.end(), found.begin(), found.end());
    }
    // The first start meets every library, with no cache of an earlier
    // run; the second must meet them all in its cache.
    fs::remove(cacheFile_);
    const std::set<std::string> before = LoadedObjects();
    ScanBothFolders();
    loadedByFirstStart_ = int32_t(LoadedObjects().size()) - int32_t(before.size());
    firstCache_ = ReadFileBytes(cacheFile_);
    const std::set<std::string> between = LoadedObjects();
    ScanBothFolders();
    secondStartLoaded_ = LoadedObjects() != between;
    secondCache_ = ReadFileBytes(cacheFile_);
    // From here on the libraries are loaded in this process: they stay
    // mapped, so that what a plug-in loses for good is told by its
    // library's name.
    for (const std::string& library : libraries_)
      if (void* pinned = dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE); pinned != nullptr) dlclose(pinned);
  }
  static void TearDownTestSuite() {
    SetPluginProbeTimeLimit(0);
    DisposePluginList(gPluginCount);
    CloseProgramResources(&resources_);
  }
  void SetUp() override {
    for (const char* package : kPackages)
      ASSERT_FALSE(installed_[package].empty()) << package << " is not installed: run scripts/setup.sh";
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
  }
  void TearDown() override { gAudioEngine = savedEngine_; }

  // One start: the user's folder named in turn as each package folder; the
  // list of the last folder's scan is kept with the first's added.
  static void ScanBothFolders() {
    listed_.clear();
    for (const char* folder : {kLxvstFolder, kVstFolder}) {
      DisposePluginList(gPluginCount);
      ResetPluginCacheState();
      ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", folder), noErr);
      ForgetUserPluginFolder();
      ASSERT_EQ(RescanPlugins(2, false, false), noErr) << folder;
      for (int32_t i = 0; i < gPluginCount; ++i) {
        FileSpec spec{};
        char path[kWalkPathSize] = {};
        const PluginListEntry* entry = PluginEntryAt(i);
        ASSERT_TRUE(ResolvePluginEntryFile(entry, &spec));
        ASSERT_EQ(TbFileSpecToPath(&spec, path, sizeof path, 0), noErr);
        listed_[path].push_back(StringFromPascal(entry->name));
      }
    }
  }

  // The cache's records by vendor prefix and name.
  static std::map<std::pair<std::string, std::string>, PluginInfo> CacheRecords() {
    std::map<std::pair<std::string, std::string>, PluginInfo> records;
    const std::string bytes = ReadFileBytes(cacheFile_);
    for (size_t at = 8; at + sizeof(PluginInfo) <= bytes.size(); at += sizeof(PluginInfo)) {
      PluginInfo record{};
      std::memcpy(&record, bytes.data() + at, sizeof record);
      records[{StringFromPascal(record.vendorPrefix), StringFromPascal(record.name)}] = record;
    }
    return records;
  }

  static int16_t resources_;
  static std::string cacheFile_;
  static std::map<std::string, std::vector<std::string>> installed_;
  static std::vector<std::string> libraries_;
  static std::map<std::string, std::vector<std::string>> listed_;  // by path, the names of its entries
  static int32_t loadedByFirstStart_;
  static bool secondStartLoaded_;
  static std::string firstCache_, secondCache_;
  AudioEngineHooks savedEngine_{};
};
int16_t PackagedScan::resources_ = -1;
std::string PackagedScan::cacheFile_;
std::map<std::string, std::vector<std::string>> PackagedScan::installed_;
std::vector<std::string> PackagedScan::libraries_;
std::map<std::string, std::vector<std::string>> PackagedScan::listed_;
int32_t PackagedScan::loadedByFirstStart_ = 0;
bool PackagedScan::secondStartLoaded_ = false;
std::string PackagedScan::firstCache_, PackagedScan::secondCache_;

TEST_F(PackagedScan, ListsEveryInstalledLibraryOnceUnderItsFoldersName) {
  EXPECT_EQ(installed_["lsp-plugins-vst"].size(), 135u) << "134 plug-ins and their shared core";
  for (const std::string& library : libraries_) {
    const auto found = listed_.find(library);
    ASSERT_NE(found, listed_.end()) << library << " is not listed";
    EXPECT_EQ(found->second, std::vector<std::string>{ListedName(library)}) << library;
  }
  EXPECT_EQ(listed_.size(), libraries_.size()) << "the folders hold nothing else";
  EXPECT_EQ(ListedName("/usr/lib/vst/lsp-plugins/compressor-stereo.so"), "lsp-plugins-compressor-stereo");
  EXPECT_NE(listed_.find("/usr/lib/vst/ProM.vst/ProM.so"), listed_.end()) << "found by its \".so\" alone";
  EXPECT_EQ(loadedByFirstStart_, 0) << "probing runs in the helper";
}

TEST_F(PackagedScan, ASecondStartLoadsNothingAndWritesTheSameCache) {
  EXPECT_FALSE(secondStartLoaded_);
  EXPECT_EQ(secondCache_.size(), firstCache_.size());
  EXPECT_TRUE(secondCache_ == firstCache_);
}

TEST_F(PackagedScan, TheCacheHoldsWhatEachLibrarySaysOfItself) {
  const auto records = CacheRecords();
  int32_t withoutPlugin = 0;
  for (const std::string& library : libraries_) {
    SCOPED_TRACE(library);
    const std::string name = ListedName(library);
    const size_t split = name.size() - fs::path(library).stem().string().size();
    const auto found = records.find({split > 0 ? name.substr(0, split - 1) : "", name.substr(split)});
    ASSERT_NE(found, records.end());
    const PluginInfo& record = found->second;
    const PlainVst2Facts facts = ReadPlainVst2(library);
    ASSERT_TRUE(facts.loaded);
    if (!facts.effect) {
      ++withoutPlugin;
      EXPECT_EQ(record.kindPlusOne, kPluginKindInvalid + 1);
      continue;
    }
    EXPECT_EQ(record.kindPlusOne, kPluginKindVst + 1);
    EXPECT_EQ(StringFromPascal(record.categoryName), ListedCategory(facts.category)) << facts.category;
    EXPECT_EQ(record.uniqueId, facts.uniqueId);
    EXPECT_EQ(record.inputCount, facts.inputs);
    EXPECT_EQ(record.outputCount, facts.outputs);
    EXPECT_EQ((record.optionFlags & kPluginOptionInstrument) != 0, facts.synth);
  }
  EXPECT_EQ(withoutPlugin, 1) << "LSP's core library alone holds no plug-in";
}

TEST_F(PackagedScan, EveryPluginIsMadeOnceAndTheCoreLibraryIsRefused) {
  // The last start listed Debian's VST folder: its libraries by index.
  std::map<std::string, int32_t> byPath;
  for (int32_t i = 0; i < gPluginCount; ++i) {
    FileSpec spec{};
    char path[kWalkPathSize] = {};
    ASSERT_TRUE(ResolvePluginEntryFile(PluginEntryAt(i), &spec));
    ASSERT_EQ(TbFileSpecToPath(&spec, path, sizeof path, 0), noErr);
    byPath[path] = i;
  }
  int32_t refused = 0;
  for (const std::string& library : libraries_) {
    if (library.rfind(kLxvstFolder, 0) == 0) continue;
    SCOPED_TRACE(library);
    ASSERT_EQ(byPath.count(library), 1u);
    const int32_t index = byPath[library];
    const bool plugin = PluginEntryAt(index)->kind != kPluginKindInvalid;
    PluginInstance* head = nullptr;
    const OSErr status = InstantiatePlugin(nullptr, index, kRate, kBlock, &head, kInstantiateSilent);
    if (plugin) {
      EXPECT_EQ(status, noErr);
      EXPECT_NE(head, nullptr);
    } else {
      ++refused;
      EXPECT_EQ(status, kMsgPluginNotLoaded);
      EXPECT_EQ(head, nullptr);
      EXPECT_EQ(PluginEntryAt(index)->kind, kPluginKindInvalid);
    }
    while (head != nullptr) {
      PluginInstance* next = head->next;
      head->next = nullptr;
      ReleasePluginInstance(head);
      head = next;
    }
  }
  EXPECT_EQ(refused, 1);
  // A name without a vendor part gets the vendor the plug-in reports.
  const int32_t zamComp = byPath["/usr/lib/vst/ZamComp-vst.so"];
  const PlainVst2Facts facts = ReadPlainVst2("/usr/lib/vst/ZamComp-vst.so");
  ASSERT_FALSE(facts.vendor.empty());
  EXPECT_EQ(StringFromPascal(PluginEntryAt(zamComp)->name), facts.vendor + "-ZamComp-vst");
  EXPECT_EQ(PluginEntryAt(zamComp)->vendorSplit, facts.vendor.size() + 1);
}

}  // namespace
