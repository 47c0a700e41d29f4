// The CLAP test plug-in and our CLAP records from the plug-in's side: the
// libraries are opened with dlopen and driven through a small host of the
// test's own, so that a wrong offset in a record, a wrong extension id or a
// plug-in that answers unlike its description shows here before any host
// test relies on it. A packaged CLAP plug-in is driven the same way, to hold
// the records against a library built from the interface's own headers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugins/clap.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/test_plugins/tp_clap_interface.h"

namespace {

// --- A host of the test's own -------------------------------------------------

struct TestHost {
  // The record given to create_plugin. It holds the address of this TestHost, so the object must
  // stay where it is, and must live, as long as a plug-in made with it.
  clap_host host = {};
  int32_t timers = 0;  // registered and not unregistered
  int32_t registrations = 0;
  // One line of text per call, fields parted by spaces: kind, location and key for a loaded
  // preset, kind, location and error number for a failed one.
  std::vector<std::string> loaded, presetErrors;
  int32_t callbacks = 0, dirty = 0;

  TestHost() {
    // The fields are set by position. host_data is this object, which Of reads back. The restart
    // and process requests both go to Nothing and leave no trace; only the callback request is
    // counted.
    host = {kClapHostVersion, this, "Test Host", "Kestel Tests", "", "1.0", &Extension, &Nothing, &Nothing, &Callback};
  }
  static TestHost* Of(const clap_host* host) { return static_cast<TestHost*>(host->host_data); }
  static void Nothing(const clap_host*) {}
  static void Callback(const clap_host* host) { ++Of(host)->callbacks; }
  static bool RegisterTimer(const clap_host* host, uint32_t, uint32_t* id) {
    // Counted before the refusal below, so a refused attempt shows here too: one timer granted and
    // one refused give registrations 2 and timers 1.
    ++Of(host)->registrations;
    // One timer at a time, so timers is either 0 or 1 and the fixed id 7 is never held twice.
    if (Of(host)->timers > 0) return false;
    ++Of(host)->timers;
    *id = 7;
    return true;
  }
  static bool UnregisterTimer(const clap_host* host, uint32_t id) {
    // Only the id that RegisterTimer hands out is accepted, and only while it is held, so a second
    // unregister of the same timer answers false.
    if (id != 7 || Of(host)->timers == 0) return false;
    --Of(host)->timers;
    return true;
  }
  static void PresetError(const clap_host* host, uint32_t kind, const char* location, const char*, int32_t error,
                          const char*) {
    // A missing location becomes empty text, which leaves two spaces in a row between kind and
    // error number.
    Of(host)->presetErrors.push_back(std::to_string(kind) + " " + (location != nullptr ? location : "") + " " +
                                     std::to_string(error));
  }
  static void PresetLoaded(const clap_host* host, uint32_t kind, const char* location, const char* key) {
    Of(host)->loaded.push_back(std::to_string(kind) + " " + location + " " + (key != nullptr ? key : "(null)"));
  }
  static void MarkDirty(const clap_host* host) { ++Of(host)->dirty; }
  // What this host offers: timers, preset load, state and latency. Any other id gets null, and the
  // timer test relies on that for the thread check and the parameter rescan.
  static const void* Extension(const clap_host*, const char* id) {
    // The tables are static because a plug-in may keep the pointer it is given; they are shared by
    // every TestHost, and the callbacks find the right one through the host argument.
    static const clap_host_timer_support timers = {&RegisterTimer, &UnregisterTimer};
    static const clap_host_preset_load presets = {&PresetError, &PresetLoaded};
    static const clap_host_state state = {&MarkDirty};
    if (strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
    if (strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &presets;
    if (strcmp(id, CLAP_EXT_STATE) == 0) return &state;
    // Packaged plug-ins that report a latency tell the host of a change
    // without asking whether it offers the extension.
    static const clap_host_latency latency = {&Nothing};
    if (strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
    return nullptr;
  }
};

// A CLAP library opened for one scope, its entry initialised; left loaded
// at the end when unload is false.
struct ClapLibrary {
  void* module = nullptr;
  const clap_plugin_entry* entry = nullptr;
  // Set only after init has succeeded and the entry has given its factory, so a non-null factory
  // also tells the destructor that a deinit is due.
  const clap_plugin_factory* factory = nullptr;
  bool unload = true;

  // A constructor cannot use the ASSERT macros, which return from the function. It records the
  // failure, stops early and leaves factory null, which callers check before they go on.
  explicit ClapLibrary(const std::string& path, bool unloadAtEnd = true) : unload(unloadAtEnd) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << path << ": " << dlerror();
    if (module == nullptr) return;
    entry = static_cast<const clap_plugin_entry*>(dlsym(module, "clap_entry"));
    EXPECT_NE(entry, nullptr) << path;
    // A refused init ends here with factory still null, so no deinit follows an init that did not
    // take place.
    if (entry == nullptr || !entry->init(path.c_str())) return;
    factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  }
  ~ClapLibrary() {
    // deinit is code inside the library, so it has to run before dlclose may unmap it.
    if (factory != nullptr) entry->deinit();
    if (module != nullptr && unload) dlclose(module);
  }
  // A copy would call deinit and dlclose a second time for the same handle.
  ClapLibrary(const ClapLibrary&) = delete;
  ClapLibrary& operator=(const ClapLibrary&) = delete;

  template <typename T>
  T Symbol(const char* name) const {
    // dlsym knows no types: T has to be the function pointer type the library really exports under
    // this name. A name it does not export gives null.
    return reinterpret_cast<T>(dlsym(module, name));
  }
};

template <typename T>
const T* Extension(const clap_plugin* plugin, const char* id) {
  // The plug-in answers with an untyped pointer, so T must be the record that belongs to the id.
  // Null means that the plug-in does not have the extension, and some tests expect just that.
  return static_cast<const T*>(plugin->get_extension(plugin, id));
}

// Event queues and streams over plain vectors.
struct InputEvents {
  // Only pointers are held: the events themselves belong to the caller and must outlive the call
  // that reads the queue. They are handed out in the order listed, with no sorting by time.
  std::vector<const clap_event_header*> events;
  // ctx is the address of this object, so a copied InputEvents would still read the list of the
  // one it was copied from.
  clap_input_events queue = {this, &Size, &Get};
  static uint32_t Size(const clap_input_events* list) {
    return uint32_t(static_cast<const InputEvents*>(list->ctx)->events.size());
  }
  static const clap_event_header* Get(const clap_input_events* list, uint32_t index) {
    // There is no range check; index has to be below what Size returned.
    return static_cast<const InputEvents*>(list->ctx)->events[index];
  }
};
// Says that each output event was taken and drops it, so a plug-in does not see a full queue.
bool PushNothing(const clap_output_events*, const clap_event_header*) { return true; }
const clap_output_events kNoOutput = {nullptr, &PushNothing};

// Takes and gives at most `step` bytes a call, as a stream may.
struct ByteStream {
  std::vector<uint8_t> bytes;
  // With the default step of 1 every call moves a single byte, so a plug-in that does not loop
  // until its data is through fails the state test. readAt moves only in Read, so what was written
  // can be read back from the start.
  size_t readAt = 0, step = 1;
  clap_ostream out = {this, &Write};
  clap_istream in = {this, &Read};
  static int64_t Write(const clap_ostream* stream, const void* buffer, uint64_t size) {
    auto* self = static_cast<ByteStream*>(stream->ctx);
    // The returned count may be less than size, and the plug-in has to offer the rest again.
    const size_t count = std::min<size_t>(size, self->step);
    self->bytes.insert(self->bytes.end(), static_cast<const uint8_t*>(buffer),
                       static_cast<const uint8_t*>(buffer) + count);
    return int64_t(count);
  }
  static int64_t Read(const clap_istream* stream, void* buffer, uint64_t size) {
    auto* self = static_cast<ByteStream*>(stream->ctx);
    // The smallest of what is asked, the step and what is left. With 12 bytes stored, a step of 5
    // and requests for 8, the calls give 5, 5, 2 and then 0, which marks the end.
    const size_t count = std::min<size_t>({size_t(size), self->step, self->bytes.size() - self->readAt});
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) memcpy(buffer, self->bytes.data() + self->readAt, count);
    self->readAt += count;
    return int64_t(count);
  }
};

clap_event_param_value ParamEvent(uint32_t id, double value, uint32_t time = 0) {
  // Zeroing leaves the cookie null, so the plug-in has to find the parameter by its id unless the
  // caller fills the cookie in afterwards.
  clap_event_param_value event = {};
  // The size is that of the whole event, not of its header: a receiver gets only a header pointer
  // and learns from size and type what follows it.
  event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  event.param_id = id;
  // In CLAP -1 matches anything, so the value is meant for the parameter as a whole and not for
  // one note, port, channel or key.
  event.note_id = -1, event.port_index = -1, event.channel = -1, event.key = -1;
  event.value = value;
  return event;
}

bool HasFeature(const clap_plugin_descriptor* descriptor, const char* feature) {
  // The list ends with a null pointer. The list itself may be null as well, as in the malformed
  // descriptor, and then counts as having no features.
  for (const char* const* at = descriptor->features; at != nullptr && *at != nullptr; ++at)
    if (strcmp(*at, feature) == 0) return true;
  return false;
}

// --- The test plug-in ---------------------------------------------------------

class TpClap : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the library: true for the one with the gui extension, false for the one
  // without. Each test opens the library and initialises its entry anew.
  void SetUp() override {
    library_ = std::make_unique<ClapLibrary>(TestClapPluginPath(GetParam()));
    ASSERT_NE(library_->factory, nullptr);
    // A record shared with the library: tests set its switches to make the plug-in misbehave and
    // read its counters. It came from the library and is not to be used once library_ is reset.
    shared_ = library_->Symbol<TpClapSharedProc>(kTpClapSharedSymbol)();
    // The baseline for TearDown. A test that commits faults on purpose has to move it forward
    // afterwards, or TearDown reports them.
    errorsBefore_ = shared_->protocolErrors;
  }
  void TearDown() override {
    // Instances go first, because the library counts a deinit with a live instance as a fault. The
    // count is compared next, while shared_ can still be read, and only then is the library
    // released.
    for (const clap_plugin* plugin : plugins_) plugin->destroy(plugin);
    EXPECT_EQ(shared_->protocolErrors, errorsBefore_) << TestPluginLog(TestClapPluginPath(GetParam()));
    library_.reset();
  }
  const clap_plugin* Make(uint32_t index) {
    const clap_plugin* plugin = library_->factory->create_plugin(library_->factory, &host_.host, kTpClapIds[index]);
    EXPECT_NE(plugin, nullptr);
    if (plugin == nullptr) return nullptr;
    // Noted before init, so that TearDown destroys the instance even when init is refused and the
    // expectation below fails.
    plugins_.push_back(plugin);
    EXPECT_TRUE(plugin->init(plugin));
    return plugin;
  }
  void Release(const clap_plugin* plugin) {
    // The plug-in must come from Make and not have been released yet, since erasing the end
    // iterator is undefined. Taking it off the list keeps TearDown from destroying it twice.
    plugins_.erase(std::find(plugins_.begin(), plugins_.end(), plugin));
    plugin->destroy(plugin);
  }
  double Value(const clap_plugin* plugin, uint32_t id) {
    // A failed read gives -1, which lies below the range of every test parameter, as all of them
    // start at 0.
    double value = -1;
    EXPECT_TRUE(Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS)->get_value(plugin, id, &value));
    return value;
  }

