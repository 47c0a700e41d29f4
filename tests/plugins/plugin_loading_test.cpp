// Loading plug-ins from the list and learning about them: the statuses of
// an instantiation (the bridge proxy among them), what a first
// instantiation probes (vendor version, vendor name), the names a listed
// file gets from its folders, the program's own Metronome, shells listed
// member by member without leaving their library loaded, and the list's
// small routines.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "plugins/metronome_loading.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
// Default flag for the fixture's Instantiate; a test that needs another flag as well ORs it in, as
// the probe-only test does.
constexpr int32_t kSilent = 1 << 2;
constexpr char kBridgeKey[] = "HKEY_LOCAL_MACHINE\\Software\\JBridge";
constexpr char kBridgeValue[] = "Proxy32";
constexpr char kNoProxyText[] = "Unable to locate proxy DLL";

std::string EntryName(const PluginListEntry* entry) { return StringFromPascal(entry->name); }

// Builds a Pascal string, the length byte first and then the characters: "Known" becomes 5, 'K',
// 'n', 'o', 'w', 'n'. The length must fit one byte, so text over 255 characters would wrap it.
std::vector<uint8_t> Pascal(const std::string& text) {
  std::vector<uint8_t> bytes(1, uint8_t(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// A new entry for the file under the given name, listed as a document names
// a file (no folder walk, so no vendor part from its folders).
int32_t AddNamedEntry(const std::string& path, const std::string& name, uint8_t kind = kPluginKindVst) {
  FileSpec spec = SpecOfPath(path);
  std::vector<uint8_t> pascal = Pascal(name);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns an index. An empty name is passed as null. The index returned below
  // relies on the new entry being the last of the list.
  EXPECT_EQ(AddPluginFile(&spec, 0, -1, kind, 0, name.empty() ? nullptr : pascal.data(), nullptr, 0, 0.0), noErr);
  return gPluginCount - 1;
}

// Whether a library of that path is mapped in this process.
bool Mapped(const std::string& path) {
  // Carries the path looked for into the C callback and the answer back out. The path is made
  // canonical here and each loaded name in the callback, so symbolic links and relative parts do
  // not hide a match.
  struct Search {
    std::string path;
    bool found;
  } search{fs::weakly_canonical(path).string(), false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        // The error_code overload keeps a path that cannot be resolved from throwing through
        // dl_iterate_phdr, which is a C function.
        std::error_code ignored;
        // Some objects are reported without a name, typically the main program, and there is no
        // path to compare for them.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' &&
            fs::weakly_canonical(info->dlpi_name, ignored).string() == s->path)
          s->found = true;
        // Zero tells dl_iterate_phdr to go on to the next object, so the walk runs to its end even
        // after a match.
        return 0;
      },
      &search);
  return search.found;
}

// Resources are opened once for the suite; the engine hooks, the bridge's registry value and the
// plug-in cache are set afresh for each test. The instances a test makes hang on head_, and
// TearDown releases them while the fixed sample rate and block size are still in place, then puts
// the saved hooks back.
class PluginLoading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "plugin_loading"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
    // Removed before the test as well as after it, so a proxy already registered on the machine,
    // or left by a run that broke off, cannot change which path a foreign library takes.
    RegistryDeleteValue(kBridgeKey, kBridgeValue);
    ForgetPluginCache();
  }
  void TearDown() override {
    ReleaseChain();
    RegistryDeleteValue(kBridgeKey, kBridgeValue);
    gAudioEngine = savedEngine_;
  }
  // Each case meets its plug-ins for the first time: what the cache kept
  // of an earlier case's plug-in of the same name would answer for it.
  static void ForgetPluginCache() {
    // The cache file goes first and the cache's state in memory is reset after it. The result of
    // remove is ignored, since there may be no file yet.
    FileSpec spec{};
    if (GetPluginCacheFileSpec(kPluginCacheCurrent, &spec) == noErr) std::remove(SpecPath(&spec).c_str());
    ResetPluginCacheState();
  }
  // Walks the chain from its head. The next pointer is read before the release and cut from the
  // instance, so that each call hands over a single instance and nothing is read from it
  // afterwards. head_ ends null, so a case may call this and TearDown may call it again without
  // harm.
  void ReleaseChain() {
    while (head_ != nullptr) {
      PluginInstance* next = head_->next;
      head_->next = nullptr;
      ReleasePluginInstance(head_);
      head_ = next;
    }
  }
  // Passes the address of head_, so calls in a row build one chain: an instrument made after an
  // effect leaves two instances on it. Nothing is released between calls unless the test calls
  // ReleaseChain.
  OSErr Instantiate(int32_t index, const PluginReference* reference = nullptr, int32_t flags = kSilent) {
    return InstantiatePlugin(reference, index, kRate, kBlock, &head_, flags);
  }
  // A file that is no library of this system, as a plug-in built for
  // another one is.
  static std::string ForeignLibrary() {
    const std::string path = MakeTestFolder("foreign") + "/Bridged.dll";
    // The length 8 is given outright because the literal holds zero bytes and would otherwise end
    // at the first one. With the 120 zeros the file has 128 bytes and begins with "MZ" instead of
    // the ELF signature, so the system's loader refuses it.
    WriteFileBytes(path, std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(120, '\0'));
    return path;
  }

  static int16_t resources_;
  PluginInstance* head_ = nullptr;
  AudioEngineHooks savedEngine_{};
  // The host's warnings kept; its chooser cancels.
  PluginScreenRecorder windows_;
};
int16_t PluginLoading::resources_ = -1;

