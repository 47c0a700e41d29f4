// Making an instance from a CLAP library: the library's entry is started
// once however many instances it serves and ended after the last, the
// factory's plug-in is chosen (given, or by the user when the library
// holds several), created and initialised, and the list entry learns the
// plug-in's vendor, category and version. Everything a plug-in answers is
// input: null strings, null tables and odd versions leave the feature off.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "platform/files.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/clap_identity.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/printed_output.h"
#include "plugins/vst2_host.h"

namespace {

// Caps the factory's count before it is narrowed to int32_t, and sizes the name block in
// ChooseDescriptor. A descriptor past index 255 can be neither chosen nor matched.
constexpr int32_t kMaxClapPlugins = 256;
// The name is a Pascal string with its length in byte 0, so the text has one byte less than the
// array.
constexpr size_t kEntryNameLimit = sizeof(PluginListEntry::name) - 1;

// How many instances each started library entry serves; the user-interface
// thread alone creates and releases instances.
struct LibraryUse {
  // The entry's address is the key: instances made from the same loaded library share one row. A
  // row is taken only while its count is above zero.
  const clap_plugin_entry* entry;
  int32_t instances;
};
constexpr int32_t kMaxLibraries = 256;
LibraryUse gLibraryUses[kMaxLibraries];

LibraryUse* FindLibraryUse(const clap_plugin_entry* entry) {
  for (LibraryUse& use : gLibraryUses)
    if (use.entry == entry && use.instances > 0) return &use;
  return nullptr;
}

// Starts the library's entry for its first instance; false when the entry
// refuses.
bool AcquireLibrary(const clap_plugin_entry* entry, const char* path) {
  // A second instance only raises the count; init is not called again for an entry that is already
  // started.
  if (LibraryUse* use = FindLibraryUse(entry)) {
    ++use->instances;
    return true;
  }
  LibraryUse* free = nullptr;
  // The first free row is found before init runs, so an entry that starts has a row from which it
  // can be ended. With a full table the entry is not started at all.
  for (LibraryUse& use : gLibraryUses)
    if (use.instances == 0) free = free != nullptr ? free : &use;
  if (free == nullptr || entry->init == nullptr) return false;
  const CatchPrintedOutput catching;
  bool started = false;
  CallIntoPluginCode([&] { started = entry->init(path); });
  // The row is written only after init has answered true, so a refused entry leaves it free and
  // gets no deinit later.
  if (!started) return false;
  *free = {entry, 1};
  return true;
}

// Ends the library's entry after its last instance.
void ReleaseLibrary(const clap_plugin_entry* entry) {
  LibraryUse* use = FindLibraryUse(entry);
  // The decrement is part of the test: with three instances the count goes to 2 and 1 and returns,
  // and only the step to 0 goes on to deinit. An entry without a row is ignored.
  if (use == nullptr || --use->instances > 0) return;
  use->entry = nullptr;
  if (entry->deinit != nullptr) CallIntoPluginCode([&] { entry->deinit(); });
}

// Gives an empty string when there is no list entry, no file reference or no resolved file; the
// library's init then receives an empty path, not a null pointer.
std::string LibraryPath(const PluginListEntry* listEntry) {
  FileSpec spec = {};
  bool changed = false;
  if (listEntry == nullptr || listEntry->fileReference == 0 ||
      ResolveAliasToSpec(listEntry->fileReference, &spec, &changed) != noErr)
    return {};
  return SpecPath(&spec);
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The descriptor names the user chooses from; -1 when cancelled.
int32_t ChooseDescriptor(const clap_plugin_factory* factory, int32_t count) {
  // Without memory for the names the result is the same -1 as a cancel, and CreateClapInstance
  // reports it as one.
  auto* names = new (std::nothrow) char[kMaxClapPlugins][kPluginChooserNameLimit];
  if (names == nullptr) return -1;
  count = std::min(count, kMaxClapPlugins);
  for (int32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, uint32_t(i));
    // A missing descriptor or name still fills its row with empty text, so the row number stays
    // equal to the factory index that is returned.
    std::snprintf(names[i], kPluginChooserNameLimit, "%s", descriptor != nullptr ? TextOrEmpty(descriptor->name) : "");
  }
  const int32_t chosen = gPluginScreen.ChoosePlugin(names, count);
  delete[] names;
  return chosen;
}

// The factory index a shell selection names: a document keeps the index,
// or the identity of the descriptor that was chosen.
int32_t SelectedIndex(const PluginReference* selection, const clap_plugin_factory* factory, int32_t count) {
  const uint32_t wanted = selection->shellMemberId;
  // A value below the count is taken as an index before identities are tried: with 5 plug-ins, 3
  // is index 3 and 70000 is compared with the identities. At that point the value is at least the
  // count, so the 0 a null descriptor yields cannot match. No match falls back to the first
  // plug-in.
  if (wanted < uint32_t(count)) return int32_t(wanted);
  for (int32_t i = 0; i < count; ++i)
    if (ClapPluginId(factory->get_plugin_descriptor(factory, uint32_t(i))) == wanted) return i;
  return 0;
}

// major × 0x10000 + minor × 0x100 + revision, or false when the text is not
// three numbers that fit.
bool ParseVersion(const char* text, uint32_t* version) {
  int major = -1, minor = -1, revision = -1;
  if (text == nullptr || std::sscanf(text, "%d.%d.%d", &major, &minor, &revision) != 3) return false;
  // The limits keep each number inside its own bits: "2.10.5" gives 0x00020A05, while "1.256.0" is
  // refused because 256 would spill into the major part.
  if (major < 0 || major > 0xFFFF || minor < 0 || minor > 0xFF || revision < 0 || revision > 0xFF) return false;
  *version = uint32_t(major) << 16 | uint32_t(minor) << 8 | uint32_t(revision);
  return true;
}

void MatchCategory(PluginListEntry* listEntry, const char* text) {
  // The first match wins: once the category is non-zero, later texts are skipped. FillListEntry
  // offers the description first, then the features in their order.
  if (listEntry->category != 0 || text == nullptr || text[0] == '\0') return;
  Str255 scratch = {};
  Str255 pascal = {};
  CopyPascalStringMax(CStringToPascal(text), pascal, 255);
  MatchCategoryFromText(listEntry, scratch, pascal);
}

void FillListEntry(PluginListEntry* listEntry, const clap_plugin_descriptor* descriptor,
                   const clap_plugin_descriptor* first) {
  const char* vendor = TextOrEmpty(descriptor->vendor);
  const size_t vendorLength = std::strlen(vendor);
  // The plug-in's own vendor stands in for a vendor part the listing took
  // from the file's folder.
  const size_t wholeLength = std::min<size_t>(listEntry->name[0], kEntryNameLimit);
  // The split counts the leading bytes that hold the vendor and its dash. One that does not lie
  // inside the name counts as no vendor part, and the whole name is kept.
  const size_t split = listEntry->vendorSplit < wholeLength ? listEntry->vendorSplit : 0;
  const size_t nameLength = wholeLength - split;
  // The strict comparison leaves room for the dash. "Folder-Synth" with split 7 and vendor "Acme"
  // becomes "Acme-Synth", length 10, split 5. When the result would not fit, the name stays as it
  // was.
  if (vendorLength > 0 && nameLength + vendorLength < kEntryNameLimit) {
    // Built in a separate array because the kept part is read from the very name being replaced.
    uint8_t name[sizeof listEntry->name] = {};
    name[0] = uint8_t(vendorLength + 1 + nameLength);
    std::memcpy(name + 1, vendor, vendorLength);
    name[1 + vendorLength] = '-';
    std::memcpy(name + 2 + vendorLength, listEntry->name + 1 + split, nameLength);
    std::memcpy(listEntry->name, name, sizeof name);
    // Recording the new split lets a later creation replace this vendor instead of putting another
    // in front of it.
    listEntry->vendorSplit = uint8_t(vendorLength + 1);
  }
  MatchCategory(listEntry, descriptor->description);
  for (const char* const* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
    MatchCategory(listEntry, *feature);
  uint32_t version = 0;
  if (ParseVersion(descriptor->version, &version)) {
    listEntry->optionFlags |= kPluginOptionVendorVersion;
    listEntry->version = version;
  }
  // The identity comes from the factory's first descriptor, not the chosen one, so it does not
  // depend on the user's choice. An identity already there is kept.
  if (listEntry->uniqueId == 0) listEntry->uniqueId = ClapPluginId(first);
}

// A failed creation: what was made is undone, the library's use included.
PluginInstance* Fail(PluginInstance* instance, OSErr status, OSErr* error) {
  // Teardown must come first, as it reads the instance's fields. It copes with a half-made
  // instance by checking each part, and releases the library only when clapEntry was set.
  TeardownClapPlugin(instance);
  DestroyPluginInstance(instance);
  if (error != nullptr) *error = status;
  return nullptr;
}

}  // namespace

uint32_t ClapPluginId(const clap_plugin_descriptor* descriptor) {
  return descriptor != nullptr && descriptor->id != nullptr ? ClapIdentityOfId(descriptor->id) : 0;
}

PluginInstance* CreateClapInstance(const PluginReference* shellSelection, const clap_plugin_entry* entry,
                                   float sampleRate, int32_t listIndex, int32_t blockSize, char* nameBuffer,
                                   PluginListEntry* listEntry, OSErr* error) {
  if (error != nullptr) *error = noErr;
  if (entry == nullptr) {
    if (error != nullptr) *error = kMsgPluginNotLoaded;
    return nullptr;
  }
  auto* instance = new (std::nothrow) PluginInstance();
  if (instance != nullptr && ConstructPluginInstance(instance, sampleRate, nullptr, listIndex, blockSize) == nullptr) {
    // Construction failed, so only the bare allocation is given back here; Fail is for instances
    // that were constructed.
    delete instance;
    instance = nullptr;
  }
  if (instance == nullptr) {
    if (error != nullptr) *error = kErrMemFull;
    return nullptr;
  }
  // The host record has to be filled before create_plugin is handed its address further down.
  FillClapHostRecord(instance);

  const std::string path = LibraryPath(listEntry);
  // clapEntry is still null when this fails, so Fail does not take away a use that belongs to
  // another instance of the library.
  if (!AcquireLibrary(entry, path.c_str())) return Fail(instance, kMsgPluginNotLoaded, error);
  instance->clapEntry = entry;
  const clap_plugin_factory* factory = nullptr;
  if (entry->get_factory != nullptr) {
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
      factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    });
  }
  if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr ||
      factory->create_plugin == nullptr)
    return Fail(instance, kMsgPluginNotLoaded, error);
  uint32_t offered = 0;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { offered = factory->get_plugin_count(factory); });
  // The minimum is taken while the count is unsigned; a huge answer becomes 256 rather than a
  // negative number.
  const auto count = int32_t(std::min<uint32_t>(offered, kMaxClapPlugins));
  if (count <= 0) return Fail(instance, kMsgPluginNotLoaded, error);

  int32_t index = 0;
  // A selection bypasses the chooser, and a single plug-in needs neither: index 0 stands.
  if (shellSelection != nullptr) {
    index = SelectedIndex(shellSelection, factory, count);
  } else if (count > 1) {
    index = ChooseDescriptor(factory, count);
    if (index < 0) return Fail(instance, kErrUserCanceled, error);
  }
  const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, uint32_t(index));
  if (descriptor == nullptr || descriptor->id == nullptr) return Fail(instance, kMsgPluginNotLoaded, error);
  const clap_plugin* plugin = nullptr;
  {
    const CatchPrintedOutput catching;
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
      plugin = factory->create_plugin(factory, &instance->records->hostRecord.host, descriptor->id);
    });
  }
  if (plugin == nullptr) return Fail(instance, kMsgPluginNotLoaded, error);
  // Only a plug-in other than the first publishes a shell identity and its own name; for index 0
  // the shell id and name are left alone here.
  if (index != 0) {
    const uint32_t identity = ClapPluginId(descriptor);
    __atomic_store_n(&gCurrentShellId, int32_t(identity), __ATOMIC_RELAXED);
    instance->shellId = int32_t(identity);
    std::snprintf(instance->name, sizeof instance->name, "%s", TextOrEmpty(descriptor->name));
    // The caller's buffer must hold at least as many bytes as the instance's name field, since the
    // whole field is copied.
    if (nameBuffer != nullptr) std::memcpy(nameBuffer, instance->name, sizeof instance->name);
  }

  // Stored before init is called, so that a plug-in which refuses to initialise is still destroyed
  // by Fail.
  instance->clapPlugin = plugin;
  instance->format = &kClapFormat;
  bool made = false;
  if (plugin->init != nullptr) {
    const CatchPrintedOutput catching;
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { made = plugin->init(plugin); });
  }
  if (!made) return Fail(instance, kMsgPluginNotLoaded, error);
  instance->clapFactoryIndex = index;
  ScanClapPorts(instance, listEntry);
  // Filled only after init has succeeded, so a plug-in that refuses does not change the entry's
  // name or version.
  if (listEntry != nullptr) FillListEntry(listEntry, descriptor, factory->get_plugin_descriptor(factory, 0));
  DiscoverClapPresets(instance);
  return instance;
}