  std::unique_ptr<ClapLibrary> library_;
  TpClapShared* shared_ = nullptr;
  int32_t errorsBefore_ = 0;
  TestHost host_;
  std::vector<const clap_plugin*> plugins_;
};

TEST_P(TpClap, EntryAndDescriptorsKeepTheInterfacesLayout) {
  const clap_plugin_entry* entry = library_->entry;
  EXPECT_EQ(entry->clap_version.major, 1u);
  EXPECT_EQ(entry->clap_version.minor, 1u);
  EXPECT_EQ(entry->clap_version.revision, 7u);
  const clap_plugin_factory* factory = library_->factory;
  ASSERT_EQ(factory->get_plugin_count(factory), kTpClapPluginCount);
  // Valid indexes run from 0 to count - 1, so the count itself is the first index that must give
  // null.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, kTpClapPluginCount), nullptr);
  for (uint32_t index = 0; index < kTpClapPluginCount; ++index) {
    SCOPED_TRACE(index);
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, index);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->clap_version.major, 1u);
    EXPECT_STREQ(descriptor->id, kTpClapIds[index]);
    EXPECT_STREQ(descriptor->name, kTpClapNames[index]);
    EXPECT_STREQ(descriptor->vendor, kTpClapVendor);
    EXPECT_STREQ(descriptor->version, kTpClapVersion);
    EXPECT_NE(descriptor->description, nullptr);
    // The synth alone is an instrument and the others alone are effects, so each descriptor
    // carries exactly one of the two features.
    EXPECT_EQ(HasFeature(descriptor, "instrument"), index == kTpClapSynthIndex);
    EXPECT_EQ(HasFeature(descriptor, "audio-effect"), index != kTpClapSynthIndex);
    // The object a factory makes points back at its descriptor.
    const clap_plugin* plugin = Make(index);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->desc, descriptor);
  }
  EXPECT_EQ(factory->create_plugin(factory, &host_.host, "com.kestel.test.none"), nullptr);
  EXPECT_NE(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr);
  EXPECT_EQ(entry->get_factory("clap.unknown-factory"), nullptr);
  // The switch makes the entry hold back its plug-in factory. library_->factory was fetched in
  // SetUp and is not affected, so TearDown still sends its deinit.
  shared_->nullFactory = 1;
  EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  shared_->nullFactory = 0;
}