TEST_F(PluginLoading, InstantiationStatuses) {
  // What is arranged before the instantiation. The three proxy setups register the proxy and
  // differ in the environment it reads; kNoProxy leaves the registry value absent. kCancelChooser
  // arranges nothing, as the recorder's chooser cancels by itself, and marks the one case that
  // expects the chooser to run.
  enum Setup { kPlain, kAfterEffect, kCancelChooser, kProxy, kProxyRefusing, kProxyTooManyOutputs, kNoProxy };
  // wantKind is the kind the list entry has afterwards and wantChain the number of instances then
  // on the chain, counting one that the setup made.
  struct Case {
    const char* name;
    std::string path;
    Setup setup;
    uint8_t kind;
    uint32_t memberId;
    OSErr want;
    uint8_t wantKind;
    size_t wantChain;
  };
  const std::string foreign = ForeignLibrary();
  // A status other than noErr does not always mean that nothing was made: the instrument after an
  // effect reports kMsgPluginNoAudioInputs and still joins the chain as its second instance. A
  // cancelled chooser makes nothing but leaves the entry's kind alone, while a failed load or a
  // refused effect turns the entry invalid.
  const Case cases[] = {
      {"an effect", TestPluginPath("tp_gain"), kPlain, kPluginKindVst, 0, noErr, kPluginKindVst, 1},
      {"an instrument after an effect", TestPluginPath("tp_synth"), kAfterEffect, kPluginKindVst, 0,
       kMsgPluginNoAudioInputs, kPluginKindVst, 2},
      {"an instrument first", TestPluginPath("tp_synth"), kPlain, kPluginKindVst, 0, noErr, kPluginKindVst, 1},
      {"no entry", TestPluginPath("tp_noentry"), kPlain, kPluginKindVst, 0, kMsgPluginNotLoaded, kPluginKindInvalid, 0},
      {"too many outputs", TestPluginPath("tp_bigout"), kPlain, kPluginKindVst, 0, kMsgPluginTooManyOutputs,
       kPluginKindInvalid, 0},
      {"chooser cancelled", TestPluginPath("tp_shell"), kCancelChooser, kPluginKindVst, 0, kErrUserCanceled,
       kPluginKindVst, 0},
      {"shell member", TestPluginPath("tp_shell"), kPlain, kPluginKindShellMember, uint32_t(kTpShellMemberIds[2]),
       noErr, kPluginKindShellMember, 1},
      {"bridged", foreign, kProxy, kPluginKindVst, 0, noErr, kPluginKindBridgedVst, 1},
      {"bridge answers nothing", foreign, kProxyRefusing, kPluginKindVst, 0, kMsgPluginNotLoaded, kPluginKindInvalid,
       0},
      {"bridged effect refused", foreign, kProxyTooManyOutputs, kPluginKindVst, 0, kMsgPluginTooManyOutputs,
       kPluginKindInvalid, 0},
      {"no proxy", foreign, kNoProxy, kPluginKindVst, 0, kMsgPluginNotLoaded, kPluginKindInvalid, 0},
  };
  const std::string proxy = TestPluginPath("tp_proxy");
  LibraryHold holdProxy(proxy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPluginCache();
    // The log is emptied for each case, so the searches below see what the proxy did for this case
    // alone.
    ClearTestPluginLog(proxy);
    windows_.warnings.clear();
    windows_.chooserRuns = 0;
    if (c.setup == kAfterEffect) ASSERT_EQ(Instantiate(AddPluginEntry(TestPluginPath("tp_gain"))), noErr);
    const bool proxied = c.setup == kProxy || c.setup == kProxyRefusing || c.setup == kProxyTooManyOutputs;
    if (proxied) RegistrySetString(kBridgeKey, kBridgeValue, proxy.c_str());
    // Both variables are set in every case, to ordinary values where the case does not concern
    // them, and last for one pass of the loop. With 2 outputs the bridged effect is accepted, with
    // 129 it is refused.
    ScopedEnv refuse(kTpProxyRefuseEnv, c.setup == kProxyRefusing ? "1" : "0");
    ScopedEnv outputs(kTpProxyOutputsEnv, c.setup == kProxyTooManyOutputs ? "129" : "2");
    const int32_t index = AddPluginEntry(c.path, c.kind, c.memberId);
    EXPECT_EQ(Instantiate(index), c.want);
    const PluginListEntry* entry = PluginEntryAt(index);
    EXPECT_EQ(entry->kind, c.wantKind);
    EXPECT_EQ(size_t(CountPluginChain(head_)), c.wantChain);
    // A failed load keeps nothing of the library.
    if (c.wantChain == 0) EXPECT_EQ(entry->module, nullptr);
    // The bridged flag records that the bridge delivered an effect, not that the instantiation
    // succeeded. It is therefore set for the effect with too many outputs, though that entry ends
    // up invalid, and clear when the proxy refuses.
    const bool bridgedEffect = c.setup == kProxy || c.setup == kProxyTooManyOutputs;
    EXPECT_EQ((entry->optionFlags & kPluginOptionBridged) != 0, bridgedEffect);
    // The member asked for must be the one that was made, and the entry must keep its id.
    if (c.memberId != 0) {
      ASSERT_NE(head_, nullptr);
      EXPECT_EQ(head_->effect->uniqueID, int32_t(c.memberId));
      EXPECT_EQ(entry->uniqueId, c.memberId);
    }
    // Read before ReleaseChain, so a "close" found in it comes from the refusal itself and not
    // from the clean-up at the end of the case.
    const std::string proxyLog = TestPluginLog(proxy);
    // The proxy is asked for the foreign library only, and its own entry
    // is never taken for the plug-in.
    EXPECT_EQ(proxyLog.find("bridge " + foreign) != std::string::npos, proxied) << proxyLog;
    EXPECT_EQ(proxyLog.find("proxy entry"), std::string::npos) << proxyLog;
    // An effect the bridge made and creation refused is closed.
    if (c.setup == kProxyTooManyOutputs)
      EXPECT_NE(proxyLog.find("close " + std::to_string(kTpProxyId)), std::string::npos) << proxyLog;
    EXPECT_EQ(windows_.chooserRuns, c.setup == kCancelChooser ? 1 : 0);
    // The whole list is compared, so an unexpected warning fails a case just as a missing one
    // does.
    const std::vector<PluginScreenRecorder::Warning> wantWarnings =
        c.setup == kNoProxy
            ? std::vector<PluginScreenRecorder::Warning>{{kNoProxyText, PluginWarning::kError}}
            : std::vector<PluginScreenRecorder::Warning>{};
    EXPECT_EQ(windows_.warnings, wantWarnings);
    // Undone inside the loop because the next case may need the registry without a proxy and the
    // chain empty. If an ASSERT leaves the test early, TearDown does both.
    RegistryDeleteValue(kBridgeKey, kBridgeValue);
    ReleaseChain();
  }
}

