// The CLAP host over a small CLAP library defined here: creation with its
// chooser, identities and versions, the library's entry started once for
// any number of instances, what the host makes of plug-ins that answer
// nulls, the host record's refusals, the user-interface queue, timers
// through the message loop, activation and processing states with the
// engine's passes, main-thread callbacks and preset discovery.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/thread_roles.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/plugins_hooks.h"
#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_key_names.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_processing.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

// Two groups of tests run the CLAP host. The first hands it an entry record built from the plain
// functions below, with gLib scripting their answers and counting the calls they get. The second
// loads test libraries from disk and creates instances through the plug-in list, steering each
// library through its shared record. Both groups replace the engine and rack hooks for the length
// of a test and put the saved ones back. Instances are released before the hooks are restored or a
// loaded library is closed, since releasing one still calls into the plug-in.
constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 64;

// What the library does and what it saw; reset by each test.
struct Library {
  // The number of plug-ins the factory claims to have. The descriptor table holds three, so tests
  // stay between 0 and 3.
  int32_t descriptors = 1;
  bool initAnswer = true;
  bool pluginInitAnswer = true;
  bool activateAnswer = true;
  bool startAnswer = true;
  bool gui = false;
  bool nullFactory = false;
  bool nullCreate = false;
  bool nullStrings = false;
  bool incompleteParams = false;
  bool askDuringCreate = false;
  // Written into a descriptor each time the host asks for one, so a change made before creation is
  // seen.
  const char* version = "1.2.3";
  std::string presetFile;  // a file location; empty for none
  // Seen.
  int32_t inits = 0, deinits = 0;
  int32_t timers = 0, callbacks = 0;
  int32_t starts = 0, stops = 0, activations = 0, deactivations = 0, processes = 0;
  bool audioThreadWhileStopping = false;
  // Starts at the opposite of the expected answer, so a callback that did not run cannot pass the
  // check.
  bool audioThreadInCallback = true;
  uint32_t timerIdSeen = 0;
  std::vector<std::string> loads;
  // Starts as a non-null marker, so finding null later proves that the host was asked and refused.
  const void* extensionDuringCreate = reinterpret_cast<const void*>(1);
  // The host record of the latest instance created, kept because the callbacks below need it to
  // call back into the host.
  const clap_host* host = nullptr;
};
// One global record, because the CLAP callbacks are plain functions and the ones here take no
// state from the plug-in pointer.
Library gLib;

const char* const kFeatures[] = {"instrument", "synthesizer", nullptr};
// Not const: the factory overwrites the version field when a descriptor is asked for.
clap_plugin_descriptor gDescriptors[3] = {
    {kClapHostVersion, "com.example.one", "One", "Example", "", "", "", "1.2.3", "A test synth", kFeatures},
    {kClapHostVersion, "com.example.two", "Two", "Example", "", "", "", "1.2.3", "", kFeatures},
    {kClapHostVersion, "com.example.three", "Three", "Example", "", "", "", "1.2.3", "", kFeatures},
};
// Has an id but no name, vendor, version or features. It also stands in when creation is asked for
// an unknown id.
clap_plugin_descriptor gNullDescriptor = {kClapHostVersion, "com.example.null", nullptr, nullptr, nullptr,
                                          nullptr,          nullptr,            nullptr, nullptr, nullptr};

// Plug-in extensions.
uint32_t ParamCount(const clap_plugin*) { return 3; }
// Gives the host three different cases: a stepped range from 0 to 10, a hidden parameter, and one
// whose minimum equals its maximum.
bool ParamInfo(const clap_plugin*, uint32_t index, clap_param_info* info) {
  const clap_param_info infos[] = {
      {10, CLAP_PARAM_IS_STEPPED, reinterpret_cast<void*>(0x10), "Steps", "", 0.0, 10.0, 0.0},
      {11, CLAP_PARAM_IS_HIDDEN, reinterpret_cast<void*>(0x11), "Hidden", "", 0.0, 1.0, 0.0},
      {12, 0, nullptr, "Flat", "", 0.5, 0.5, 0.5},
  };
  if (index >= 3) return false;
  *info = infos[index];
  return true;
}
bool ParamValue(const clap_plugin*, uint32_t, double* value) {
  *value = 0;
  return true;
}
bool ParamText(const clap_plugin*, uint32_t, double, char*, uint32_t) { return false; }
bool ParamFromText(const clap_plugin*, uint32_t, const char*, double*) { return false; }
void ParamFlush(const clap_plugin*, const clap_input_events*, const clap_output_events*) {}
const clap_plugin_params kParams = {ParamCount, ParamInfo, ParamValue, ParamText, ParamFromText, ParamFlush};
// Lacks the value getter. The host is expected to drop the whole extension rather than use the
// functions that are there.
const clap_plugin_params kIncompleteParams = {ParamCount, ParamInfo, nullptr, ParamText, ParamFromText, ParamFlush};

// One output and no inputs, as for an instrument.
uint32_t AudioPortCount(const clap_plugin*, bool input) { return input ? 0 : 1; }
bool AudioPortGet(const clap_plugin*, uint32_t index, bool input, clap_audio_port_info* info) {
  if (input || index != 0) return false;
  *info = {};
  info->id = 0;
  info->channel_count = 2;
  // Names port 0 as the in-place partner instead of CLAP_INVALID_ID; the ports test expects
  // inPlaceOutputs to be 1 because of it.
  info->in_place_pair = 0;
  return true;
}
const clap_plugin_audio_ports kAudioPorts = {AudioPortCount, AudioPortGet};

uint32_t NotePortCount(const clap_plugin*, bool input) { return input ? 1 : 0; }
bool NotePortGet(const clap_plugin*, uint32_t, bool input, clap_note_port_info* info) {
  if (!input) return false;
  *info = {};
  // Offers both dialects; the ports test expects the host to settle on midiDialect 0.
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  return true;
}
const clap_plugin_note_ports kNotePorts = {NotePortCount, NotePortGet};

void OnTimer(const clap_plugin*, uint32_t id) {
  ++gLib.timers;
  gLib.timerIdSeen = id;
}
const clap_plugin_timer_support kTimerSupport = {OnTimer};

bool GuiSupported(const clap_plugin*, const char*, bool) { return true; }
bool GuiPreferred(const clap_plugin*, const char**, bool*) { return false; }
bool GuiCreate(const clap_plugin*, const char*, bool) { return true; }
void GuiDestroy(const clap_plugin*) {}
bool GuiScale(const clap_plugin*, double) { return true; }
// The size that OpenClapGui has to pass on through its bounds.
bool GuiSize(const clap_plugin*, uint32_t* w, uint32_t* h) {
  *w = 300, *h = 200;
  return true;
}
bool GuiCanResize(const clap_plugin*) { return false; }
bool GuiHints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
bool GuiAdjust(const clap_plugin*, uint32_t*, uint32_t*) { return false; }
bool GuiSetSize(const clap_plugin*, uint32_t, uint32_t) { return false; }
bool GuiWindow(const clap_plugin*, const clap_window*) { return true; }
void GuiTitle(const clap_plugin*, const char*) {}
bool GuiShow(const clap_plugin*) { return true; }
// Two functions fill two slots each: GuiWindow for setting the parent and the transient window,
// GuiShow for showing and hiding.
const clap_plugin_gui kGui = {GuiSupported, GuiPreferred, GuiCreate, GuiDestroy, GuiScale,   GuiSize,  GuiCanResize,
                              GuiHints,     GuiAdjust,    GuiSetSize, GuiWindow, GuiWindow, GuiTitle, GuiShow,
                              GuiShow};