// The entry's own count of init and deinit, and a refused init.
TEST_P(TpClap, EntryCountsItsInitAndDeinitAndRefusesWhenTold) {
  // SetUp has already called init once, so the counts are compared with their values from here and
  // not with zero.
  const int32_t inits = shared_->entryInits, deinits = shared_->entryDeinits;
  // The library has to be uninitialised before the attempts below, as an init on top of an init is
  // a fault of its own.
  library_->entry->deinit();
  EXPECT_EQ(shared_->entryDeinits, deinits + 1);
  shared_->failEntryInit = 1;
  EXPECT_FALSE(library_->entry->init(TestClapPluginPath(GetParam()).c_str()));
  shared_->failEntryInit = 0;
  {
    // The same refusal asked for through the environment. The block ends the setting before the
    // next init, which has to succeed.
    ScopedEnv refuse(kTpClapFailInitEnv, "1");
    EXPECT_FALSE(library_->entry->init(TestClapPluginPath(GetParam()).c_str()));
  }
  EXPECT_TRUE(library_->entry->init(TestClapPluginPath(GetParam()).c_str()));
  // Refused attempts count as well: one refused by the switch, one by the environment and one that
  // succeeded make 3.
  EXPECT_EQ(shared_->entryInits, inits + 3);
  // A second init without deinit, and a deinit while an instance lives, are
  // the host's faults the library counts.
  const int32_t errors = shared_->protocolErrors;
  EXPECT_TRUE(library_->entry->init(TestClapPluginPath(GetParam()).c_str()));
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  library_->entry->deinit();
  // One fault for the init on top of an init and one for the deinit while the plug-in lives;
  // making the plug-in in between adds none.
  EXPECT_EQ(shared_->protocolErrors, errors + 2);
  // Leaves the entry initialised again, so that the deinit sent by TearDown has an init to match.
  EXPECT_TRUE(library_->entry->init(TestClapPluginPath(GetParam()).c_str()));
  Release(plugin);
  // The faults above were intended, so they become the new baseline that TearDown compares with.
  errorsBefore_ = shared_->protocolErrors;
}

struct PortsCase {
  uint32_t index;
  uint32_t audioInputs;
  // The id of the input port whose buffer the output may share: 0 for the effects, whose input has
  // that id, and CLAP_INVALID_ID for the synth, which has no audio input.
  uint32_t outputInPlacePair;
  uint32_t noteInputs, noteOutputs;
};
constexpr PortsCase kPortsCases[] = {
    {kTpClapSynthIndex, 0, CLAP_INVALID_ID, 1, 0},
    {kTpClapGainIndex, 1, 0, 0, 0},
    {kTpClapThirdIndex, 1, 0, 0, 1},
};

TEST_P(TpClap, ExtensionsAnswerPerPlugin) {
  for (const PortsCase& expected : kPortsCases) {
    SCOPED_TRACE(expected.index);
    const clap_plugin* plugin = Make(expected.index);
    ASSERT_NE(plugin, nullptr);
    for (const char* id : {CLAP_EXT_PARAMS, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_STATE,
                           CLAP_EXT_LATENCY, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_PRESET_LOAD})
      EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
    // Ids which both variants must refuse: three real extensions that the test plug-in does not
    // have, and one that does not exist.
    for (const char* id : {CLAP_EXT_QUICK_CONTROLS, CLAP_EXT_POSIX_FD_SUPPORT, CLAP_EXT_THREAD_POOL, "clap.unknown"})
      EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << id;
    // The gui extension is the one answer that depends on the variant, so its presence is compared
    // with the test parameter.
    EXPECT_EQ(plugin->get_extension(plugin, CLAP_EXT_GUI) != nullptr, GetParam());

    const auto* audio = Extension<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
    // A fatal check, since the count decides whether input port 0 is asked for below.
    ASSERT_EQ(audio->count(plugin, true), expected.audioInputs);
    ASSERT_EQ(audio->count(plugin, false), 1u);
    clap_audio_port_info port;
    ASSERT_TRUE(audio->get(plugin, 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
    // Only the main-port bit is looked at; other flags may be set without failing the test.
    EXPECT_EQ(port.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(port.in_place_pair, expected.outputInPlacePair);
    if (expected.audioInputs > 0) {
      clap_audio_port_info input;
      ASSERT_TRUE(audio->get(plugin, 0, true, &input));
      // The pairing has to hold from both sides, each port naming the other, or a host could not
      // use one buffer for both.
      EXPECT_EQ(input.in_place_pair, port.id);
      EXPECT_EQ(port.in_place_pair, input.id);
    }
    // There is one output port, so index 1 is the first that must be refused.
    EXPECT_FALSE(audio->get(plugin, 1, false, &port));

    const auto* notes = Extension<clap_plugin_note_ports>(plugin, CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ(notes->count(plugin, true), expected.noteInputs);
    EXPECT_EQ(notes->count(plugin, false), expected.noteOutputs);
    for (bool isInput : {true, false}) {
      clap_note_port_info info;
      // Without a port in this direction there is nothing to ask for. The gain plug-in is passed
      // over both ways, the synth for its outputs and the third plug-in for its inputs.
      if (notes->count(plugin, isInput) == 0) continue;
      ASSERT_TRUE(notes->get(plugin, 0, isInput, &info));
      // An exact match: a dialect added or dropped would change which note events a host may send.
      EXPECT_EQ(info.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
      EXPECT_NE(info.name[0], '\0');
    }
    EXPECT_EQ(Extension<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY)->get(plugin), 0u);
  }
}

// A careless plug-in's answers, for the host's tests of them.
TEST_P(TpClap, MalformedAnswersLackWhatTheyShould) {
  // The switch acts on answers given while it is set. The tables checked here have holes where a
  // host would expect functions, so the tests may only look at them and not call through them.
  shared_->malformed = 1;
  const clap_plugin_descriptor* descriptor = library_->factory->get_plugin_descriptor(library_->factory, 1);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_STREQ(descriptor->id, kTpClapIds[1]);
  EXPECT_EQ(descriptor->name, nullptr);
  EXPECT_EQ(descriptor->vendor, nullptr);
  EXPECT_EQ(descriptor->features, nullptr);
  EXPECT_STREQ(descriptor->version, "1.x");
  // Made while the switch is set, so its desc has to be the malformed descriptor fetched above.
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  EXPECT_EQ(plugin->desc, descriptor);
  EXPECT_EQ(Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS)->get_info, nullptr);
  EXPECT_EQ(Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS)->flush, nullptr);
  EXPECT_EQ(Extension<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS)->get, nullptr);
  EXPECT_EQ(Extension<clap_plugin_state>(plugin, CLAP_EXT_STATE)->load, nullptr);
  EXPECT_EQ(Extension<clap_plugin_timer_support>(plugin, CLAP_EXT_TIMER_SUPPORT)->on_timer, nullptr);
  if (GetParam()) EXPECT_EQ(Extension<clap_plugin_gui>(plugin, CLAP_EXT_GUI)->is_api_supported, nullptr);
  shared_->malformed = 0;
  // The same instance gives a whole table again once the switch is off, so the holes belong to the
  // answer and not to the plug-in.
  EXPECT_NE(Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS)->get_info, nullptr);
  EXPECT_STREQ(library_->factory->get_plugin_descriptor(library_->factory, 1)->name, kTpClapNames[1]);
}