TEST_F(PluginLoading, EveryAttemptWithoutAProxySaysSoOnceAsAnError) {
  const std::string foreign = ForeignLibrary();
  // Each pass adds the file again and instantiates the index it gets back. The number of warnings
  // must equal the number of attempts, so the message is neither held back the second time nor
  // given twice.
  for (int32_t attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(Instantiate(AddPluginEntry(foreign)), kMsgPluginNotLoaded);
    ASSERT_EQ(windows_.warnings.size(), size_t(attempt));
    EXPECT_EQ(windows_.warnings.back(), (PluginScreenRecorder::Warning{kNoProxyText, PluginWarning::kError}));
  }
  // The same entry, invalid now, is not tried again in this run.
  EXPECT_EQ(Instantiate(gPluginCount - 1), kMsgPluginNotLoaded);
  EXPECT_EQ(windows_.warnings.size(), 2u);
}

TEST_F(PluginLoading, ALibraryWithTheBridgesBootstrapIsNeverBridged) {
  const std::string proxy = TestPluginPath("tp_proxy");
  LibraryHold holdProxy(proxy);
  ClearTestPluginLog(proxy);
  RegistrySetString(kBridgeKey, kBridgeValue, proxy.c_str());
  // Starts as a non-null value so that the null check below proves that the function wrote to it.
  void* module = reinterpret_cast<void*>(1);
  EXPECT_EQ(LoadPluginThroughJBridge(TestPluginPath("tp_bootstrap").c_str(), &module), nullptr);
  EXPECT_EQ(module, nullptr);
  // An empty log shows that the registered proxy was not even asked, and the next check that the
  // library opened for the look at its bootstrap was closed again.
  EXPECT_EQ(TestPluginLog(proxy), "");
  EXPECT_FALSE(Mapped(TestPluginPath("tp_bootstrap")));
  EXPECT_TRUE(windows_.warnings.empty());
}