// Undoes creation in reverse: gui and timer, processing, activation, the host's lists, the
// plug-in, and last the library. Fields are cleared on the way, so a second call finds nothing
// left to end.
void TeardownClapPlugin(PluginInstance* instance) {
  if (instance == nullptr) return;
  const clap_plugin* plugin = instance->clapPlugin;
  if (plugin != nullptr) {
    CloseClapGui(instance);
    ForgetClapTimer(instance);
    // A plug-in is never destroyed while it processes or is active.
    const bool processing = instance->clapState == kClapProcessing || instance->clapState == kClapStopRequested;
    if (processing && plugin->stop_processing != nullptr) {
      __atomic_store_n(&instance->clapRequests[kClapRequestStopping], uint8_t(1), __ATOMIC_RELEASE);
      CallIntoPlugin(instance, PluginCallLock::kFree, [&] { plugin->stop_processing(plugin); });
      __atomic_store_n(&instance->clapRequests[kClapRequestStopping], uint8_t(0), __ATOMIC_RELEASE);
    }
    if (instance->clapState >= kClapActive && instance->clapState <= kClapStopped && plugin->deactivate != nullptr)
      CallIntoPlugin(instance, PluginCallLock::kFree, [&] { plugin->deactivate(plugin); });
    instance->clapState = kClapInactive;
  }
  if (instance->uiQueue != nullptr) {
    // ClapEventList has no destructor, so Destroy must free its heap and index before the object
    // itself is deleted.
    instance->uiQueue->Destroy();
    delete instance->uiQueue;
    instance->uiQueue = nullptr;
  }
  delete[] instance->clapInputs;
  delete[] instance->clapOutputs;
  delete[] instance->clapParameters;
  instance->clapInputs = nullptr;
  instance->clapOutputs = nullptr;
  instance->clapParameters = nullptr;
  instance->clapParameterCount = 0;
  if (plugin != nullptr && plugin->destroy != nullptr)
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { plugin->destroy(plugin); });
  instance->clapPlugin = nullptr;
  instance->format = &kNoPluginFormat;
  instance->extGui = nullptr;
  instance->extTimerSupport = nullptr;
  instance->extPosixFdSupport = nullptr;
  instance->extThreadPool = nullptr;
  instance->extPresetLoad = nullptr;
  // The library is released after destroy has returned, because deinit may end the code that
  // destroy runs in.
  if (instance->clapEntry != nullptr) ReleaseLibrary(instance->clapEntry);
  instance->clapEntry = nullptr;
}