TEST_P(TpClap, GuiAnswersWithoutAWindow) {
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  const auto* gui = Extension<clap_plugin_gui>(plugin, CLAP_EXT_GUI);
  if (!GetParam()) {
    EXPECT_EQ(gui, nullptr);
    return;
  }
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
  EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(plugin, "win32", false));
  uint32_t width = 0, height = 0;
  // Before create there is no editor to measure, so get_size has to refuse.
  EXPECT_FALSE(gui->get_size(plugin, &width, &height));
  // Refused for the same unknown window system that is_api_supported turned down, so the two
  // answers agree.
  EXPECT_FALSE(gui->create(plugin, "win32", false));
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(gui->get_size(plugin, &width, &height));
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(height, 300u);
  clap_window window = {};
  window.api = CLAP_WINDOW_API_X11;
  // An arbitrary number for which no window is made here; set_parent, show and hide are expected
  // to answer true all the same.
  window.x11 = 0x1234;
  EXPECT_TRUE(gui->set_parent(plugin, &window));
  EXPECT_TRUE(gui->show(plugin));
  EXPECT_TRUE(gui->hide(plugin));
  gui->destroy(plugin);
  // The refused create must not have been counted, or there would be one create more than there
  // are destroys.
  EXPECT_EQ(shared_->guiCreates, shared_->guiDestroys);
}