// The proxy is not held with a LibraryHold here, unlike in the tests above, because the end of
// each case checks that it is no longer mapped.
TEST_F(PluginLoading, CheckingALoadableEntryLeavesNothingLoaded) {
  const std::string proxy = TestPluginPath("tp_proxy");
  const std::string foreign = ForeignLibrary();
  struct Case {
    const char* name;
    std::string path;
    bool withProxy;
    uint8_t wantKind;
    bool wantBridged;
    size_t wantMessages;
  };
  // In the last case the entry becomes the bridged kind while its bridged flag stays clear and one
  // warning is given. An instantiation without a proxy differs: it marks the entry invalid.
  const Case cases[] = {
      {"a library of this system", TestPluginPath("tp_gain"), true, kPluginKindVst, false, 0},
      {"through the proxy", foreign, true, kPluginKindBridgedVst, true, 0},
      {"without a proxy", foreign, false, kPluginKindBridgedVst, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPluginCache();
    windows_.warnings.clear();
    // Set or deleted in each pass, since the value from the case before is still there.
    if (c.withProxy) RegistrySetString(kBridgeKey, kBridgeValue, proxy.c_str());
    else RegistryDeleteValue(kBridgeKey, kBridgeValue);
    PluginListEntry* entry = PluginEntryAt(AddPluginEntry(c.path));
    CheckPluginLoadable(entry);
    EXPECT_EQ(entry->kind, c.wantKind);
    EXPECT_EQ((entry->optionFlags & kPluginOptionBridged) != 0, c.wantBridged);
    EXPECT_EQ(entry->module, nullptr);
    EXPECT_EQ(windows_.warnings.size(), c.wantMessages);
    EXPECT_FALSE(Mapped(proxy));
    EXPECT_FALSE(Mapped(c.path));
  }
}

// The same library reports a number through the environment and the listed name decides how it is
// read, so the names carry these cases. "kvSynth" turns 12345 into 1234, losing the last digit,
// while "KV Strings" keeps 9999. A reported 0 leaves the version at 0 and the vendor version flag
// clear.
TEST_F(PluginLoading, AFirstInstantiationProbesTheVendorsVersion) {
  struct Case {
    const char* name;
    const char* reported;
    uint32_t want;
  };
  // 1234 * 1000 / 256 is 4820.3125, which rounds to 4820; the ASSERT below pins that number.
  const auto gforce = uint32_t(std::lround(1234 * 1000 / 256.0));
  const Case cases[] = {
      {"tp_gain", "16909056", 0x010203},  // 0x01020300
      {"tp_gain", "1234", 1234},
      {"GForce Synth", "1234", gforce},
      {"kvSynth", "12345", 1234},
      {"KV Strings", "9999", 9999},
      {"tp_gain", "0", 0},
  };
  ASSERT_EQ(gforce, 4820u);
  const std::string path = TestPluginPath("tp_gain");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.reported);
    ForgetPluginCache();
    ScopedEnv version(kTpGainVendorVersionEnv, c.reported);
    // An empty vendor keeps the listed name as it is, which the name check at the end of the loop
    // depends on.
    ScopedEnv vendor(kTpGainVendorEnv, "");
    const int32_t index = AddNamedEntry(path, c.name);
    ASSERT_EQ(Instantiate(index), noErr);
    const PluginListEntry* entry = PluginEntryAt(index);
    EXPECT_EQ(entry->version, c.want);
    EXPECT_EQ((entry->optionFlags & kPluginOptionVendorVersion) != 0, c.want != 0);
    EXPECT_EQ(EntryName(entry), c.name);
    ReleaseChain();
  }
}

TEST_F(PluginLoading, AFirstInstantiationPutsThePluginsVendorBeforeItsName) {
  // A split counts the vendor's characters and the hyphen after it: "Acme-" gives 5, "jBridge-" 8
  // and "Disabled-" 9. Zero means that the name has no vendor part.
  struct Case {
    const char* name;
    const char* listedName;
    const char* vendor;
    uint8_t listedSplit;
    std::string wantName;
    uint8_t wantSplit;
    bool wantVendorBit;
  };
  // Must outlive the cases, which keep its c_str(). Its 50 characters show the cut: a full name
  // takes 57, the hyphen needs one, so 6 are left for the vendor. "Acme Audio Works" becomes "Acme
  // A" and the split is 7.
  const std::string longName(50, 'n');
  const Case cases[] = {
      {"vendor joins", "Reverb", "Acme", 0, "Acme-Reverb", 5, true},
      {"vendor starting with a hyphen", "Reverb", "-Acme", 0, "Reverb", 0, false},
      {"no vendor answered", "Reverb", "", 0, "Reverb", 0, false},
      {"vendor from the folders kept", "Home-Reverb", "Acme", 5, "Home-Reverb", 5, false},
      {"bridge folder dropped", "jBridge-Reverb", "Acme", 8, "Acme-Reverb", 5, true},
      {"disabled folder dropped", "Disabled-Reverb", "-", 9, "Reverb", 0, false},
      {"vendor cut to the room left", longName.c_str(), "Acme Audio Works", 0, "Acme A-" + longName, 7, true},
  };
  const std::string path = TestPluginPath("tp_gain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPluginCache();
    ScopedEnv vendor(kTpGainVendorEnv, c.vendor);
    const int32_t index = AddNamedEntry(path, c.listedName);
    // Set by hand, because an entry added under a given name has no folder walk to find its vendor
    // part.
    PluginEntryAt(index)->vendorSplit = c.listedSplit;
    ASSERT_EQ(Instantiate(index), noErr);
    const PluginListEntry* entry = PluginEntryAt(index);
    EXPECT_EQ(EntryName(entry), c.wantName);
    EXPECT_EQ(entry->vendorSplit, c.wantSplit);
    EXPECT_EQ((entry->optionFlags & kPluginOptionVendorFromPlugin) != 0, c.wantVendorBit);
    ReleaseChain();
  }
}