// Logs the request as "kind location key" and reports success to the host before returning, so the
// host's loaded callback runs while its own load call is still in progress. Location and key must
// not be null, since they are joined into a string.
bool PresetFromLocation(const clap_plugin*, uint32_t kind, const char* location, const char* key) {
  gLib.loads.push_back(std::to_string(kind) + " " + location + " " + key);
  const auto* load = static_cast<const clap_host_preset_load*>(gLib.host->get_extension(gLib.host, CLAP_EXT_PRESET_LOAD));
  load->loaded(gLib.host, kind, location, key);
  return true;
}
const clap_plugin_preset_load kPresetLoad = {PresetFromLocation};

// The flags are read when the host asks, so a test has to set them before it creates the instance.
const void* PluginExtension(const clap_plugin*, const char* id) {
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return gLib.incompleteParams ? &kIncompleteParams : &kParams;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
  if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupport;
  if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &kPresetLoad;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return gLib.gui ? &kGui : nullptr;
  return nullptr;
}

bool PluginInit(const clap_plugin*) { return gLib.pluginInitAnswer; }
// Frees what FactoryCreate allocated; until this call the host owns the plug-in record.
void PluginDestroy(const clap_plugin* plugin) { delete plugin; }
bool PluginActivate(const clap_plugin*, double, uint32_t, uint32_t) {
  // Counted before the answer, so a refused activation is counted too.
  ++gLib.activations;
  return gLib.activateAnswer;
}
void PluginDeactivate(const clap_plugin*) { ++gLib.deactivations; }
bool PluginStart(const clap_plugin*) {
  ++gLib.starts;
  return gLib.startAnswer;
}
void PluginStop(const clap_plugin*) {
  ++gLib.stops;
  const auto* check =
      static_cast<const clap_host_thread_check*>(gLib.host->get_extension(gLib.host, CLAP_EXT_THREAD_CHECK));
  // Asks the host which thread this is at the very moment of stopping, so a test can check the
  // answer the plug-in would get.
  gLib.audioThreadWhileStopping = check->is_audio_thread(gLib.host);
}
void PluginReset(const clap_plugin*) {}
// Leaves the buffers untouched; tests look at the count, not at the sound.
int32_t PluginProcess(const clap_plugin*, const clap_process*) {
  ++gLib.processes;
  return CLAP_PROCESS_CONTINUE;
}
void PluginOnMainThread(const clap_plugin*) {
  ++gLib.callbacks;
  const auto* check =
      static_cast<const clap_host_thread_check*>(gLib.host->get_extension(gLib.host, CLAP_EXT_THREAD_CHECK));
  gLib.audioThreadInCallback = check->is_audio_thread(gLib.host);
}

uint32_t FactoryCount(const clap_plugin_factory*) { return uint32_t(gLib.descriptors); }
const clap_plugin_descriptor* FactoryDescriptor(const clap_plugin_factory*, uint32_t index) {
  // Answers for any index, so every plug-in the factory claims to have is the one without strings.
  if (gLib.nullStrings) return &gNullDescriptor;
  if (index >= 3) return nullptr;
  gDescriptors[index].version = gLib.version;
  return &gDescriptors[index];
}
const clap_plugin* FactoryCreate(const clap_plugin_factory*, const clap_host* host, const char* id) {
  if (gLib.nullCreate) return nullptr;
  // Asks too early on purpose: CLAP allows extension queries from init onwards, not while the
  // plug-in is being created.
  if (gLib.askDuringCreate) gLib.extensionDuringCreate = host->get_extension(host, CLAP_EXT_THREAD_CHECK);
  gLib.host = host;
  // An id missing from the table keeps this fallback, which is how "com.example.null" gets its
  // record.
  const clap_plugin_descriptor* descriptor = &gNullDescriptor;
  for (const clap_plugin_descriptor& d : gDescriptors)
    if (std::strcmp(d.id, id) == 0) descriptor = &d;
  return new clap_plugin{descriptor,       nullptr,     PluginInit,     PluginDestroy,
                         PluginActivate,   PluginDeactivate, PluginStart, PluginStop,
                         PluginReset,      PluginProcess, PluginExtension, PluginOnMainThread};
}
const clap_plugin_factory kFactory = {FactoryCount, FactoryDescriptor, FactoryCreate};

// Preset discovery: one provider, one file location holding one preset.
bool ProviderInit(const clap_preset_discovery_provider* provider) {
  // DiscoveryCreate stored the indexer in provider_data.
  const auto* indexer = static_cast<const clap_preset_discovery_indexer*>(provider->provider_data);
  // The location points into gLib's string, so presetFile must not change while the host uses it.
  const clap_preset_discovery_location location = {0, "Factory", CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                   gLib.presetFile.c_str()};
  const clap_preset_discovery_filetype type = {"Preset", "", "tpreset"};
  // The file type is declared only if the host accepted the location.
  return indexer->declare_location(indexer, &location) && indexer->declare_filetype(indexer, &type);
}
void ProviderDestroy(const clap_preset_discovery_provider* provider) { delete provider; }
bool ProviderMetadata(const clap_preset_discovery_provider*, uint32_t, const char*,
                      const clap_preset_discovery_metadata_receiver* receiver) {
  // One file yields two presets: the first with a name and an empty key, the second with a key and
  // no name, for which the host has to find a name itself.
  receiver->begin_preset(receiver, "Warm Pad", "");
  receiver->begin_preset(receiver, nullptr, "second");
  return true;
}
const void* ProviderExtension(const clap_preset_discovery_provider*, const char*) { return nullptr; }
const clap_preset_discovery_provider_descriptor kProviderDescriptor = {kClapHostVersion, "com.example.presets",
                                                                        "Presets", "Example"};
// With no preset file there is no provider, so the other tests run without discovered presets.
uint32_t DiscoveryCount(const clap_preset_discovery_factory*) { return gLib.presetFile.empty() ? 0 : 1; }
const clap_preset_discovery_provider_descriptor* DiscoveryDescriptor(const clap_preset_discovery_factory*, uint32_t) {
  return &kProviderDescriptor;
}
const clap_preset_discovery_provider* DiscoveryCreate(const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer, const char*) {
  return new clap_preset_discovery_provider{&kProviderDescriptor, const_cast<clap_preset_discovery_indexer*>(indexer),
                                            ProviderInit,          ProviderDestroy,
                                            ProviderMetadata,      ProviderExtension};
}
const clap_preset_discovery_factory kDiscovery = {DiscoveryCount, DiscoveryDescriptor, DiscoveryCreate};

bool EntryInit(const char*) {
  // Counted even when the answer is a refusal, unlike the matching deinit, which a refused library
  // must not get.
  ++gLib.inits;
  return gLib.initAnswer;
}
void EntryDeinit() { ++gLib.deinits; }
const void* EntryFactory(const char* id) {
  if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return gLib.nullFactory ? nullptr : &kFactory;
  if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0) return &kDiscovery;
  return nullptr;
}
const clap_plugin_entry kEntry = {kClapHostVersion, EntryInit, EntryDeinit, EntryFactory};