TEST_P(TpClap, ParametersDescribeConvertAndFlush) {
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  const auto* params = Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  ASSERT_EQ(params->count(plugin), kTpClapParamCount);
  struct Expected {
    uint32_t id;
    uint32_t flags;
    // fallback is the parameter's default, which a fresh instance must also report as its current
    // value.
    double minimum, maximum, fallback;
  };
  const Expected expected[kTpClapParamCount] = {
      {kTpClapGainParam, CLAP_PARAM_IS_AUTOMATABLE, 0, 2, 1},
      {kTpClapStepsParam, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE, 0, 10, 5},
      {kTpClapHiddenParam, CLAP_PARAM_IS_HIDDEN, 0, 1, 0.25},
      {kTpClapSwitchParam, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE, 0, 1, 1},
  };
  for (uint32_t index = 0; index < kTpClapParamCount; ++index) {
    clap_param_info info;
    ASSERT_TRUE(params->get_info(plugin, index, &info));
    EXPECT_EQ(info.id, expected[index].id);
    EXPECT_EQ(info.flags, expected[index].flags);
    // CLAP leaves the cookie optional, but the test plug-in promises one for each of its
    // parameters.
    EXPECT_NE(info.cookie, nullptr);
    EXPECT_NE(info.name[0], '\0');
    EXPECT_EQ(info.min_value, expected[index].minimum);
    EXPECT_EQ(info.max_value, expected[index].maximum);
    EXPECT_EQ(info.default_value, expected[index].fallback);
    EXPECT_EQ(Value(plugin, info.id), expected[index].fallback);
  }
  clap_param_info info;
  EXPECT_FALSE(params->get_info(plugin, kTpClapParamCount, &info));
  double value = 0;
  // No parameter has the id 999, so the read has to be refused rather than answered with some
  // value.
  EXPECT_FALSE(params->get_value(plugin, 999, &value));

  struct TextCase {
    uint32_t id;
    double value;
    const char* text;
  };
  // Each pair is converted both ways. The numbers are exact in binary and survive the two decimals
  // shown, so the value read back can be compared for equality.
  for (const TextCase& c : {TextCase{kTpClapStepsParam, 7, "7"}, TextCase{kTpClapSwitchParam, 1, "On"},
                            TextCase{kTpClapSwitchParam, 0, "Off"}, TextCase{kTpClapGainParam, 0.5, "0.50"}}) {
    char text[32];
    ASSERT_TRUE(params->value_to_text(plugin, c.id, c.value, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    ASSERT_TRUE(params->text_to_value(plugin, c.id, c.text, &value));
    EXPECT_EQ(value, c.value);
  }
  char text[32];
  ASSERT_TRUE(params->value_to_text(plugin, kTpClapSwitchParam, 0.5, text, sizeof text));
  // A switch has two texts only, and the halfway value 0.5 counts as on.
  EXPECT_STREQ(text, "On");
  EXPECT_FALSE(params->text_to_value(plugin, kTpClapStepsParam, "seven", &value));
  EXPECT_FALSE(params->value_to_text(plugin, 999, 1, text, sizeof text));

  // flush applies value events in order; a value out of range is held at the range's end.
  const clap_event_param_value first = ParamEvent(kTpClapStepsParam, 3), second = ParamEvent(kTpClapStepsParam, 8),
                               beyond = ParamEvent(kTpClapGainParam, 9);
  InputEvents events;
  // The header is the first member of each event, so a header pointer leads the plug-in to the
  // whole record. The three events are locals that outlive the flush.
  events.events = {&first.header, &second.header, &beyond.header};
  params->flush(plugin, &events.queue, &kNoOutput);
  // The values 3 and then 8 were sent; a plug-in that applied them in another order, or only the
  // first, would show 3.
  EXPECT_EQ(Value(plugin, kTpClapStepsParam), 8);
  // The gain runs from 0 to 2, so the 9 sent ends as 2 and is neither stored as it came nor
  // ignored.
  EXPECT_EQ(Value(plugin, kTpClapGainParam), 2);
}

// One processing run of the plug-in: activated, started, blocks, stopped, deactivated.
class ProcessingRun {
 public:
  // The same frame count sizes the buffers, is announced as the largest block and is used for
  // every block, so the plug-in never gets more than it was told.
  ProcessingRun(const clap_plugin* plugin, uint32_t frames) : plugin_(plugin), frames_(frames) {
    for (auto* buffers : {&in_, &out_})
      for (auto& channel : *buffers) channel.assign(frames, 0.0f);
    // Taken after assign has allocated the samples; an earlier pointer would not lead to them.
    inPointers_[0] = in_[0].data(), inPointers_[1] = in_[1].data();
    outPointers_[0] = out_[0].data(), outPointers_[1] = out_[1].data();
    EXPECT_TRUE(plugin->activate(plugin, 48000, 1, frames));
    EXPECT_TRUE(plugin->start_processing(plugin));
  }
  ~ProcessingRun() {
    // The reverse of the constructor's order. The plug-in is still used here, so it must not be
    // destroyed before the run has ended.
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
  }
  // One block; with inPlace the output buffers are the input's.
  std::vector<std::vector<float>>& Block(const std::vector<const clap_event_header*>& events, bool inPlace = false) {
    InputEvents queue;
    queue.events = events;
    const clap_audio_buffer input = {inPointers_, nullptr, 2, 0, 0};
    // In place, input and output carry the same channel pointers, so the plug-in reads and writes
    // the same samples.
    clap_audio_buffer output = {inPlace ? inPointers_ : outPointers_, nullptr, 2, 0, 0};
    // A steady time of -1 means that none is kept, and the null transport that there is no song
    // position.
    const clap_process process = {-1, frames_, nullptr, &input, &output, 1, 1, &queue.queue, &kNoOutput};
    // Only CONTINUE is accepted: a plug-in that asks to sleep or reports a tail fails here, though
    // both are valid CLAP answers.
    EXPECT_EQ(plugin_->process(plugin_, &process), CLAP_PROCESS_CONTINUE);
    // The buffers are reused without clearing, so the result has to be read or copied before the
    // next block, and a plug-in that writes nothing leaves the last block's samples showing.
    return inPlace ? in_ : out_;
  }
  // Writable, so that a test can fill it before Block. An in-place block overwrites it.
  std::vector<std::vector<float>>& Input() { return in_; }

 private:
  const clap_plugin* plugin_;
  uint32_t frames_;
  // Two channels each, empty until the constructor gives them their length.
  std::vector<std::vector<float>> in_{2}, out_{2};
  // These point into the samples of in_ and out_, which must therefore not be resized during the
  // run.
  float* inPointers_[2] = {};
  float* outPointers_[2] = {};
};

clap_event_midi MidiNoteOn(uint32_t time, uint8_t key, uint8_t velocity) {
  clap_event_midi event = {};
  event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  // 0x90 is a MIDI note-on for the first channel; key and velocity follow as raw 7-bit values from
  // 0 to 127.
  event.data[0] = 0x90, event.data[1] = key, event.data[2] = velocity;
  return event;
}
clap_event_note ClapNoteOn(uint32_t time, int16_t key, double velocity) {
  clap_event_note event = {};
  event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  event.note_id = -1, event.port_index = 0, event.channel = 0, event.key = key;
  // A velocity from 0 to 1, unlike the raw byte of the MIDI event, so callers divide by 127
  // themselves.
  event.velocity = velocity;
  return event;
}

// The synth writes tp_synth's impulse, velocity / 127 on both channels, at
// each note-on's frame plus its latency, whichever dialect the note came in.
TEST_P(TpClap, SynthWritesAnImpulseAtEveryNoteOn) {
  for (int32_t latency : {0, 40}) {
    SCOPED_TRACE(latency);
    // The plug-in takes its latency when it is made: the setting is put back to -1 straight after
    // Make, and the plug-in still has to report the value it was made with.
    shared_->latency = latency;
    const clap_plugin* plugin = Make(kTpClapSynthIndex);
    shared_->latency = -1;
    EXPECT_EQ(Extension<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY)->get(plugin), uint32_t(latency));
    constexpr uint32_t kFrames = 64;
    std::vector<float> left, right;
    {
      // The inner block ends the run, whose destructor stops and deactivates the plug-in, before
      // Release destroys it.
      ProcessingRun run(plugin, kFrames);
      const clap_event_midi midi = MidiNoteOn(10, 60, 100);
      const clap_event_note note = ClapNoteOn(30, 62, 64 / 127.0);
      // The second block has no events; it collects the impulses that the latency pushes past the
      // first.
      for (int32_t block = 0; block < 2; ++block) {
        const auto& out = block == 0 ? run.Block({&midi.header, &note.header}) : run.Block({});
        left.insert(left.end(), out[0].begin(), out[0].end());
        right.insert(right.end(), out[1].begin(), out[1].end());
      }
    }
    std::vector<float> expected(2 * kFrames, 0.0f);
    expected[size_t(10 + latency)] = float(100) / 127.0f;
    // With a latency of 40 this is frame 70, which is frame 6 of the second 64-frame block. The
    // plug-in has to carry the impulse over; the other one, at 50, still falls in the first block.
    expected[size_t(30 + latency)] = float(64) / 127.0f;
    // The whole run is compared, so a stray sample anywhere fails as much as a missing impulse.
    EXPECT_EQ(left, expected);
    EXPECT_EQ(right, expected);
    Release(plugin);
  }
}

TEST_P(TpClap, EffectsApplyTheirGainInPlaceAndApart) {
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  ProcessingRun run(plugin, 8);
  // One run serves both passes, so the plug-in has to take whichever buffers each block brings and
  // not remember those of the block before.
  for (bool inPlace : {false, true}) {
    for (auto& channel : run.Input())
      for (size_t i = 0; i < channel.size(); ++i) channel[i] = float(i) * 0.25f;
    // The event is at frame 0, so the new gain holds for the entire block. The ramp goes in steps
    // of 0.25 and is halved, giving 0.875 at frame 7; all of these are exact in a float, so
    // equality can be asked.
    const clap_event_param_value half = ParamEvent(kTpClapGainParam, 0.5);
    const auto& out = run.Block({&half.header}, inPlace);
    for (const auto& channel : out)
      for (size_t i = 0; i < channel.size(); ++i) EXPECT_EQ(channel[i], float(i) * 0.25f * 0.5f) << i;
  }
}

TEST_P(TpClap, ProcessingRefusalsAndOrderFaults) {
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  shared_->failActivate = 1;
  EXPECT_FALSE(plugin->activate(plugin, 48000, 1, 64));
  shared_->failActivate = 0;
  {
    ScopedEnv refuse(kTpClapFailActivateEnv, "1");
    EXPECT_FALSE(plugin->activate(plugin, 48000, 1, 64));
  }
  // Succeeds after two refusals, so a refused activation has to leave the plug-in inactive.
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 64));
  shared_->failStartProcessing = 1;
  EXPECT_FALSE(plugin->start_processing(plugin));
  shared_->failStartProcessing = 0;
  // Refusals made on request are not the host's faults, so the count has not moved yet.
  EXPECT_EQ(shared_->protocolErrors, errorsBefore_);
  // Processing before a start, and a second activation, are counted.
  const clap_process process = {-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, &kNoOutput};
  EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_ERROR);
  // The second activation still answers true; only the fault count shows that it was wrong.
  EXPECT_TRUE(plugin->activate(plugin, 48000, 1, 64));
  // One for processing without a start and one for activating twice.
  EXPECT_EQ(shared_->protocolErrors, errorsBefore_ + 2);
  plugin->deactivate(plugin);
  // Both faults were intended, so TearDown is to compare with the count from here.
  errorsBefore_ = shared_->protocolErrors;
}