// The plug-in reports its unique id from the environment, and each id brings its own option bits
// on the first instantiation.
TEST_F(PluginLoading, TheFirstInstantiationOfKnownPluginsSetsTheirOptionsOnce) {
  struct Case {
    uint32_t id;
    uint32_t bits;
  };
  const Case cases[] = {{0x004D324F, kPluginOptionFloatingEditor | kPluginOptionRetainEditor},
                        {0x47536950, kPluginOptionRetainEditor | kPluginOptionResumeBeforeProgram}};
  for (const Case& c : cases) {
    ForgetPluginCache();
    ScopedEnv id(kTpGainUniqueIdEnv, std::to_string(c.id));
    const int32_t index = AddNamedEntry(TestPluginPath("tp_gain"), "Known");
    PluginListEntry* entry = PluginEntryAt(index);
    ASSERT_EQ(Instantiate(index), noErr);
    EXPECT_EQ(entry->optionFlags & c.bits, c.bits);
    EXPECT_EQ(entry->instantiationCount, 1u);
    // Clears the bits as a later change of the options would. The second instantiation must leave
    // them clear, which shows that the defaults come with the first one alone.
    entry->optionFlags &= ~c.bits;
    ASSERT_EQ(Instantiate(index), noErr);
    EXPECT_EQ(entry->optionFlags & c.bits, 0u);
    EXPECT_EQ(entry->instantiationCount, 2u);
    // Both instances are still on the chain, so two are live. The instantiation count also stands
    // at 2, but it counts calls that were made.
    EXPECT_EQ(entry->liveInstances, 2);
    ReleaseChain();
  }
}

TEST_F(PluginLoading, AProbingOnlyInstantiationCountsNothingAndNeverBridges) {
  const int32_t index = AddPluginEntry(TestPluginPath("tp_gain"));
  ASSERT_EQ(Instantiate(index), noErr);
  ASSERT_EQ(PluginEntryAt(index)->instantiationCount, 1u);
  ASSERT_EQ(Instantiate(index, nullptr, kSilent | kInstantiateProbeOnly), noErr);
  // The ordinary instantiation had brought the count to 1; the probing one leaves it at 0.
  EXPECT_EQ(PluginEntryAt(index)->instantiationCount, 0u);
  const int32_t foreign = AddPluginEntry(ForeignLibrary());
  // No proxy is registered here, and an ordinary attempt would then warn. The absence of warnings
  // below shows that the bridge was not tried.
  EXPECT_EQ(Instantiate(foreign, nullptr, kSilent | kInstantiateProbeOnly), kMsgPluginNotLoaded);
  EXPECT_EQ(PluginEntryAt(foreign)->kind, kPluginKindInvalid);
  EXPECT_TRUE(windows_.warnings.empty());
}

TEST_F(PluginLoading, AListedFileIsNamedAfterItsFolders) {
  struct Case {
    std::string relative;
    std::string want;
    uint8_t wantSplit;
  };
  const std::string sixty(60, 's');
  // The vendor comes from a folder, not from a hyphen in the file's name: "ZamComp-vst" keeps
  // split 0, while the folder "lsp-plugins" gives 11 characters and a hyphen, so 12. A file
  // directly in a plug-in folder gets no vendor. A name of 60 characters is cut to 57, which
  // leaves no room for "Acme-". With folders nested deeper, "Sub" is taken rather than "Acme" or
  // "Deeper".
  const Case cases[] = {
      {"vst/Acme/Reverb/Reverb.so", "Acme-Reverb", 5},
      {"vst/Acme/Reverb.so", "Acme-Reverb", 5},
      {"VSTPlugins/Reverb.so", "Reverb", 0},
      {"vst/Acme/Sub/Deeper/Reverb.so", "Sub-Reverb", 4},
      {"other/Synth.so", "other-Synth", 6},
      {"vst/" + sixty + ".so", sixty.substr(0, 57), 0},
      {"vst/Acme/" + sixty + ".so", sixty.substr(0, 57), 0},
      {"vst/Acme/Metronome.so", "Metronome", 0},
      {"lib/vst/lsp-plugins/compressor-stereo.so", "lsp-plugins-compressor-stereo", 12},
      {"lib/vst/ZamComp-vst.so", "ZamComp-vst", 0},
  };
  const std::string root = MakeTestFolder("names");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const std::string path = root + "/" + c.relative;
    fs::create_directories(fs::path(path).parent_path());
    // The files are empty, so the expected names can come from the path alone and not from
    // anything inside a library.
    WriteFileBytes(path, "");
    const int32_t index = AddPluginEntry(path);
    const PluginListEntry* entry = PluginEntryAt(index);
    EXPECT_EQ(EntryName(entry), c.want);
    EXPECT_EQ(entry->vendorSplit, c.wantSplit);
    EXPECT_EQ(entry->windowSlot, -1);
    EXPECT_NE(entry->stateFlags & kPluginStateListed, 0);
    // The Metronome is the program's own: nothing of the cache is its.
    EXPECT_EQ(entry->discoveredTime != 0.0, c.want != "Metronome");
  }
}