PluginInstance* gHead = nullptr;
// Ignores the node it is given, which lets tests pass a made-up node address.
PluginInstance* RackHead(const AudioChannelNode*) { return gHead; }

// The program's resources, an engine at the tests' rate and block, a rack
// head the passes find, a clean debug output and the chooser scripted.
class ClapHostFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "clap_host"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    // Whole hook records are saved, so hooks that a test leaves alone come back unchanged as well.
    savedEngine_ = gAudioEngine;
    savedHost_ = gPluginHost;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
    gPluginHost.AudioNodeRackHead = RackHead;
    // Debug text found by a test is then its own and not left over from an earlier one.
    DebugOutputClear();
  }
  void TearDown() override {
    gHead = nullptr;
    gAudioEngine = savedEngine_;
    gPluginHost = savedHost_;
  }

  static int16_t resources_;
  AudioEngineHooks savedEngine_{};
  PluginHostHooks savedHost_{};
  PluginScreenRecorder windows_;
};
int16_t ClapHostFixture::resources_ = -1;

class ClapHost : public ClapHostFixture {
 protected:
  void SetUp() override {
    ClapHostFixture::SetUp();
    // Answers and counts go back to their defaults for each test; tests with several rows repeat
    // this themselves.
    gLib = Library{};
    entry_ = {};
  }
  void TearDown() override {
    // Instances go first, while the hooks and gLib still serve them.
    for (PluginInstance* instance : made_) ReleasePluginInstance(instance);
    // Creation through the list clears it after every instance.
    gCurrentShellId = 0;
    ClapHostFixture::TearDown();
  }
  // Creates an instance directly from the in-memory entry, without the plug-in list. A successful
  // result is counted as used and remembered, so TearDown releases whatever the test did not.
  PluginInstance* Create(OSErr* status, const PluginReference* selection = nullptr) {
    char name[64] = {};
    PluginInstance* instance = CreateClapInstance(selection, &kEntry, kRate, -1, kBlock, name, &entry_, status);
    if (instance != nullptr) {
      ++instance->useCount;
      made_.push_back(instance);
    }
    return instance;
  }
  void Release(PluginInstance* instance) {
    // Taken off the list first so that TearDown does not release it again. The instance must have
    // come from Create, because erasing a failed search result is undefined.
    made_.erase(std::find(made_.begin(), made_.end(), instance));
    ReleasePluginInstance(instance);
  }

  PluginListEntry entry_{};
  std::vector<PluginInstance*> made_;
};

uint32_t IdentityOf(const char* id) {
  clap_plugin_descriptor descriptor{};
  descriptor.id = id;
  return ClapPluginId(&descriptor);
}

TEST_F(ClapHost, TheIdentitySumsLittleEndianWordsAndSignedTailBytes) {
  // "abcd" is one word; "\xff" a tail byte taken as -1.
  EXPECT_EQ(IdentityOf("abcd"), 0x64636261u);
  // Each four-byte word is read with its first character lowest, giving 0x64636261 for "abcd", and
  // equal words simply add up.
  EXPECT_EQ(IdentityOf("abcdabcd"), 2u * 0x64636261u);
  EXPECT_EQ(IdentityOf("abcd\xff"), 0x64636261u - 1u);
  // Two letters do not fill a word, so they are added as bytes: 97 + 98 = 195.
  EXPECT_EQ(IdentityOf("ab"), uint32_t('a' + 'b'));
  EXPECT_EQ(ClapPluginId(nullptr), 0u);
}

TEST_F(ClapHost, TheChooserListsThePluginsAndTheSecondTakesItsIdentityAndName) {
  gLib.descriptors = 3;
  // The chooser's answer counts from zero, so 1 is the second plug-in.
  windows_.choice = 1;
  // Starts as an error value, so noErr below shows that creation wrote it.
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(status, noErr);
  EXPECT_EQ(windows_.chooserNames, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(uint32_t(gCurrentShellId), IdentityOf("com.example.two"));
  EXPECT_EQ(instance->clapFactoryIndex, 1);
  EXPECT_STREQ(instance->name, "Two");
  // The list entry takes the identity of the first plug-in.
  EXPECT_EQ(entry_.uniqueId, IdentityOf("com.example.one"));
}

TEST_F(ClapHost, CancellingTheChooserCreatesNothingAndEndsTheLibrary) {
  gLib.descriptors = 3;
  windows_.choice = -1;
  OSErr status = 0;
  EXPECT_EQ(Create(&status), nullptr);
  EXPECT_EQ(status, kErrUserCanceled);
  // The library has to be started before its plug-ins can be listed, so cancelling must end it
  // again.
  EXPECT_EQ(gLib.inits, 1);
  EXPECT_EQ(gLib.deinits, 1);
}

TEST_F(ClapHost, ASelectionNamesThePluginByIndexOrIdentity) {
  gLib.descriptors = 3;
  struct Case {
    uint32_t selection;
    int32_t index;
  };
  // The number 2 works as an index, the second value as an identity, and 0xDEADBEEF matches
  // neither and falls back to the first plug-in.
  for (const Case& c : {Case{2, 2}, Case{IdentityOf("com.example.two"), 1}, Case{0xDEADBEEF, 0}}) {
    PluginReference reference{};
    reference.shellMemberId = c.selection;
    OSErr status = -1;
    PluginInstance* instance = Create(&status, &reference);
    ASSERT_NE(instance, nullptr) << c.selection;
    EXPECT_EQ(instance->clapFactoryIndex, c.index) << c.selection;
    Release(instance);
  }
}

TEST_F(ClapHost, TheListEntryTakesVendorVersionAndInstrumentBit) {
  struct Case {
    const char* version;
    bool taken;
    uint32_t word;
  };
  // Version 1.2.3 packs into 0x010203, one byte for each part. A missing part, letters, a negative
  // number, 256 for a byte-sized part or a null string makes the host reject the whole version,
  // leaving word and flag clear.
  const Case cases[] = {
      {"1.2.3", true, 0x10203}, {"0.0.1", true, 1},   {"1.2", false, 0},       {nullptr, false, 0},
      {"x.y.z", false, 0},      {"1.-2.3", false, 0}, {"1.256.0", false, 0},   {"70000.1.1", false, 0},
  };
  for (const Case& c : cases) {
    // Creation puts the vendor in front of the entry's name, so each row needs a fresh entry.
    entry_ = {};
    const char name[] = "tp";
    // The name is a Pascal string: the length byte 2, then the two characters without a
    // terminator.
    entry_.name[0] = 2;
    std::memcpy(entry_.name + 1, name, 2);
    gLib.version = c.version;
    OSErr status = -1;
    PluginInstance* instance = Create(&status);
    ASSERT_NE(instance, nullptr);
    const std::string label = c.version != nullptr ? c.version : "null";
    EXPECT_EQ((entry_.optionFlags & kPluginOptionVendorVersion) != 0, c.taken) << label;
    EXPECT_EQ(entry_.version, c.word) << label;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry_.name + 1), entry_.name[0]), "Example-tp");
    // Counts the vendor and its hyphen: "Example-" is 8 characters, and the entry's own name
    // starts after them.
    EXPECT_EQ(entry_.vendorSplit, 8);
    EXPECT_NE(entry_.stateFlags & kPluginStateInstrument, 0);
    Release(instance);
  }
}