TEST_P(TpClap, StateRoundTripsThroughShortReadsAndWritesAndRefusesBadBlobs) {
  const clap_plugin* source = Make(kTpClapGainIndex);
  const auto* params = Extension<clap_plugin_params>(source, CLAP_EXT_PARAMS);
  const clap_event_param_value gain = ParamEvent(kTpClapGainParam, 1.5), steps = ParamEvent(kTpClapStepsParam, 9);
  InputEvents events;
  events.events = {&gain.header, &steps.header};
  params->flush(source, &events.queue, &kNoOutput);
  // Keeps the default step, so the state is written and later read back one byte a call.
  ByteStream stream;
  ASSERT_TRUE(Extension<clap_plugin_state>(source, CLAP_EXT_STATE)->save(source, &stream.out));
  // The size is fixed by the format: a header and one record of equal size for each parameter.
  ASSERT_EQ(stream.bytes.size(), kTpClapStateHeaderSize + kTpClapParamCount * kTpClapStateValueSize);

  const clap_plugin* target = Make(kTpClapGainIndex);
  const auto* state = Extension<clap_plugin_state>(target, CLAP_EXT_STATE);
  ASSERT_TRUE(state->load(target, &stream.in));
  EXPECT_EQ(Value(target, kTpClapGainParam), 1.5);
  EXPECT_EQ(Value(target, kTpClapStepsParam), 9);

  // Each damaged blob is refused and leaves the values as they were.
  const std::vector<uint8_t> good = stream.bytes;
  // Gives a copy of the good blob with a single byte changed, so each case differs from a loadable
  // state in one place.
  auto with = [&good](size_t at, uint8_t byte) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  std::vector<uint8_t> longer = good, shorter = good, beyond = good;
  longer.push_back(0);
  shorter.pop_back();
  // The steps parameter ends at 10, so this is just out of range.
  const double tooLarge = 11;
  // Skips the header and the first record, then 4 bytes of the second, to reach the 8-byte value
  // of the steps parameter.
  memcpy(beyond.data() + kTpClapStateHeaderSize + kTpClapStateValueSize + 4, &tooLarge, 8);
  const std::vector<std::vector<uint8_t>> damaged = {
      {}, longer, shorter, with(0, 'X'), with(4, 2), with(8, 5), with(8, 3), with(kTpClapStateHeaderSize, 0x7F), beyond,
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    ByteStream bad;
    bad.bytes = damaged[i];
    // Five bytes a call, so that reads break off in the middle of fields and a refusal cannot
    // depend on getting the blob whole.
    bad.step = 5;
    EXPECT_FALSE(state->load(target, &bad.in));
    // The values of the good load have to stand after every refusal, since the same target is used
    // for all the blobs.
    EXPECT_EQ(Value(target, kTpClapGainParam), 1.5);
    EXPECT_EQ(Value(target, kTpClapStepsParam), 9);
  }
}

TEST_P(TpClap, TimersGoThroughTheHostsTimerSupport) {
  const clap_plugin* plugin = Make(kTpClapGainIndex);
  // A function of the library that makes it call the host, so that the test decides when each host
  // function is used.
  auto call = library_->Symbol<TpClapCallHostProc>(kTpClapCallHostSymbol);
  ASSERT_NE(call, nullptr);
  uint32_t id = 0;
  EXPECT_TRUE(call(kTpClapRegisterTimer, 20, 0, &id));
  EXPECT_EQ(id, 7u);
  EXPECT_FALSE(call(kTpClapRegisterTimer, 20, 0, &id));
  // The host counts the refused attempt as well, so 2 stands beside a single timer held.
  EXPECT_EQ(host_.registrations, 2);
  const int32_t calls = shared_->timerCalls;
  // The test host runs no clock; the test plays the timer's tick itself, with the id the host gave
  // out.
  Extension<clap_plugin_timer_support>(plugin, CLAP_EXT_TIMER_SUPPORT)->on_timer(plugin, 7);
  EXPECT_EQ(shared_->timerCalls, calls + 1);
  EXPECT_TRUE(call(kTpClapUnregisterTimer, 7, 0, nullptr));
  EXPECT_EQ(host_.timers, 0);
  EXPECT_TRUE(call(kTpClapRequestCallback, 0, 0, nullptr));
  EXPECT_EQ(host_.callbacks, 1);
  EXPECT_TRUE(call(kTpClapMarkDirty, 0, 0, nullptr));
  EXPECT_EQ(host_.dirty, 1);
  // Extensions the host lacks answer false.
  EXPECT_FALSE(call(kTpClapIsMainThread, 0, 0, nullptr));
  EXPECT_FALSE(call(kTpClapRescanParams, CLAP_PARAM_RESCAN_ALL, 0, nullptr));
  // A period in the environment registers at init.
  ScopedEnv period(kTpClapTimerEnv, "15");
  // Made after the variable is set, as the period is read at init. The earlier timer has been
  // unregistered, so the host, which allows only one, can grant this one.
  Make(kTpClapSynthIndex);
  EXPECT_EQ(host_.timers, 1);
}

// An indexer of the test's own, keeping what the provider declares.
struct TestIndexer {
  clap_preset_discovery_indexer indexer = {};
  std::vector<std::string> extensions;
  std::vector<std::pair<uint32_t, std::string>> locations;
  TestIndexer() {
    // Set by position, with this object as indexer_data, so the callbacks can reach it and it must
    // stay in place while the provider lives.
    indexer = {kClapHostVersion, "Test", "Kestel Tests", "", "1", this, &Filetype, &Location, &Soundpack, &Extension};
  }
  static TestIndexer* Of(const clap_preset_discovery_indexer* indexer) {
    return static_cast<TestIndexer*>(indexer->indexer_data);
  }
  static bool Filetype(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_filetype* type) {
    // The text is copied, so it can be checked whatever the provider does with its own record
    // afterwards.
    Of(indexer)->extensions.push_back(type->file_extension);
    return true;
  }
  static bool Location(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_location* at) {
    Of(indexer)->locations.emplace_back(at->kind, at->location);
    return true;
  }
  // Sound packs are declined and no extensions are offered, so a provider has to manage with file
  // types and locations alone.
  static bool Soundpack(const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return false; }
  static const void* Extension(const clap_preset_discovery_indexer*, const char*) { return nullptr; }
};
struct TestReceiver {
  clap_preset_discovery_metadata_receiver receiver = {};
  std::vector<std::string> presets;
  std::vector<std::string> pluginIds;
  int32_t errors = 0;
  TestReceiver() {
    // Set by position, in the order of CLAP's receiver record. The callbacks whose data is not
    // checked are empty functions and not null, so that a provider can call any of them.
    receiver = {this,
                [](const clap_preset_discovery_metadata_receiver* r, int32_t, const char*) { ++Of(r)->errors; },
                [](const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key) {
                  // Name and key are joined by a bar. Either may be absent and then reads
                  // "(null)", so a preset with neither gives "(null)|(null)".
                  Of(r)->presets.push_back(std::string(name != nullptr ? name : "(null)") + "|" +
                                           (key != nullptr ? key : "(null)"));
                  // True asks the provider to go on and give the rest of this preset's data.
                  return true;
                },
                [](const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id) {
                  Of(r)->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
                },
                [](const clap_preset_discovery_metadata_receiver*, const char*) {},
                [](const clap_preset_discovery_metadata_receiver*, uint32_t) {},
                [](const clap_preset_discovery_metadata_receiver*, const char*) {},
                [](const clap_preset_discovery_metadata_receiver*, const char*) {},
                [](const clap_preset_discovery_metadata_receiver*, uint64_t, uint64_t) {},
                [](const clap_preset_discovery_metadata_receiver*, const char*) {},
                [](const clap_preset_discovery_metadata_receiver*, const char*, const char*) {}};
  }
  static TestReceiver* Of(const clap_preset_discovery_metadata_receiver* receiver) {
    return static_cast<TestReceiver*>(receiver->receiver_data);
  }
};

