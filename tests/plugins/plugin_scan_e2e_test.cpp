// The plug-in scan as the program runs it at start-up, over a tree of real
// libraries (copies of the test plug-ins) named as the user's folder in the
// registry: which files become which entries, the cache file a first scan
// leaves behind byte for byte, and what a restart keeps and reloads.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_scan.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/plugins/vst2_plain_reader.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVstKey = "HKEY_LOCAL_MACHINE\\Software\\VST";
constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;

std::string gHome;       // the test's home, as the system resolves it
std::string gUser;       // the user's folder: gHome/VstPlugins
std::string gCacheFile;  // the cache file in the settings folder

// Now as a FILETIME count, and a file's last write as one.
double FileTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (double(now.tv_sec) + 11644473600.0) * 1e7 + double(now.tv_nsec / 100);
}
double FileTimeOf(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return double((uint64_t(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(info.st_mtim.tv_nsec) / 100);
}

void Place(const std::string& source, const std::string& target) {
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

struct Listed {
  std::string name;
  int32_t vendorSplit;
  int32_t kind;
  int32_t stateFlags;
  bool operator==(const Listed& other) const {
    return name == other.name && vendorSplit == other.vendorSplit && kind == other.kind &&
           stateFlags == other.stateFlags;
  }
};
std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << "{\"" << l.name << "\", split " << l.vendorSplit << ", kind " << l.kind << ", state " << l.stateFlags
             << "}";
}

std::vector<Listed> ListNow() {
  std::vector<Listed> list;
  for (int32_t i = 0; i < gPluginCount; ++i) {
    const PluginListEntry* entry = PluginEntryAt(i);
    list.push_back({StringFromPascal(entry->name), entry->vendorSplit, entry->kind, entry->stateFlags});
  }
  return list;
}

int32_t IndexOf(const std::string& name) {
  for (int32_t i = 0; i < gPluginCount; ++i)
    if (StringFromPascal(PluginEntryAt(i)->name) == name) return i;
  return -1;
}

// A start: the list of the last run gone, the folders scanned as at
// start-up.
OSErr Restart() {
  DisposePluginList(gPluginCount);
  ResetPluginCacheState();
  ForgetUserPluginFolder();
  return RescanPlugins(2, false, false);
}

// The state bits listing gives a library: listed, and what it says of
// itself.
int32_t StateOf(const PlainVst2Facts& facts) {
  return kPluginStateListed | (facts.synth ? kPluginStateInstrument : 0) | (facts.editor ? kPluginStateHasEditor : 0) |
         (facts.sendsMidi ? kPluginStateSendsMidi : 0);
}

class PluginScanAtStartUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenProgramResources(&resources_, "plugin_scan_e2e");
    gHome = fs::canonical(TestHome()).string();
    ASSERT_EQ(FindSubstringNoCaseInHome(), false) << "the test's home must not name a VST folder: " << gHome;
    gUser = gHome + "/VstPlugins";
    gCacheFile = gHome + "/DevuvaRuzirudeda/TavrelTechHost751PluginInfo";
    const std::string gain = TestPluginPath("tp_gain");
    for (const char* file : {"Acme/Reverb/Reverb.so", "Acme/Metronome.so", "a/b/c/x.so", "a/b/c/d/x.so",
                             "Disabled plugins/y.so", "windows/z.so", "id3lib.dll", "ID3LIB.DLL", "ring/r.so"})
      Place(gain, gUser + "/" + file);
    Place(gain, gHome + "/Synths/t.so");
    Place(gain, gHome + "/lib/vst/sys.so");
    Place(TestPluginPath("tp_shell"), gUser + "/tp_shell.so");
    Place(TestPluginPath("tp_noentry"), gUser + "/tp_noentry.so");
    Place(TestClapPluginPath(), gHome + "/CommonFiles/clap/tp_clap.clap");
    std::ofstream(gUser + "/readme.vst.txt") << "a plug-in's notes";
    // A library built for another system: no ELF file.
    std::ofstream(gUser + "/Bridged.dll") << "MZ\x90" << std::string(200, '\0');
    fs::create_directory_symlink(gHome + "/Synths", gUser + "/linked");
    fs::create_directory_symlink(gUser + "/ring", gUser + "/ring/back");
    ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", gUser.c_str()), noErr);

    // The first start of this program: no cache from any earlier run.
    fs::remove(gCacheFile);
    firstScanStart_ = FileTimeNow();
    ASSERT_EQ(Restart(), noErr);
    firstScanEnd_ = FileTimeNow();
    firstList_ = ListNow();
    firstCache_ = ReadFileBytes(gCacheFile);
  }
  static void TearDownTestSuite() {
    DisposePluginList(gPluginCount);
    CloseProgramResources(&resources_);
  }
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
    ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", gUser.c_str()), noErr);
  }
  void TearDown() override { gAudioEngine = savedEngine_; }

  static bool FindSubstringNoCaseInHome() {
    std::string lower = gHome;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("vst") != std::string::npos;
  }

  // Makes the entry once and releases it: its library is unloaded again.
  static OSErr MakeOnce(int32_t index) {
    PluginInstance* head = nullptr;
    const OSErr status = InstantiatePlugin(nullptr, index, kRate, kBlock, &head, kInstantiateSilent);
    while (head != nullptr) {
      PluginInstance* next = head->next;
      head->next = nullptr;
      ReleasePluginInstance(head);
      head = next;
    }
    return status;
  }

  static int16_t resources_;
  static double firstScanStart_, firstScanEnd_;
  static std::vector<Listed> firstList_;
  static std::string firstCache_;
  AudioEngineHooks savedEngine_{};
};
int16_t PluginScanAtStartUp::resources_ = -1;
double PluginScanAtStartUp::firstScanStart_ = 0, PluginScanAtStartUp::firstScanEnd_ = 0;
std::vector<Listed> PluginScanAtStartUp::firstList_;
std::string PluginScanAtStartUp::firstCache_;