TEST_F(ClapHost, PortsAndParametersAsThePluginDescribesThem) {
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->outputs, 2);
  EXPECT_EQ(instance->pinCount, 1);
  EXPECT_EQ(instance->stereoPins, 1u);
  EXPECT_EQ(instance->inPlaceOutputs, 1u);
  EXPECT_EQ(instance->wantsMidi, 1);
  EXPECT_EQ(instance->midiDialect, 0);
  // The hidden parameter still takes its slot, so the indexes match the plug-in's own; only its id
  // is made invalid.
  ASSERT_EQ(instance->clapParameterCount, 3);
  EXPECT_EQ(instance->clapParameters[0].id, 10u);
  EXPECT_EQ(instance->clapParameters[0].maximum, 10.0);
  // The cookie is the plug-in's own pointer and must come through unchanged.
  EXPECT_EQ(instance->clapParameters[0].cookie, reinterpret_cast<void*>(0x10));
  EXPECT_EQ(instance->clapParameters[1].id, CLAP_INVALID_ID);
  EXPECT_EQ(instance->clapParameters[2].minimum, instance->clapParameters[2].maximum);
  EXPECT_NE(instance->hostFlags & kHostProgramChunks, 0);
}

TEST_F(ClapHost, WithAGuiThereIsNoQueueWithoutOneTheQueueIsSmall) {
  for (const bool gui : {true, false}) {
    gLib.gui = gui;
    OSErr status = -1;
    PluginInstance* instance = Create(&status);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ((instance->editorFlags & kEditorExists) != 0, gui);
    if (gui) {
      EXPECT_EQ(instance->uiQueue, nullptr);
    } else {
      ASSERT_NE(instance->uiQueue, nullptr);
      EXPECT_EQ(instance->uiQueue->heapBytes, 768u);
      EXPECT_EQ(instance->uiQueue->capacity, 16u);
      EXPECT_EQ(instance->uiQueue->largestEvent, 256u);
    }
    Release(instance);
  }
}

TEST_F(ClapHost, AHeadlessEditorOpensNoGui) {
  gLib.gui = true;
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  Rect bounds{};
  // Without a window to sit in, the editor is not opened, although the plug-in offers a GUI.
  EXPECT_EQ(OpenClapGui(instance, &bounds, nullptr), nullptr);
  // A made-up handle is enough, because the plug-in's window function ignores its argument.
  void* const window = reinterpret_cast<void*>(uintptr_t(0x400001));
  EXPECT_EQ(OpenClapGui(instance, &bounds, window), window);
  EXPECT_EQ(bounds.right - bounds.left, 300);
  EXPECT_EQ(bounds.bottom - bounds.top, 200);
}

TEST_F(ClapHost, TwoInstancesOfOneLibraryStartAndEndItOnce) {
  OSErr status = -1;
  PluginInstance* first = Create(&status);
  PluginInstance* second = Create(&status);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gLib.inits, 1);
  Release(first);
  // The second instance still uses the library, so releasing the first must not end it.
  EXPECT_EQ(gLib.deinits, 0);
  Release(second);
  EXPECT_EQ(gLib.deinits, 1);
}

TEST_F(ClapHost, LibrariesAndPluginsThatAnswerNullsAreRefused) {
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they change
    // the record they are given.
    void (*set)(Library&);
    OSErr status;
    int32_t deinits;
  };
  // A library that refuses its own start gets no deinit. In the other rows the start succeeded, so
  // the failure that follows must be balanced by exactly one.
  const Case cases[] = {
      {"entry refuses", [](Library& l) { l.initAnswer = false; }, kMsgPluginNotLoaded, 0},
      {"no factory", [](Library& l) { l.nullFactory = true; }, kMsgPluginNotLoaded, 1},
      {"no plug-ins", [](Library& l) { l.descriptors = 0; }, kMsgPluginNotLoaded, 1},
      {"create gives null", [](Library& l) { l.nullCreate = true; }, kMsgPluginNotLoaded, 1},
      {"plug-in init refuses", [](Library& l) { l.pluginInitAnswer = false; }, kMsgPluginNotLoaded, 1},
  };
  for (const Case& c : cases) {
    gLib = Library{};
    c.set(gLib);
    OSErr status = 0;
    EXPECT_EQ(Create(&status), nullptr) << c.label;
    EXPECT_EQ(status, c.status) << c.label;
    EXPECT_EQ(gLib.deinits, c.deinits) << c.label;
  }
}

// The descriptor has no name, vendor or version, and the parameter table has a hole. The instance
// is still made, with no parameters, no version and no vendor prefix.
TEST_F(ClapHost, NullStringsAndIncompleteTablesLeaveFeaturesOff) {
  gLib.nullStrings = true;
  gLib.incompleteParams = true;
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->extParams, nullptr);
  EXPECT_EQ(instance->clapParameterCount, 0);
  EXPECT_EQ(entry_.optionFlags & kPluginOptionVendorVersion, 0u);
  EXPECT_EQ(entry_.vendorSplit, 0);
}

TEST_F(ClapHost, TheHostRecordRefusesRecordsItDidNotHandOut) {
  EXPECT_EQ(GetClapHostExtension(nullptr, CLAP_EXT_GUI), nullptr);
  // Its host_data is null, so the host cannot find an instance behind it; that differs from the
  // null record above and gets its own message.
  clap_host empty{};
  EXPECT_EQ(GetClapHostExtension(&empty, CLAP_EXT_GUI), nullptr);
  gLib.askDuringCreate = true;
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  // The field started as a non-null marker, so null here is the host's answer to the early
  // question.
  EXPECT_EQ(gLib.extensionDuringCreate, nullptr);
  const std::string debug = DebugOutputText();
  EXPECT_NE(debug.find("Passed a null host pointer"), std::string::npos) << debug;
  EXPECT_NE(debug.find("Passed an invalid host pointer because the host_data is null"), std::string::npos);
  EXPECT_NE(debug.find("The plugin can't query for extensions during the create method. Wait for "
                       "clap_plugin.init() call."),
            std::string::npos);
  // Once created, the extensions are there, and unknown ids are not.
  const clap_host* host = &instance->records->hostRecord.host;
  for (const char* id : {CLAP_EXT_GUI, CLAP_EXT_THREAD_CHECK, CLAP_EXT_NOTE_NAME, CLAP_EXT_TIMER_SUPPORT,
                         CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_PRESET_LOAD})
    EXPECT_NE(GetClapHostExtension(host, id), nullptr) << id;
  // Begins with a known id, which would catch a lookup that compares only the beginning.
  EXPECT_EQ(GetClapHostExtension(host, "clap.gui.extra"), nullptr);
  EXPECT_STREQ(host->vendor, "Tavrel Technology");
  EXPECT_STREQ(host->version, "7.5.1");
}