TEST_P(TpClap, PresetDiscoveryDeclaresItsFolderAndPresetLoadTellsTheHost) {
  // Each variant has a folder of its own, so neither finds files that the other wrote.
  const std::string folder = MakeTestFolder(GetParam() ? "presets_gui" : "presets");
  // Lines such as 100=1.25 give a parameter id and its value: the checks at the end expect 1.25
  // for the gain and 2 for the steps.
  WriteFileBytes(folder + "/bright.tpcp", "name=Bright\nkey=bright-1\n100=1.25\n200=2\n");
  WriteFileBytes(folder + "/plain.tpcp", "300=0.75\n");
  ScopedEnv presets(kTpClapPresetDirEnv, folder);

  const auto* factory = static_cast<const clap_preset_discovery_factory*>(
      library_->entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->count(factory), 1u);
  const clap_preset_discovery_provider_descriptor* descriptor = factory->get_descriptor(factory, 0);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_STREQ(descriptor->id, kTpClapProviderId);
  TestIndexer indexer;
  const clap_preset_discovery_provider* provider = factory->create(factory, &indexer.indexer, descriptor->id);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->desc, descriptor);
  // The provider declares its file types and locations to the indexer during init, so the
  // indexer's lists are read only after it.
  ASSERT_TRUE(provider->init(provider));
  EXPECT_EQ(indexer.extensions, std::vector<std::string>{kTpClapPresetExtension});
  ASSERT_EQ(indexer.locations.size(), 1u);
  EXPECT_EQ(indexer.locations[0].first, CLAP_PRESET_DISCOVERY_LOCATION_FILE);
  EXPECT_EQ(indexer.locations[0].second, folder);

  TestReceiver receiver;
  for (const char* name : {"/bright.tpcp", "/plain.tpcp"})
    EXPECT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, (folder + name).c_str(),
                                       &receiver.receiver));
  EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, (folder + "/none.tpcp").c_str(),
                                      &receiver.receiver));
  EXPECT_EQ(receiver.presets, (std::vector<std::string>{"Bright|bright-1", "(null)|(null)"}));
  // Two ids for two presets: each file names the plug-in it is for.
  EXPECT_EQ(receiver.pluginIds.size(), 2u);
  // From the missing file alone; the failure has to reach the receiver as well as the return
  // value.
  EXPECT_EQ(receiver.errors, 1);
  provider->destroy(provider);

  const clap_plugin* plugin = Make(kTpClapSynthIndex);
  const auto* load = Extension<clap_plugin_preset_load>(plugin, CLAP_EXT_PRESET_LOAD);
  const std::string bright = folder + "/bright.tpcp";
  ASSERT_TRUE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, bright.c_str(), "bright-1"));
  // The leading 0 is the kind, CLAP_PRESET_DISCOVERY_LOCATION_FILE. The plug-in has to hand
  // location and key back just as it got them.
  EXPECT_EQ(host_.loaded, std::vector<std::string>{"0 " + bright + " bright-1"});
  EXPECT_EQ(Value(plugin, kTpClapGainParam), 1.25);
  EXPECT_EQ(Value(plugin, kTpClapStepsParam), 2);
  EXPECT_FALSE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, (folder + "/none.tpcp").c_str(),
                                   nullptr));
  // The missing file is reported to the host as an error, and the count below shows that it is not
  // reported as loaded too.
  EXPECT_EQ(host_.presetErrors.size(), 1u);
  EXPECT_EQ(host_.loaded.size(), 1u);
}