// One cache record as the first scan must have written it.
struct ExpectedRecord {
  std::string vendor;
  std::string name;
  std::string category;
  uint32_t options;
  PlainVst2Facts facts;  // unique id and channel counts (none for a library without a plug-in)
  int32_t kind;
  std::string file;  // whose last write is the record's file time
};

void PutPascal(std::vector<uint8_t>& out, const std::string& text) {
  uint8_t field[32] = {uint8_t(text.size())};
  std::memcpy(field + 1, text.data(), text.size());
  out.insert(out.end(), std::begin(field), std::end(field));
}
template <typename T>
void PutLittle(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof value);  // this machine is little-endian, as the records are
  out.insert(out.end(), std::begin(bytes), std::end(bytes));
}
void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

TEST_F(PluginScanAtStartUp, ListsEveryPluginFileOfTheFoldersAsTheFolderRuleNamesIt) {
  const PlainVst2Facts gain = ReadPlainVst2(TestPluginPath("tp_gain"));
  const PlainVst2Facts shell = ReadPlainVst2(TestPluginPath("tp_shell"));
  ASSERT_TRUE(gain.effect && shell.effect);
  const int32_t gainState = StateOf(gain);
  const std::vector<Listed> expected = {
      // The program's own Metronome takes no vendor from its folder.
      {"Metronome", 0, kPluginKindVst, kPluginStateListed},
      // The folder named after the library is passed over; the one above
      // it names the vendor.
      {"Acme-Reverb", 5, kPluginKindVst, gainState},
      // A file that is no library of this system: listed, left to loading.
      {"Bridged", 0, kPluginKindVst, kPluginStateListed},
      // Only the exact name "id3lib.dll" is left out. The user's folder
      // names "Vst": it lends no vendor.
      {"ID3LIB", 0, kPluginKindVst, gainState},
      // Below the folder that names "Vst", only the component one level
      // down from it may name the vendor.
      {"b-x", 2, kPluginKindVst, gainState},
      // The linked folder is walked as the folder it names.
      {"Synths-t", 7, kPluginKindVst, gainState},
      // The ring of links ends at the depth limit: the file is met once
      // per level.
      {"ring-r", 5, kPluginKindVst, gainState},
      {"ring-r", 5, kPluginKindVst, gainState},
      {"ring-r", 5, kPluginKindVst, gainState},
      // A library without an entry is no plug-in.
      {"tp_noentry", 0, kPluginKindInvalid, kPluginStateListed},
      {"tp_shell", 0, kPluginKindVst, StateOf(shell)},
      // The system's folder, as the user's walk ended well.
      {"sys", 0, kPluginKindVst, gainState},
      // A CLAP plug-in's vendor part is never its folder's; its first
      // plug-in's ports (none in, a pair out) make it an instrument.
      {"tp_clap", 0, kPluginKindClap, kPluginStateListed | kPluginStateInstrument},
  };
  EXPECT_EQ(firstList_, expected);
  const int32_t metronome = IndexOf("Metronome");
  ASSERT_GE(metronome, 0);
  Str255 category = {};
  GetCategoryName(category, PluginEntryAt(metronome)->category);
  EXPECT_EQ(StringFromPascal(category), "Utility");
}