TEST_F(ClapHost, OneTimerPerInstanceFiresThroughTheMessageLoop) {
  // Switched on before the timer is registered, so the timer runs on the clock that the test moves
  // by hand.
  TimeUseVirtualClock(true);
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  const auto* timers = static_cast<const clap_host_timer_support*>(
      GetClapHostExtension(&instance->records->hostRecord.host, CLAP_EXT_TIMER_SUPPORT));
  ASSERT_NE(timers, nullptr);
  uint32_t id = 0xA5A5A5A5;  // what a plug-in leaves in it
  EXPECT_TRUE(timers->register_timer(&instance->records->hostRecord.host, 30, &id));
  EXPECT_EQ(id, kClapTimerId);
  uint32_t second = 0xA5A5A5A5;
  // The first timer is still running, and an instance may have just one.
  EXPECT_FALSE(timers->register_timer(&instance->records->hostRecord.host, 30, &second));
  // The virtual clock counts in microseconds: 30 * 1000 is the timer's 30 milliseconds.
  TimeAdvanceVirtual(30 * 1000);
  MSG message{};
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(gLib.timers, 1);
  EXPECT_EQ(gLib.timerIdSeen, kClapTimerId);
  EXPECT_TRUE(timers->unregister_timer(&instance->records->hostRecord.host, id));
  EXPECT_TRUE(timers->unregister_timer(&instance->records->hostRecord.host, id));  // none left
  // Two full periods pass, so a timer that was still alive would have raised the count.
  TimeAdvanceVirtual(60 * 1000);
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(gLib.timers, 1);
  // A timer still running when the instance goes is killed with it.
  EXPECT_TRUE(timers->register_timer(&instance->records->hostRecord.host, 30, &id));
  // The timer was registered again after being removed, which shows that the slot is free for
  // reuse; the release must then stop it without an unregister call.
  Release(instance);
  TimeAdvanceVirtual(60 * 1000);
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(gLib.timers, 1);
  TimeUseVirtualClock(false);
}

TEST_F(ClapHost, ActivationAndTheFirstProcessCallSetTheStates) {
  struct Case {
    bool activate, start;
    int32_t afterActivation, afterProcess;
    int32_t processes;
  };
  // State 2 is activated and 3 is processing. A refused activation leaves 1, and a refused start
  // leaves 4; in both of those the plug-in's process function is not reached.
  const Case cases[] = {{true, true, 2, 3, 1}, {false, true, 1, 1, 0}, {true, false, 2, 4, 0}};
  for (const Case& c : cases) {
    gLib = Library{};
    gLib.activateAnswer = c.activate;
    gLib.startAnswer = c.start;
    OSErr status = -1;
    PluginInstance* instance = Create(&status);
    ASSERT_NE(instance, nullptr);
    // Setting the rate and block size is the step that activates the plug-in.
    SetChainSampleRateAndBlockSize(instance, kRate, kBlock);
    EXPECT_EQ(instance->clapState, c.afterActivation);
    ASSERT_EQ(PrepareClapProcessing(instance), noErr);
    std::vector<float> left(kBlock, 0.5f), right(kBlock, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    // The first process call is where processing is started, so a refused start shows up only
    // after it. The same buffers serve as input and output.
    ProcessPluginInstance(instance, channels, channels, kBlock, 2);
    EXPECT_EQ(instance->clapState, c.afterProcess);
    EXPECT_EQ(gLib.processes, c.processes);
    Release(instance);
  }
}

TEST_F(ClapHost, TheEnginePassesTakeInstancesFromProcessingToInactive) {
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  gHead = instance;
  // The address is not a real node; the rack hook returns gHead for whatever node it gets.
  auto* node = reinterpret_cast<AudioChannelNode*>(uintptr_t(16));
  struct Step {
    int32_t stateBefore, mode;
    int32_t answer, stateAfter, counter;
    int32_t stops, deactivations;
  };
  // Each row gives the state before and the mode, then the expected answer, state, counter, stops
  // and deactivations. A processing instance in mode 1 goes from 3 to 5 and is counted; a stopped
  // one in mode 2 goes from 6 to 0 and takes the counter to -1.
  const Step steps[] = {
      {2, 0, -1, 2, 0, 0, 0},  // still waits for its first process call
      {3, 0, 0, 3, 0, 0, 0},   // {3, 1}: asked to stop and counted
      {3, 1, 0, 5, 1, 0, 0},   {6, 2, 0, 0, -1, 0, 1},  // deactivated and counted down
      {3, 3, 0, 6, 0, 1, 0},   // a render stops it at once
      {5, 3, 0, 6, 0, 1, 0},   {2, 4, 0, 0, 0, 0, 1},   // never processed: deactivated, not stopped
      {0, 4, 0, 0, 0, 0, 0},
  };
  for (const Step& step : steps) {
    // Cleared for each row, because the expected counts are for that one pass.
    gLib.stops = gLib.deactivations = 0;
    // The state is set by hand, so each row stands alone and does not depend on the one before it.
    instance->clapState = step.stateBefore;
    ClapPassContext context{step.mode, 0};
    EXPECT_EQ(ClapNodePass(node, &context), step.answer) << step.stateBefore << " " << step.mode;
    EXPECT_EQ(instance->clapState, step.stateAfter) << step.stateBefore << " " << step.mode;
    EXPECT_EQ(context.counter, step.counter) << step.stateBefore << " " << step.mode;
    EXPECT_EQ(gLib.stops, step.stops) << step.stateBefore << " " << step.mode;
    EXPECT_EQ(gLib.deactivations, step.deactivations) << step.stateBefore << " " << step.mode;
  }
}

TEST_F(ClapHost, ARenderStopsProcessingAsTheAudioThread) {
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  gHead = instance;
  // This thread has the user-interface role, yet during a render the host must tell the plug-in
  // that it is on the audio thread.
  ThreadRoleScope role(ThreadRole::kUserInterface);
  instance->clapState = 3;
  gOfflineRenderActive.store(1);
  ClapPassContext context{3, 0};
  ClapNodePass(reinterpret_cast<AudioChannelNode*>(uintptr_t(16)), &context);
  // Cleared straight after the pass, because the flag is global and would otherwise change later
  // thread checks.
  gOfflineRenderActive.store(0);
  EXPECT_EQ(gLib.stops, 1);
  EXPECT_TRUE(gLib.audioThreadWhileStopping);
  EXPECT_EQ(instance->clapState, 6);
}

TEST_F(ClapHost, MainThreadCallbacksAndRestartsRunFromTheServicePass) {
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  gHead = instance;
  ThreadRoleScope role(ThreadRole::kUserInterface);
  const clap_host* host = &instance->records->hostRecord.host;
  auto* node = reinterpret_cast<AudioChannelNode*>(uintptr_t(16));
  ClapMainThreadPass(node);
  EXPECT_EQ(gLib.callbacks, 0);
  host->request_callback(host);
  // Two requests before one pass still lead to a single callback.
  host->request_callback(host);
  // Even while a render is active, this callback must see itself off the audio thread, the
  // opposite of the stop test above.
  gOfflineRenderActive.store(1);
  ClapMainThreadPass(node);
  gOfflineRenderActive.store(0);
  EXPECT_EQ(gLib.callbacks, 1);
  EXPECT_FALSE(gLib.audioThreadInCallback);
  // The earlier pass used up the request, so nothing is called now.
  ClapMainThreadPass(node);
  EXPECT_EQ(gLib.callbacks, 1);
  host->request_restart(host);
  // The request stays recorded until the next service pass takes it.
  EXPECT_EQ(instance->clapRequests[kClapRequestRestart], 1);
  ClapMainThreadPass(node);
  EXPECT_EQ(instance->clapRequests[kClapRequestRestart], 0);
}

TEST_F(ClapHost, DiscoveredPresetsFillTheListAndALoadedOneBecomesCurrent) {
  const std::string folder = TestHome() + "/presets";
  std::filesystem::create_directories(folder);
  gLib.presetFile = folder + "/Bright Lead.tpreset";
  // Written before the instance is created, since the preset list is already filled when Create
  // returns.
  WriteFileBytes(gLib.presetFile, "preset");
  OSErr status = -1;
  PluginInstance* instance = Create(&status);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->presetList, 0u);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(instance->presetList, &size));
  // The handle holds a header followed directly by its entries, so two presets give exactly this
  // size.
  ASSERT_EQ(size, int32_t(sizeof(PresetList) + 2 * sizeof(PresetEntry)));
  PresetList header{};
  std::memcpy(&header, bytes, sizeof header);
  EXPECT_EQ(header.count, 2);
  EXPECT_EQ(header.discovered, 1);
  PresetEntry records[2];
  std::memcpy(records, bytes + sizeof header, sizeof records);
  // Names are Pascal strings, with the length in the first byte.
  auto name = [](const PresetEntry& r) { return std::string(reinterpret_cast<const char*>(r.name + 1), r.name[0]); };
  EXPECT_EQ(name(records[0]), "Warm Pad");
  EXPECT_EQ(name(records[1]), "Bright Lead");  // no name: the file's

  LoadClapPreset(instance, &records[1]);
  ASSERT_EQ(gLib.loads.size(), 1u);
  // Kind 0 is a file location. The key comes from the preset that had no name, so the entry kept
  // it along with the name taken from the file.
  EXPECT_EQ(gLib.loads[0], "0 " + gLib.presetFile + " second");
  EXPECT_EQ(instance->currentProgram, 1);
  EXPECT_STREQ(instance->programName, "Bright Lead");
}