TEST_F(PluginLoading, AFileADocumentNamesTakesTheIdOfTheEntryItStandsFor) {
  const std::string path = TestPluginPath("tp_gain");
  const int32_t existing = AddPluginEntry(path);
  // Given by hand so that there is an id for the new entry to take over.
  PluginEntryAt(existing)->uniqueId = uint32_t(kTpGainId);
  struct Case {
    uint32_t memberId;
    uint32_t want;
  };
  // Without a member id the new entry takes the id of the existing one; a member id other than
  // zero wins over it.
  for (const Case& c : {Case{0, uint32_t(kTpGainId)}, Case{0x4D454D42, 0x4D454D42}}) {
    FileSpec spec = SpecOfPath(path);
    ASSERT_EQ(AddPluginFile(&spec, 0, existing, kPluginKindVst, 0, nullptr, path.c_str(), c.memberId, 0.0), noErr);
    const PluginListEntry* entry = PluginEntryAt(gPluginCount - 1);
    EXPECT_EQ(entry->uniqueId, c.want);
    // Neither probed (its kind is the document's) nor named after its folders.
    EXPECT_EQ(entry->kind, kPluginKindVst);
    EXPECT_EQ(EntryName(entry), "tp_gain");
  }
}

TEST_F(PluginLoading, ALibraryOfThisSystemHasNoVersionResource) {
  PluginListEntry entry = {};
  // Both fields start with values other than zero, so the zeros expected below prove that they
  // were cleared and not just left alone.
  entry.version = 0x0123;
  entry.fileVersionMinor = 7;
  FileSpec spec = SpecOfPath(TestPluginPath("tp_gain"));
  ReadPluginFileVersion(&spec, &entry);
  EXPECT_EQ(entry.version, 0u);
  EXPECT_EQ(entry.fileVersionMinor, 0);
}

TEST_F(PluginLoading, AFileOfTheAsioKindIsNeverListed) {
  // The count is compared as well as the status, since a refused file must not leave a half-made
  // entry at the end of the list.
  const int32_t before = gPluginCount;
  FileSpec spec = SpecOfPath(TestPluginPath("tp_gain"));
  EXPECT_EQ(AddPluginFile(&spec, 0, -1, kPluginKindAsio, 0, nullptr, nullptr, 0, 0.0), kErrUnimplemented);
  EXPECT_EQ(gPluginCount, before);
}

TEST_F(PluginLoading, ALibraryAWalkFindsWithoutAnyEntryIsListedInvalid) {
  const std::string path = MakeTestFolder("walked") + "/core.so";
  // A copy in its own folder has a path of its own, so the Mapped check below speaks for this file
  // and not for another use of tp_noentry.
  fs::copy_file(TestPluginPath("tp_noentry"), path);
  FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(AddPluginFile(&spec, 0, -1, kPluginKindVst, 0, nullptr, path.c_str(), 0, 1.0e17), noErr);
  const PluginListEntry* entry = PluginEntryAt(gPluginCount - 1);
  // The add succeeded, yet the entry is invalid: a library without an entry point stays in the
  // list and is marked, not left out. Instantiating it then fails.
  EXPECT_EQ(entry->kind, kPluginKindInvalid);
  EXPECT_FALSE(Mapped(path));
  EXPECT_EQ(Instantiate(gPluginCount - 1), kMsgPluginNotLoaded);
}

TEST_F(PluginLoading, TheMetronomeIsAUtilityThatNamesItsVendorOnceMade) {
  const std::string folder = fs::path(TestBinaryDir()).string();
  // The Metronome library must lie beside the test program; without it the rest of the test has
  // nothing to list.
  ASSERT_TRUE(fs::exists(folder + "/Metronome.so")) << folder;
  const int32_t index = ListMetronomeInFolder(folder);
  ASSERT_GE(index, 0);
  const PluginListEntry* entry = PluginEntryAt(index);
  EXPECT_EQ(EntryName(entry), "Metronome");
  EXPECT_EQ(entry->category, FindCategoryIndex(PStringLiteral("Utility")));
  EXPECT_EQ(entry->vendorSplit, 0);
  ASSERT_EQ(Instantiate(index), noErr);
  EXPECT_EQ(EntryName(entry), "Tavrel Technology-Metronome");
  // The vendor's name has 17 characters and the hyphen makes 18. Before the instantiation the
  // split was 0 and the name had no vendor.
  EXPECT_EQ(entry->vendorSplit, 18);
  EXPECT_NE(entry->optionFlags & kPluginOptionVendorFromPlugin, 0u);
}

TEST_F(PluginLoading, AShellIsListedMemberByMemberAndLeftUnloaded) {
  const std::string shell = TestPluginPath("tp_shell");
  // Checked first, because a library already mapped for another reason would make the check after
  // the listing fail for the wrong cause.
  ASSERT_FALSE(Mapped(shell));
  const int32_t index = AddPluginEntry(shell);
  FileSpec spec = SpecOfPath(shell);
  ASSERT_EQ(ExposeShellContents(index, &spec, 0), noErr);
  // The shell's own entry stays at index and its three members follow at index + 1 to index + 3,
  // in the order of kTpShellMemberIds.
  ASSERT_EQ(gPluginCount, index + 4);
  for (int32_t member = 0; member < 3; ++member) {
    SCOPED_TRACE(member);
    const PluginListEntry* entry = PluginEntryAt(index + 1 + member);
    EXPECT_EQ(entry->kind, kPluginKindShellMember);
    EXPECT_EQ(entry->uniqueId, uint32_t(kTpShellMemberIds[member]));
    EXPECT_EQ(EntryName(entry), kTpShellMemberNames[member]);
    EXPECT_EQ(entry->vendorSplit, 0);
    FileSpec memberFile = {};
    ASSERT_TRUE(ResolvePluginEntryFile(entry, &memberFile));
    // A member has no file of its own; its entry leads back to the shell's library, and its unique
    // id picks the member.
    EXPECT_EQ(SpecPath(&memberFile), SpecPath(&spec));
  }
  // The container is closed and its library gone.
  EXPECT_FALSE(Mapped(shell));
  // A member made from its entry.
  ASSERT_EQ(Instantiate(index + 2), noErr);
  // index + 2 is the second member, hence element 1 of the ids.
  EXPECT_EQ(head_->effect->uniqueID, kTpShellMemberIds[1]);
  ReleaseChain();

  // A library that is no shell adds nothing.
  const int32_t before = gPluginCount;
  FileSpec gain = SpecOfPath(TestPluginPath("tp_gain"));
  EXPECT_EQ(ExposeShellContents(index, &gain, 0), noErr);
  EXPECT_EQ(gPluginCount, before);
}