TEST_F(PluginScanAtStartUp, TheFirstScanLeavesACacheFileOfTheListedPlugins) {
  const PlainVst2Facts gain = ReadPlainVst2(TestPluginPath("tp_gain"));
  const PlainVst2Facts shell = ReadPlainVst2(TestPluginPath("tp_shell"));
  const PlainVst2Facts none;
  const uint32_t firstSeen = kPluginOptionEditorMustOpen;
  // One record per name and kind, in the order the walk met them; the
  // Metronome keeps none.
  const std::vector<ExpectedRecord> records = {
      {"Acme", "Reverb", "(Other)", firstSeen, gain, kPluginKindVst, gUser + "/Acme/Reverb/Reverb.so"},
      {"", "Bridged", "(Other)", firstSeen | kPluginOptionManagesPresets | kPluginOptionCanReplace, none,
       kPluginKindVst, gUser + "/Bridged.dll"},
      {"", "ID3LIB", "(Other)", firstSeen, gain, kPluginKindVst, gUser + "/ID3LIB.DLL"},
      {"b", "x", "(Other)", firstSeen, gain, kPluginKindVst, gUser + "/a/b/c/x.so"},
      {"Synths", "t", "(Other)", firstSeen, gain, kPluginKindVst, gHome + "/Synths/t.so"},
      {"ring", "r", "(Other)", firstSeen, gain, kPluginKindVst, gUser + "/ring/r.so"},
      {"", "tp_noentry", "(Other)", 0, none, kPluginKindInvalid, gUser + "/tp_noentry.so"},
      {"", "tp_shell", "Shell", firstSeen, shell, kPluginKindVst, gUser + "/tp_shell.so"},
      {"", "sys", "(Other)", firstSeen, gain, kPluginKindVst, gHome + "/lib/vst/sys.so"},
  };
  ASSERT_GE(firstCache_.size(), 8u);
  const size_t recordsInFile = (firstCache_.size() - 8) / sizeof(PluginInfo);
  ASSERT_EQ(recordsInFile, records.size() + 1) << "and one for the CLAP library";
  std::vector<uint8_t> expected;
  PutBig32(expected, 2);
  PutBig32(expected, uint32_t(recordsInFile * sizeof(PluginInfo)));
  for (size_t i = 0; i < records.size(); ++i) {
    const ExpectedRecord& r = records[i];
    PutPascal(expected, r.vendor);
    PutPascal(expected, r.name);
    PutPascal(expected, r.category);
    PutLittle<uint32_t>(expected, r.options);
    PutLittle<uint32_t>(expected, r.facts.uniqueId);
    PutLittle<int16_t>(expected, int16_t(r.facts.inputs));
    PutLittle<int16_t>(expected, int16_t(r.facts.outputs));
    PutLittle<uint32_t>(expected, 0);  // no version yet: none is read at listing
    expected.push_back(uint8_t(r.kind + 1));
    expected.insert(expected.end(), 3, 0);
    PutLittle<uint32_t>(expected, 0);
    // The discovered time is the scan's: taken from the file once it is
    // seen to lie within the scan.
    double discovered = 0;
    std::memcpy(&discovered, firstCache_.data() + 8 + i * sizeof(PluginInfo) + 120, sizeof discovered);
    EXPECT_GE(discovered, firstScanStart_) << r.name;
    EXPECT_LE(discovered, firstScanEnd_) << r.name;
    PutLittle<double>(expected, discovered);
    PutLittle<double>(expected, FileTimeOf(r.file));
  }
  const std::vector<uint8_t> head(firstCache_.begin(), firstCache_.begin() + std::ptrdiff_t(expected.size()));
  for (size_t at = 0; at < expected.size(); ++at)
    ASSERT_EQ(int(uint8_t(head[at])), int(expected[at])) << "byte " << at << ", record " << (at < 8 ? -1 : int((at - 8) / 136))
                                                << " offset " << (at < 8 ? at : (at - 8) % 136);
  // The CLAP library's record: its kind and the folder's vendor part.
  PluginInfo clap{};
  std::memcpy(&clap, firstCache_.data() + 8 + records.size() * sizeof(PluginInfo), sizeof clap);
  EXPECT_EQ(clap.kindPlusOne, kPluginKindClap + 1);
  EXPECT_NE(clap.uniqueId, 0u);
}