// --- The CLAP test plug-in, through the list ------------------------------------

constexpr int32_t kSilent = 1 << 2;

// The test library, loaded for one test, with its entry and its counts.
class TpClapLibrary {
 public:
  explicit TpClapLibrary(bool withGui) : path_(TestClapPluginPath(withGui)) {
    // RTLD_LOCAL keeps the library's symbols to itself, so the builds with and without a GUI
    // cannot pick up each other's functions.
    module_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module_, nullptr) << path_;
    // The pointers stay null after a failed load, so the other methods may be used only when the
    // library was opened.
    if (module_ == nullptr) return;
    entry_ = static_cast<const clap_plugin_entry*>(dlsym(module_, "clap_entry"));
    // The symbol is a function; it is called at once, and the record it returns belongs to the
    // library and is gone after the library is closed.
    shared_ = reinterpret_cast<TpClapSharedProc>(dlsym(module_, kTpClapSharedSymbol))();
    callHost_ = reinterpret_cast<TpClapCallHostProc>(dlsym(module_, kTpClapCallHostSymbol));
  }
  ~TpClapLibrary() {
    if (module_ != nullptr) dlclose(module_);
  }
  // A copy would close the same handle a second time.
  TpClapLibrary(const TpClapLibrary&) = delete;
  TpClapLibrary& operator=(const TpClapLibrary&) = delete;

  const std::string& path() const { return path_; }
  const clap_plugin_entry* entry() const { return entry_; }
  // Returns a changeable record even from a const library, which is how tests switch its
  // misbehaviour on and off.
  TpClapShared& shared() const { return *shared_; }
  // Makes the loaded plug-in call its host, so the request comes from the library's side of the
  // boundary.
  bool CallHost(TpClapHostCall call, uint32_t a = 0, uint32_t b = 0, uint32_t* out = nullptr) const {
    return callHost_(call, a, b, out);
  }

 private:
  std::string path_;
  void* module_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  TpClapShared* shared_ = nullptr;
  TpClapCallHostProc callHost_ = nullptr;
};

class TpClapHost : public ClapHostFixture {
 protected:
  void TearDown() override {
    while (head_ != nullptr) {
      // The link is read and cut before the release, so each release concerns one instance and the
      // rest of the chain stays reachable.
      PluginInstance* next = head_->next;
      head_->next = nullptr;
      ReleasePluginInstance(head_);
      head_ = next;
    }
    // The libraries close only after the last instance is gone, because destroying an instance
    // runs code inside them.
    libraries_.clear();
    ClapHostFixture::TearDown();
  }
  // Loaded until the test's instances are gone.
  const TpClapLibrary& Load(bool withGui) {
    libraries_.push_back(std::make_unique<TpClapLibrary>(withGui));
    // Each library is held by pointer, so the reference stays good when a later Load makes the
    // vector grow.
    return *libraries_.back();
  }
  // Made through the list as an entry of kind CLAP; the id to record, or 0.
  int32_t Instantiate(const TpClapLibrary& library, OSErr* status, int32_t index = 0) {
    const int32_t listIndex = AddPluginEntry(library.path(), kPluginKindClap);
    PluginReference selection{};
    selection.shellMemberId = uint32_t(index);
    // A negative index passes no selection, which brings up the chooser. The CLAP entry travels in
    // the parameter typed for a VST2 main function, and the list entry was added with the CLAP
    // kind.
    return CreateVst2Instance(index >= 0 ? &selection : nullptr,
                              reinterpret_cast<VstPluginMainProc>(const_cast<clap_plugin_entry*>(library.entry())),
                              kRate, kBlock, &head_, listIndex, PluginEntryAt(listIndex), kSilent, nullptr, status);
  }
  PluginInstance* Last() const {
    // New instances are added at the end of the chain, so this finds the one made last, or null
    // when there is none.
    PluginInstance* p = head_;
    while (p != nullptr && p->next != nullptr) p = p->next;
    return p;
  }

  PluginInstance* head_ = nullptr;
  std::vector<std::unique_ptr<TpClapLibrary>> libraries_;
};

TEST_F(TpClapHost, TheChooserListsThreeAndTheSecondPluginIsRecordedByItsIdentity) {
  const TpClapLibrary& library = Load(true);
  windows_.choice = 1;
  OSErr status = -1;
  // The answer is the id to record for the chosen plug-in, while the list entry keeps the identity
  // of the library's first one, as checked below.
  const int32_t id = Instantiate(library, &status, -1);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(head_, nullptr);
  EXPECT_EQ(windows_.chooserNames.size(), 3u);
  EXPECT_EQ(uint32_t(id), IdentityOf(kTpClapIds[kTpClapGainIndex]));
  EXPECT_EQ(uint32_t(head_->shellId), IdentityOf(kTpClapIds[kTpClapGainIndex]));
  EXPECT_STREQ(head_->name, kTpClapNames[kTpClapGainIndex]);
  EXPECT_EQ(gCurrentShellId, 0);  // cleared once the instance is made
  const PluginListEntry* entry = PluginEntryAt(gPluginCount - 1);
  EXPECT_EQ(entry->version, 0x10203u);
  EXPECT_NE(entry->optionFlags & kPluginOptionVendorVersion, 0u);
  EXPECT_EQ(entry->uniqueId, IdentityOf(kTpClapIds[kTpClapSynthIndex]));
  // The extra one is the hyphen between the vendor and the name.
  EXPECT_EQ(entry->vendorSplit, std::strlen(kTpClapVendor) + 1);
}