// Runs every TpClap test twice, for false and for true, and ends the test names in NoGui or Gui.
INSTANTIATE_TEST_SUITE_P(Variants, TpClap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gui" : "NoGui"; });

// --- A packaged CLAP plug-in ---------------------------------------------------

// One packaged library driven through our records: its descriptor, every
// parameter's information and value, every audio port, a block of silence
// with a parameter event (which a compressor keeps silent), and its state.
void DrivePackagedLibrary(const std::string& path, bool keepsSilence) {
  // Left loaded: two of them keep a block in their own globals for the
  // process's life, which would read as lost once the library is gone.
  ClapLibrary library(path, false);
  // A fatal check leaves only this function, so the caller still goes on to the next library.
  ASSERT_NE(library.factory, nullptr);
  EXPECT_EQ(library.entry->clap_version.major, 1u);
  const uint32_t count = library.factory->get_plugin_count(library.factory);
  ASSERT_GE(count, 1u);
  const clap_plugin_descriptor* descriptor = library.factory->get_plugin_descriptor(library.factory, 0);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->clap_version.major, 1u);
  ASSERT_NE(descriptor->id, nullptr);
  ASSERT_NE(descriptor->name, nullptr);
  EXPECT_NE(descriptor->name[0], '\0');
  // Their versions are empty: the text is there, its form is the plug-in's.
  ASSERT_NE(descriptor->version, nullptr);
  EXPECT_TRUE(HasFeature(descriptor, "audio-effect"));

  // Declared after the library and so destroyed before it; the plug-in keeps a pointer to this
  // host until its destroy at the end.
  TestHost host;
  const clap_plugin* plugin = library.factory->create_plugin(library.factory, &host.host, descriptor->id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  EXPECT_EQ(plugin->desc, descriptor);

  const auto* params = Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  ASSERT_NE(params, nullptr);
  ASSERT_NE(params->flush, nullptr);
  const uint32_t paramCount = params->count(plugin);
  for (uint32_t index = 0; index < paramCount; ++index) {
    clap_param_info info;
    // Filled with 0xEE so that a field the plug-in does not write shows as nonsense and cannot
    // pass as zero.
    memset(&info, 0xEE, sizeof info);
    ASSERT_TRUE(params->get_info(plugin, index, &info));
    EXPECT_NE(info.name[0], '\0') << index;
    // strnlen gives the full size when there is no terminator, so a result below it proves that
    // the text ends inside its array.
    EXPECT_LT(strnlen(info.name, CLAP_NAME_SIZE), size_t(CLAP_NAME_SIZE));
    EXPECT_LT(strnlen(info.module, CLAP_PATH_SIZE), size_t(CLAP_PATH_SIZE));
    EXPECT_LE(info.min_value, info.default_value) << info.name;
    EXPECT_LE(info.default_value, info.max_value) << info.name;
    // If the plug-in answers true but writes nothing, the NAN stays and fails both range
    // comparisons below.
    double value = NAN;
    ASSERT_TRUE(params->get_value(plugin, info.id, &value)) << info.name;
    EXPECT_TRUE(value >= info.min_value && value <= info.max_value) << info.name << " " << value;
    char text[64] = {};
    EXPECT_TRUE(params->value_to_text(plugin, info.id, value, text, sizeof text)) << info.name;
  }

  // Every port gets its buffers (a side-chain input too), silent; the
  // outputs start at 1 to show that the plug-in wrote them.
  constexpr uint32_t kFrames = 256;
  const auto* audio = Extension<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(audio, nullptr);
  std::vector<std::vector<float>> samples;
  std::vector<std::vector<float*>> pointers;
  std::vector<clap_audio_buffer> buffers[2];
  for (bool isInput : {true, false}) {
    const uint32_t ports = audio->count(plugin, isInput);
    ASSERT_GE(ports, 1u);
    for (uint32_t index = 0; index < ports; ++index) {
      clap_audio_port_info port;
      memset(&port, 0xEE, sizeof port);
      ASSERT_TRUE(audio->get(plugin, index, isInput, &port));
      // A count outside 1 to 8 points to a record read at wrong offsets, and stopping here keeps
      // such a number from sizing the buffers.
      ASSERT_TRUE(port.channel_count >= 1 && port.channel_count <= 8) << port.channel_count;
      EXPECT_LT(strnlen(port.name, CLAP_NAME_SIZE), size_t(CLAP_NAME_SIZE));
      EXPECT_TRUE(port.in_place_pair == CLAP_INVALID_ID || port.in_place_pair < 8 || port.in_place_pair == port.id);
      // The type may be null, as CLAP allows for a port that is neither mono nor stereo; a given
      // type must be one of these two.
      if (port.port_type != nullptr)
        EXPECT_TRUE(strcmp(port.port_type, CLAP_PORT_MONO) == 0 || strcmp(port.port_type, CLAP_PORT_STEREO) == 0);
      pointers.emplace_back();
      for (uint32_t channel = 0; channel < port.channel_count; ++channel) {
        samples.emplace_back(kFrames, isInput ? 0.0f : 1.0f);
        // The pointer stays good when samples grows: the channel vectors are moved, and a moved
        // vector keeps its storage.
        pointers.back().push_back(samples.back().data());
      }
      // data32 is left null for now and filled in after the loops; the test allows for any number
      // of ports and channels.
      buffers[isInput ? 0 : 1].push_back({nullptr, nullptr, port.channel_count, 0, 0});
    }
  }
  // The pointers are taken once every vector has its place.
  size_t next = 0;
  // Goes through inputs and then outputs, the order in which the pointers were gathered. With two
  // inputs and one output the inputs take entries 0 and 1 and the output takes 2.
  for (auto& side : buffers)
    for (clap_audio_buffer& buffer : side) buffer.data32 = pointers[next++].data();

  // A block of silence through it, with a parameter event, and its state saved.
  ASSERT_TRUE(plugin->activate(plugin, 48000, 1, kFrames));
  ASSERT_TRUE(plugin->start_processing(plugin));
  clap_param_info first = {};
  clap_event_param_value change = {};
  InputEvents events;
  // A library without parameters gets an empty queue.
  if (paramCount > 0) {
    ASSERT_TRUE(params->get_info(plugin, 0, &first));
    // The default value is sent, so the event is read and applied without moving a fresh plug-in
    // away from its settings.
    change = ParamEvent(first.id, first.default_value);
    // The cookie comes from this same instance, as CLAP requires, and lets the plug-in skip the
    // search by id.
    change.cookie = first.cookie;
    events.events = {&change.header};
  }
  const clap_process process = {0, kFrames, nullptr, buffers[0].data(), buffers[1].data(), uint32_t(buffers[0].size()),
                                uint32_t(buffers[1].size()), &events.queue, &kNoOutput};
  // Any answer but an error will do, as packaged plug-ins may ask to sleep after silence.
  EXPECT_NE(plugin->process(plugin, &process), CLAP_PROCESS_ERROR);
  float loudest = 0;
  bool finite = true;
  for (const clap_audio_buffer& buffer : buffers[1])
    for (uint32_t channel = 0; channel < buffer.channel_count; ++channel)
      for (uint32_t frame = 0; frame < kFrames; ++frame) {
        // Kept apart from the loudest sample because std::max, as called below, passes over a NaN
        // and would hide it.
        finite = finite && std::isfinite(buffer.data32[channel][frame]);
        loudest = std::max(loudest, std::fabs(buffer.data32[channel][frame]));
      }
  EXPECT_TRUE(finite);
  // The outputs began at 1, so a channel that was not written fails here as well as one that is
  // not silent.
  if (keepsSilence) EXPECT_LT(loudest, 1e-3f);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  const auto* state = Extension<clap_plugin_state>(plugin, CLAP_EXT_STATE);
  // State is optional for a packaged plug-in, so a missing extension is no failure.
  if (state != nullptr) {
    ByteStream stream;
    // Up to 1 MiB a call; short reads and writes are tested with the test plug-in.
    stream.step = 1u << 20;
    EXPECT_TRUE(state->save(plugin, &stream.out));
    EXPECT_TRUE(state->load(plugin, &stream.in));
  }
  plugin->destroy(plugin);
}

// zam-plugins installs CLAP libraries built from the interface's own headers
// (Debian's only CLAP package): what our records read from each must make
// sense field by field.
TEST(PackagedClap, RecordsReadEveryPackagedLibrarySoundly) {
  const std::string folder = "/usr/lib/clap";
  std::vector<std::string> paths;
  std::error_code error;
  // With the error code a missing folder gives an empty range and no exception, so the test is
  // skipped below and does not fail.
  for (const auto& file : std::filesystem::directory_iterator(folder, error))
    if (file.path().extension() == ".clap") paths.push_back(file.path().string());
  if (paths.empty()) GTEST_SKIP() << "no CLAP library in " << folder << " (zam-plugins)";
  // A directory is listed in no fixed order; sorting makes every run go through the libraries
  // alike.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // The slash ties the match to the start of the file name. Only this compressor is held to
    // silence; the outputs of the others just have to be finite.
    DrivePackagedLibrary(path, path.find("/ZamComp.clap") != std::string::npos);
  }
}

}  // namespace