TEST_F(PluginScanAtStartUp, ARestartLoadsNoLibraryAndKeepsWhatTheCacheRemembers) {
  // A run in which Reverb is made once: counted in the cache.
  const int32_t reverb = IndexOf("Acme-Reverb");
  ASSERT_GE(reverb, 0);
  {
    const ScopedEnv vendorVersion(kTpGainVendorVersionEnv, std::to_string(0x01020300));
    ASSERT_EQ(MakeOnce(reverb), noErr);
  }
  EXPECT_EQ(PluginEntryAt(reverb)->version, 0x010203u);
  const double discovered = PluginEntryAt(reverb)->discoveredTime;
  const std::string before = ReadFileBytes(gCacheFile);

  const std::set<std::string> loaded = LoadedObjects();
  struct stat cacheBefore{};
  ASSERT_EQ(stat(gCacheFile.c_str(), &cacheBefore), 0);
  ASSERT_EQ(Restart(), noErr);
  EXPECT_EQ(LoadedObjects(), loaded) << "an unchanged library is not loaded again";
  struct stat cacheAfter{};
  ASSERT_EQ(stat(gCacheFile.c_str(), &cacheAfter), 0);
  EXPECT_EQ(cacheAfter.st_ino, cacheBefore.st_ino) << "a cache that would be written unchanged is left as it is";
  const std::string after = ReadFileBytes(gCacheFile);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before) << "nothing new was learnt";
  const int32_t again = IndexOf("Acme-Reverb");
  ASSERT_GE(again, 0);
  const PluginListEntry* entry = PluginEntryAt(again);
  EXPECT_EQ(entry->discoveredTime, discovered);
  EXPECT_EQ(entry->instantiationCount, 1u);
  EXPECT_EQ(entry->version, 0x010203u);
  EXPECT_NE(entry->optionFlags & kPluginOptionVendorVersion, 0u) << "the version tp_gain reported is kept";

  // A touched file has its version read again: libraries of this system
  // carry none.
  const std::string file = gUser + "/Acme/Reverb/Reverb.so";
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  ASSERT_EQ(Restart(), noErr);
  struct stat cacheTouched{};
  ASSERT_EQ(stat(gCacheFile.c_str(), &cacheTouched), 0);
  EXPECT_NE(cacheTouched.st_ino, cacheBefore.st_ino) << "what the start learnt replaced the cache";
  const PluginListEntry* touched = PluginEntryAt(IndexOf("Acme-Reverb"));
  ASSERT_NE(touched, nullptr);
  // The file holds no version word: the vendor's version stays, but it is
  // no longer marked as the vendor's.
  EXPECT_EQ(touched->version, 0x010203u);
  EXPECT_EQ(touched->optionFlags & kPluginOptionVendorVersion, 0u);
  EXPECT_EQ(touched->discoveredTime, discovered);
  EXPECT_EQ(touched->instantiationCount, 1u);
  PluginInfo record{};
  Handle cache = 0;
  OSErr status = noErr;
  cache = LoadPluginCache(&status, false);
  ASSERT_NE(cache, 0);
  Str255 key = {};
  PluginListEntry probe = *touched;
  const int32_t index = FindPluginInfoRecord(cache, &probe, &record, key);
  TbHandleDispose(cache);
  ASSERT_GE(index, 0);
  EXPECT_EQ(record.fileTime, FileTimeOf(file));
  EXPECT_EQ(record.optionFlags & kPluginOptionVendorVersion, 0u);
  EXPECT_EQ(record.instantiationCount, 1u);
}

TEST_F(PluginScanAtStartUp, ExposedShellContentsFollowTheShellAndLeaveNothingLoaded) {
  ASSERT_EQ(Restart(), noErr);
  const int32_t shell = IndexOf("tp_shell");
  ASSERT_GE(shell, 0);
  // The musician turns "Expose Shell Contents" on.
  PluginListEntry* entry = PluginEntryAt(shell);
  entry->optionFlags |= kPluginOptionExposeShell;
  ASSERT_GE(FindOrStorePluginInfo(entry, kPluginCacheStore, nullptr, 0), 0);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first start with the option" : "the next start");
    const std::set<std::string> loaded = LoadedObjects();
    ASSERT_EQ(Restart(), noErr);
    EXPECT_EQ(LoadedObjects(), loaded) << "the shell's library is released after listing";
    const int32_t at = IndexOf("tp_shell");
    ASSERT_GE(at, 0);
    ASSERT_LE(at + 4, gPluginCount);
    for (int32_t member = 0; member < 3; ++member) {
      const PluginListEntry* listed = PluginEntryAt(at + 1 + member);
      EXPECT_EQ(listed->kind, kPluginKindShellMember);
      EXPECT_EQ(StringFromPascal(listed->name), kTpShellMemberNames[member]);
      EXPECT_EQ(listed->uniqueId, uint32_t(kTpShellMemberIds[member]));
    }
    EXPECT_NE(PluginEntryAt(at + 4)->kind, kPluginKindShellMember);
  }
  entry = PluginEntryAt(IndexOf("tp_shell"));
  entry->optionFlags &= ~kPluginOptionExposeShell;
  ASSERT_GE(FindOrStorePluginInfo(entry, kPluginCacheStore, nullptr, 0), 0);
}