TEST_F(TpClapHost, OnlyAPluginWithoutAGuiGetsTheUserInterfaceQueue) {
  for (const bool gui : {true, false}) {
    const TpClapLibrary& library = Load(gui);
    OSErr status = -1;
    Instantiate(library, &status);
    ASSERT_EQ(status, noErr) << gui;
    // The instance of the first round is still in the chain, so the new one has to be taken from
    // its end.
    PluginInstance* instance = Last();
    EXPECT_EQ(instance->uiQueue == nullptr, gui);
    if (!gui) {
      EXPECT_EQ(instance->uiQueue->heapBytes, 768u);
      EXPECT_EQ(instance->uiQueue->capacity, 16u);
      EXPECT_EQ(instance->uiQueue->largestEvent, 256u);
    }
    // Headless: no native window, no gui.
    Rect bounds{};
    EXPECT_EQ(OpenClapGui(instance, &bounds, nullptr), nullptr);
    EXPECT_EQ(library.shared().guiCreates.load(), 0);
  }
}

TEST_F(TpClapHost, ASecondTimerIsRefusedAndTheFirstFiresThroughTheMessageLoop) {
  TimeUseVirtualClock(true);
  const TpClapLibrary& library = Load(false);
  OSErr status = -1;
  Instantiate(library, &status);
  ASSERT_EQ(status, noErr);
  // The count lives in the library and may not start at zero, so the test compares it with this
  // value.
  const int32_t before = library.shared().timerCalls.load();
  uint32_t id = 0;
  EXPECT_TRUE(library.CallHost(kTpClapRegisterTimer, 20, 0, &id));
  EXPECT_EQ(id, kClapTimerId);
  EXPECT_FALSE(library.CallHost(kTpClapRegisterTimer, 20, 0, &id));
  TimeAdvanceVirtual(20 * 1000);
  MSG message{};
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(library.shared().timerCalls.load(), before + 1);
  EXPECT_TRUE(library.CallHost(kTpClapUnregisterTimer, kClapTimerId));
  TimeUseVirtualClock(false);
}