TEST_F(PluginLoading, NamesSplitAtTheirVendorPart) {
  struct Case {
    const char* name;
    uint8_t split;
    uint8_t kind;
    const char* vendor;
    const char* plugin;
    uint8_t splitAfter;
  };
  // With split 0 the name is searched. A colon or a bar goes before a hyphen, and among hyphens
  // the last counts, so "A-B-C" gives "A-B" and "C". Shell members and Audio Units are not split
  // at a hyphen. A given split is used as it stands: 6 cuts "My Co-Big-Verb" after "My Co-". A
  // split of 5 on "Short" would leave no plug-in name, so it is dropped and reset to 0.
  const Case cases[] = {
      {"Acme-Reverb", 0, kPluginKindVst, "Acme", "Reverb", 0},
      {"Acme: Big-Verb", 0, kPluginKindVst, "Acme", "Big-Verb", 0},
      {"A|B-C", 0, kPluginKindVst, "A", "B-C", 0},
      {"A-B-C", 0, kPluginKindVst, "A-B", "C", 0},
      {"Acme-Reverb", 0, kPluginKindShellMember, "", "Acme-Reverb", 0},
      {"Acme-Reverb", 0, kPluginKindAudioUnit, "", "Acme-Reverb", 0},
      {"Acme: Reverb", 0, kPluginKindShellMember, "Acme", "Reverb", 0},
      {"Reverb-", 0, kPluginKindVst, "", "Reverb-", 0},
      {"-Reverb", 0, kPluginKindVst, "", "Reverb", 0},
      {"Reverb", 0, kPluginKindVst, "", "Reverb", 0},
      {"My Co-Big-Verb", 6, kPluginKindVst, "My Co", "Big-Verb", 6},
      {"Short", 5, kPluginKindVst, "", "Short", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPluginCache();
    PluginListEntry entry = {};
    SetPluginEntryName(&entry, c.name);
    entry.vendorSplit = c.split;
    Str255 vendor = {}, plugin = {};
    // The kind is passed on its own; the entry's kind field stays zero here and the split follows
    // the argument.
    SplitPluginName(&entry, vendor, plugin, c.kind);
    EXPECT_EQ(StringFromPascal(vendor), c.vendor);
    EXPECT_EQ(StringFromPascal(plugin), c.plugin);
    EXPECT_EQ(entry.vendorSplit, c.splitAfter);
  }
}

// The three forms of a shown name: the listed name; the built name, the
// plug-in part of it as the entry's kind splits it; the short form, the
// listed name only when the entry keeps long names and the name is longer
// than 11 characters (its control characters as blanks), else the built
// one. An instance's own name stands for the listed and the built forms.
TEST_F(PluginLoading, APlugInsShownNameTakesEachOfItsThreeForms) {
  const int32_t index = AddPluginEntry(TestPluginPath("tp_gain"));
  ASSERT_GE(index, 0);
  struct Case {
    const char* listed;
    bool longNames;
    uint8_t kind;
    const char* own;
    int16_t form;
    const char* shown;
  };
  const Case cases[] = {
      {"Acme-Big Reverb", false, kPluginKindVst, "", kPluginNameListed, "Acme-Big Reverb"},
      {"Acme-Big Reverb", false, kPluginKindVst, "", kPluginNameBuilt, "Big Reverb"},
      {"Acme-Big Reverb", false, kPluginKindShellMember, "", kPluginNameBuilt, "Acme-Big Reverb"},
      {"Acme-Big Reverb", false, kPluginKindVst, "", kPluginNameShort, "Big Reverb"},
      {"Acme-Big\tReverb", true, kPluginKindVst, "", kPluginNameShort, "Acme-Big Reverb"},
      {"Acme-Verb11", true, kPluginKindVst, "", kPluginNameShort, "Verb11"},  // 11 characters: not long
      {"Acme-Big Reverb", false, kPluginKindVst, "Hall", kPluginNameListed, "Hall"},
      {"Acme-Big Reverb", false, kPluginKindVst, "Hall", kPluginNameBuilt, "Hall"},
      {"Acme-Big Reverb", false, kPluginKindVst, "Hall", kPluginNameShort, "Big Reverb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " / " + c.own + " / " + std::to_string(c.form));
    // One entry serves all the cases, so its name, split, kind and state flags are written anew in
    // each of them.
    PluginListEntry* entry = PluginEntryAt(index);
    ASSERT_NE(entry, nullptr);
    SetPluginEntryName(entry, c.listed);
    entry->vendorSplit = 0;
    entry->kind = c.kind;
    entry->stateFlags = c.longNames ? kPluginStateLongNames : 0;
    PluginInstance instance;
    instance.listIndex = index;
    std::strncpy(instance.name, c.own, sizeof instance.name - 1);
    Str255 shown = {};
    GetPluginDisplayName(shown, &instance, c.form);
    EXPECT_EQ(StringFromPascal(shown), c.shown);
  }
  // Without a list entry only an instance's own name names it.
  DisposePluginList(gPluginCount);
  PluginInstance own;
  std::strncpy(own.name, "Hall", sizeof own.name - 1);
  Str255 shown = {1, 'x'};
  GetPluginDisplayName(shown, &own, kPluginNameListed);
  EXPECT_EQ(StringFromPascal(shown), "Hall");
  GetPluginDisplayName(shown, &own, kPluginNameShort);
  // The buffer still holds "Hall" from the call before, so a length of 0 shows that this call
  // emptied it.
  EXPECT_EQ(shown[0], 0);
}

TEST_F(PluginLoading, AnEntryIsFoundByItsFileOrItsUniqueId) {
  const std::string path = MakeTestFolder("byfile") + "/Unique.so";
  fs::copy_file(TestPluginPath("tp_gain"), path);
  const int32_t index = AddPluginEntry(path);
  FileSpec spec = SpecOfPath(path);
  EXPECT_EQ(FindPluginEntryByFile(&spec), index);
  // Same file name in another folder: the name alone must not match.
  FileSpec other = SpecOfPath(MakeTestFolder("unlisted") + "/Unique.so");
  EXPECT_EQ(FindPluginEntryByFile(&other), -1);

  PluginListEntry* entry = PluginEntryAt(index);
  entry->uniqueId = 0x51515151;
  PluginInstance instance;
  EXPECT_EQ(FindListEntryByUniqueId(&instance, nullptr, 0x51515151), entry);
  // pearlListIndex counts from 1, so the entry at index is stored as index + 1 and 0 is free to
  // mean no entry.
  EXPECT_EQ(instance.pearlListIndex, index + 1);
  PluginListEntry given = {};
  instance.pearlListIndex = 0;
  // An id that is not listed returns the entry handed in as the fallback and leaves pearlListIndex
  // at 0.
  EXPECT_EQ(FindListEntryByUniqueId(&instance, &given, 0x52525252), &given);
  EXPECT_EQ(instance.pearlListIndex, 0);
}

TEST_F(PluginLoading, AnEntryForgetsItsLibraryOnlyWithoutLiveInstances) {
  PluginListEntry entry = {};
  int marker = 0;
  entry.module = &marker;
  entry.liveInstances = 1;
  RestoreOleAfterUnload(&entry);
  // With one instance still live the module pointer must stay; it is cleared below once the count
  // is 0.
  EXPECT_EQ(entry.module, &marker);
  entry.liveInstances = 0;
  RestoreOleAfterUnload(&entry);
  EXPECT_EQ(entry.module, nullptr);
}

TEST_F(PluginLoading, APresetListIsFreedWithTheBlocksOfItsRecords) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t records;
  };
  // The stored count and the real number of records differ on purpose. Two records make a block of
  // 32 + 2 * 64 = 160 bytes, so a count of 1000 must be held to the (160 - 32) / 64 = 2 that fit,
  // or reading would run past the block.
  const Case cases[] = {{"whole", 2, 2}, {"count past the block", 1000, 2}, {"negative count", -5, 1}, {"empty", 0, 0}};
  // The list's layout: a 32-byte header, 64-byte records, each record's
  // data block at 40.
  constexpr int32_t kHeader = 32, kRecord = 64, kDataAt = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPluginCache();
    Handle list = TbHandleNewZeroed(kHeader + c.records * kRecord);
    ASSERT_NE(list, 0u);
    std::vector<Handle> data;
    for (int32_t i = 0; i < c.records; ++i) {
      data.push_back(TbHandleNewZeroed(16));
      // Dereferenced again in each pass, so no pointer into the list is held across the allocation
      // above. Record 1 has its handle at 32 + 64 + 40 = 136.
      auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
      memcpy(bytes + kHeader + i * kRecord + kDataAt, &data.back(),
             sizeof(Handle));
    }
    // The count sits at the very start of the header.
    memcpy(TbHandleDeref(list), &c.count, sizeof c.count);
    DisposePresetList(&list);
    EXPECT_EQ(list, 0u);
    // A negative count frees no record's block, though the list itself goes. The test must then
    // dispose of those blocks itself.
    const bool freed = c.count > 0;
    for (Handle h : data) {
      EXPECT_EQ(TbHandleIsValid(h), !freed);
      if (!freed) TbHandleDispose(h);
    }
  }
}

}  // namespace