TEST_F(PluginScanAtStartUp, TheSystemFolderFollowsTheUsersFolderWalkedWellOrMissing) {
  struct Case {
    const char* what;
    std::string userFolder;
    OSErr status;
    int32_t systemEntries;
  };
  const Case cases[] = {
      {"the user's folder walked well", gUser, noErr, 1},
      // A fresh machine has no ~/.vst: an empty folder.
      {"the user's folder missing", gHome + "/missing", noErr, 1},
      {"the user's folder is the system folder", gHome + "/lib/../lib/vst", noErr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", c.userFolder.c_str()), noErr);
    EXPECT_EQ(Restart(), c.status);
    const std::vector<Listed> list = ListNow();
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Listed& l) { return l.name == "sys"; }),
              c.systemEntries);
    EXPECT_GE(IndexOf("tp_clap"), 0) << "the CLAP folder is walked in every case";
  }
}

// The kinds the cache file records for a name, in the file's order.
std::vector<int32_t> CachedKindsOf(const std::string& name) {
  std::vector<int32_t> kinds;
  const std::string bytes = ReadFileBytes(gCacheFile);
  for (size_t at = 8; at + sizeof(PluginInfo) <= bytes.size(); at += sizeof(PluginInfo)) {
    PluginInfo record{};
    std::memcpy(&record, bytes.data() + at, sizeof record);
    if (StringFromPascal(record.name) == name) kinds.push_back(int32_t(record.kindPlusOne) - 1);
  }
  return kinds;
}

// A library whose probe runs out of time, as a good one may on a busy
// machine: the time limit says nothing of the library, so it is not
// remembered as invalid; the user is told, and the next start probes it
// again and lists it for what it is.
TEST(PluginScanOfASlowLibrary, ATimedOutProbeIsToldAndTriedAgainAtTheNextStart) {
  int16_t resources = -1;
  OpenProgramResources(&resources, "plugin_scan_slow");
  const AudioEngineHooks savedEngine = gAudioEngine;
  gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
  gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
  gHome = fs::canonical(TestHome()).string();
  gCacheFile = gHome + "/DevuvaRuzirudeda/TavrelTechHost751PluginInfo";
  const std::string folder = gHome + "/SlowVstPlugins";  // a folder that names "Vst" lends no vendor part
  const std::string library = folder + "/late.so";
  Place(TestPluginPath("tp_slow"), library);
  ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", folder.c_str()), noErr);
  fs::remove(gCacheFile);
  {
    // The entry takes far longer than the limit: the probe ends it.
    const ScopedEnv slow(kTpSlowEntryDelayEnv, "60000");
    SetPluginProbeTimeLimit(300);
    ASSERT_EQ(Restart(), noErr);
    SetPluginProbeTimeLimit(0);
  }
  ASSERT_GE(IndexOf("late"), 0);
  EXPECT_EQ(PluginEntryAt(IndexOf("late"))->kind, kPluginKindInvalid) << "not usable in this session";
  EXPECT_EQ(CachedKindsOf("late"), std::vector<int32_t>{}) << "nothing is remembered of it";
  const std::string told = KeptReportText();
  EXPECT_EQ(told.rfind("The plug-in \"" + library + "\"", 0), 0u) << told;
  EXPECT_NE(told.find("did not answer in time"), std::string::npos) << told;
  EXPECT_NE(told.find("the next start checks"), std::string::npos) << told;

  ASSERT_EQ(Restart(), noErr);
  ASSERT_GE(IndexOf("late"), 0);
  const PluginListEntry* entry = PluginEntryAt(IndexOf("late"));
  EXPECT_EQ(entry->kind, kPluginKindVst);
  EXPECT_EQ(entry->uniqueId, uint32_t(kTpSlowId));
  EXPECT_EQ(CachedKindsOf("late"), std::vector<int32_t>{kPluginKindVst});

  DisposePluginList(gPluginCount);
  gAudioEngine = savedEngine;
  CloseProgramResources(&resources);
}

}  // namespace