TEST_F(TpClapHost, ActivationAndStartSetTheStatesAndAFailedStartBypasses) {
  struct Case {
    const char* label;
    // Points to the switch in the shared record that makes one step fail; null means nothing
    // fails.
    std::atomic<int32_t> TpClapShared::*control;
    int32_t afterActivation, afterProcess;
    bool processed;
  };
  const Case cases[] = {
      {"ok", nullptr, 2, 3, true},
      {"activation fails", &TpClapShared::failActivate, 1, 1, false},
      {"start fails", &TpClapShared::failStartProcessing, 2, 4, false},
  };
  for (const Case& c : cases) {
    const TpClapLibrary& library = Load(false);
    // Set before the instance is made, so the failure is in place when activation or the start is
    // reached.
    if (c.control != nullptr) (library.shared().*c.control) = 1;
    OSErr status = -1;
    Instantiate(library, &status, int32_t(kTpClapGainIndex));
    ASSERT_EQ(status, noErr) << c.label;
    PluginInstance* instance = Last();
    SetChainSampleRateAndBlockSize(instance, kRate, kBlock);
    EXPECT_EQ(instance->clapState, c.afterActivation) << c.label;
    ASSERT_EQ(PrepareClapProcessing(instance), noErr);
    const int32_t processes = library.shared().processes.load();
    std::vector<float> left(kBlock, 0.5f), right(kBlock, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    ProcessPluginInstance(instance, channels, channels, kBlock, 2);
    EXPECT_EQ(instance->clapState, c.afterProcess) << c.label;
    EXPECT_EQ(library.shared().processes.load() > processes, c.processed) << c.label;
    // Earlier rounds keep the library loaded, so loading it again gives the same record, and a
    // switch left on would spoil the next row.
    if (c.control != nullptr) (library.shared().*c.control) = 0;
    ReleasePluginInstance(head_);
    head_ = nullptr;
    // Checked after the release, so mistakes in the order of the closing calls count as well.
    EXPECT_EQ(library.shared().protocolErrors.load(), 0) << c.label;
  }
}

// Automation on the engine thread hands a value to the next process call
// at its offset in the block, held to the last frame of a shorter block;
// at a run's start (an active plug-in, off the engine thread) the value
// waits for the first process call.
TEST_F(TpClapHost, AutomatedValuesReachTheNextProcessCallInsideItsBlock) {
  struct Case {
    const char* label;
    bool engineThread;
    int32_t offset;
    int32_t frames;
    float normalised;
  };
  // In the second row the offset is 63 but the block has 16 frames, so the value is held to frame
  // 15.
  const Case cases[] = {
      {"at an offset", true, 10, kBlock, 0.25f},
      {"past a shorter block", true, kBlock - 1, 16, 0.75f},
      {"at the run's start", false, 0, kBlock, 1.0f},
  };
  for (const Case& c : cases) {
    const TpClapLibrary& library = Load(true);
    OSErr status = -1;
    Instantiate(library, &status, int32_t(kTpClapGainIndex));
    ASSERT_EQ(status, noErr) << c.label;
    PluginInstance* instance = Last();
    SetChainSampleRateAndBlockSize(instance, kRate, kBlock);
    ASSERT_EQ(instance->clapState, kClapActive) << c.label;
    ASSERT_EQ(PrepareClapProcessing(instance), noErr);
    AudioChannelNode* const node = reinterpret_cast<AudioChannelNode*>(instance);  // any non-null context
    // A non-null engine context makes the call count as coming from the engine thread; it is
    // cleared again before processing.
    if (c.engineThread) gEngineContext = node;
    SetPluginAutomationValue(instance, 0, c.normalised, c.offset);
    gEngineContext = nullptr;
    std::vector<float> left(size_t(c.frames), 0.5f), right(size_t(c.frames), 0.5f);
    float* channels[2] = {left.data(), right.data()};
    ProcessPluginInstance(instance, channels, channels, c.frames, 2);
    // The gain runs from 0 to 2, so 0.25 becomes 0.5 and the 0.5 input comes out as 0.25. The test
    // expects this from the first frame, whatever the offset.
    EXPECT_FLOAT_EQ(GetParameterValue(instance, 0), 2.0f * c.normalised) << c.label;
    EXPECT_FLOAT_EQ(left[0], 0.5f * 2.0f * c.normalised) << c.label;
    EXPECT_NE(instance->changedBits.load() & kChangedByAutomation, 0) << c.label;
    ReleasePluginInstance(head_);
    head_ = nullptr;
    EXPECT_EQ(library.shared().protocolErrors.load(), 0) << c.label;
  }
}

TEST_F(TpClapHost, TwoInstancesOfTheLibraryInitialiseItOnceAndCloseItAfterTheLast) {
  const TpClapLibrary& library = Load(false);
  // Taken before the instances are made, so the checks measure just this test's starts and ends.
  const int32_t inits = library.shared().entryInits.load(), deinits = library.shared().entryDeinits.load();
  OSErr status = -1;
  Instantiate(library, &status);
  Instantiate(library, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(head_->next, nullptr);
  EXPECT_EQ(library.shared().entryInits.load(), inits + 1);
  PluginInstance* second = head_->next;
  // Cut from the chain so that releasing the second leaves the first alone.
  head_->next = nullptr;
  ReleasePluginInstance(second);
  EXPECT_EQ(library.shared().entryDeinits.load(), deinits);
  ReleasePluginInstance(head_);
  head_ = nullptr;
  EXPECT_EQ(library.shared().entryDeinits.load(), deinits + 1);
  EXPECT_EQ(library.shared().protocolErrors.load(), 0);
}

TEST_F(TpClapHost, ACarelessPluginIsMadeWithItsFeaturesOffAndARudeOneIsRefusedItsQuestion) {
  {
    const TpClapLibrary& library = Load(false);
    library.shared().malformed = 1;
    OSErr status = -1;
    Instantiate(library, &status);
    ASSERT_EQ(status, noErr);
    PluginInstance* instance = Last();
    EXPECT_EQ(instance->extParams, nullptr);
    EXPECT_EQ(instance->extAudioPorts, nullptr);
    EXPECT_EQ(instance->extTimerSupport, nullptr);
    EXPECT_EQ(PluginEntryAt(gPluginCount - 1)->optionFlags & kPluginOptionVendorVersion, 0u);
    uint32_t id = 0;
    // The host dropped the malformed timer extension, so it has no function to call and refuses
    // the timer.
    EXPECT_FALSE(library.CallHost(kTpClapRegisterTimer, 20, 0, &id));
    // The library stays loaded until TearDown, so the Load below meets the same shared record and
    // needs the switch off again.
    library.shared().malformed = 0;
    ReleasePluginInstance(head_);
    head_ = nullptr;
  }
  const TpClapLibrary& library = Load(false);
  library.shared().extensionsInCreate = 1;
  OSErr status = -1;
  Instantiate(library, &status);
  // The early question is answered with null and a debug message, but it does not stop the plug-in
  // from being made.
  EXPECT_EQ(status, noErr);
  library.shared().extensionsInCreate = 0;
  EXPECT_NE(DebugOutputText().find("during the create method"), std::string::npos);
}

TEST_F(TpClapHost, PresetsOfTheDeclaredFolderFillTheListAndALoadedOneBecomesCurrent) {
  const std::string folder = TestHome() + "/tp_clap_presets";
  std::filesystem::create_directories(folder + "/more");
  WriteFileBytes(folder + "/Soft.tpcp", "name=Soft\nkey=soft\n100=0.5\n");
  WriteFileBytes(folder + "/more/Loud.tpcp", "name=Loud\nkey=loud\n100=1.5\n");
  // Has the wrong file type, so it must not appear in the list.
  WriteFileBytes(folder + "/notes.txt", "name=Not a preset\n");
  // Set before the library is loaded and used, so the plug-in declares this folder during
  // discovery.
  ScopedEnv presets(kTpClapPresetDirEnv, folder);
  const TpClapLibrary& library = Load(false);
  OSErr status = -1;
  Instantiate(library, &status);
  ASSERT_EQ(status, noErr);
  PluginInstance* instance = Last();
  ASSERT_NE(instance->presetList, 0u);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(instance->presetList, &size));
  PresetList header{};
  ASSERT_GE(size, int32_t(sizeof header));
  std::memcpy(&header, bytes, sizeof header);
  ASSERT_EQ(header.count, 2) << "the two files of the declared type, the one below included";
  ASSERT_EQ(size, int32_t(sizeof header + 2 * sizeof(PresetEntry)));
  PresetEntry records[2];
  std::memcpy(records, bytes + sizeof header, sizeof records);
  auto name = [](const PresetEntry& r) { return std::string(reinterpret_cast<const char*>(r.name + 1), r.name[0]); };
  // Capital S sorts before small m in byte order, so the file comes ahead of the subfolder "more"
  // and what is in it.
  EXPECT_EQ(name(records[0]), "Soft") << "the folder walk goes in byte order of the names";
  EXPECT_EQ(name(records[1]), "Loud");

  LoadClapPreset(instance, &records[1]);
  EXPECT_EQ(library.shared().presetLoads.load(), 1);
  EXPECT_EQ(instance->currentProgram, 1);
  EXPECT_STREQ(instance->programName, "Loud");
  EXPECT_DOUBLE_EQ(GetParameterValue(instance, 0), 1.5) << "the preset's gain reached the plug-in";
}

// Debian's ZaMaximX2 tells its host of a latency change while it is being
// deactivated, without asking whether the host offers the latency
// extension: a host that did not would crash at the end of every run.
TEST_F(TpClapHost, APackagedPluginThatReportsItsLatencyAtDeactivationEndsCleanly) {
  const std::string path = "/usr/lib/clap/ZaMaximX2.clap";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (zam-plugins)";
  const int32_t listIndex = AddPluginEntry(path, kPluginKindClap);
  // This route opens the library itself, so no TpClapLibrary is needed here.
  ASSERT_EQ(InstantiatePlugin(nullptr, listIndex, kRate, kBlock, &head_, kSilent), noErr);
  SetChainSampleRateAndBlockSize(head_, kRate, kBlock);
  EXPECT_EQ(head_->clapState.load(), 2) << "activated";
  // Releasing an active instance deactivates it, which is the moment when this plug-in reports its
  // latency.
  ReleasePluginInstance(head_);
  head_ = nullptr;
}

TEST_F(TpClapHost, AnInstrumentsKeyNamesAreReadThroughItsNoteNameExtension) {
  // Keys past 127 (or below 0) are no drum's; the rest come as the plug-in
  // gives them, the empty and "-" ones too (the drum set leaves them out).
  setenv(kTpClapNoteNamesEnv, "36:Kick;300:Far;38:-;46:Open Hat;-2:Low;40:", 1);
  const TpClapLibrary& library = Load(false);
  OSErr status = -1;
  Instantiate(library, &status);
  ASSERT_EQ(status, noErr);
  std::vector<std::pair<int32_t, std::string>> read;
  for (const DrumKeyName& n : ReadPluginKeyNames(Last()))
    read.push_back({n.key, std::string(reinterpret_cast<const char*>(n.name + 1), n.name[0])});
  // Keys 300 and -2 are gone; the others keep the order in which the plug-in gave them, so 40
  // stays behind 46.
  EXPECT_EQ(read, (std::vector<std::pair<int32_t, std::string>>{{36, "Kick"}, {38, "-"}, {46, "Open Hat"}, {40, ""}}));
  unsetenv(kTpClapNoteNamesEnv);
  // The same instance now gives nothing, so the names are read from the plug-in on each call and
  // not kept.
  EXPECT_TRUE(ReadPluginKeyNames(Last()).empty()) << "a plug-in that names no key";
  EXPECT_TRUE(ReadPluginKeyNames(nullptr).empty());
}

}  // namespace
