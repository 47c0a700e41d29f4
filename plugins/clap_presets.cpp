// A CLAP library's presets: at creation the library's first preset
// provider is asked, through the host's indexer, where its presets live,
// and every preset it finds there becomes a record of the instance's
// preset list; loading a preset hands its location back to the plug-in,
// which answers when it has loaded one. Discovery runs on the
// user-interface thread, one run at a time.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/pascal_strings.h"
#include "platform/memory.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_scan.h"

namespace {

// Collects a CLAP library's presets into a list and matches later load requests and replies
// against that list. DiscoverPresets clears gRun and creates the provider, whose init declares
// locations through kIndexer; each location then goes to get_metadata, and kReceiver's BeginPreset
// appends one record per preset. The callbacks share gRun, so it has to be filled before the
// provider is called. A record keeps its kind, path and load key in a block of its own, written by
// BeginPreset and read back by ReadLocation for both loading and the plug-in's answer.
constexpr int32_t kMaxLocations = 4;
constexpr size_t kLocationPathSize = 344;
constexpr size_t kExtensionSize = 32;
constexpr int32_t kPresetFolderDepth = 3;
constexpr size_t kPresetNameLimit = 31;

// Holds copies of the declared strings, because discovery reads them after the declaring call has
// returned.
struct DeclaredLocation {
  char path[kLocationPathSize];
  char extension[kExtensionSize];
  uint32_t kind;
};

// The run in progress: the locations the provider declared, the list the
// presets go into and the location being read.
struct DiscoveryRun {
  DeclaredLocation locations[kMaxLocations];
  int32_t locationCount;
  // A file type declared before any location: the locations declared
  // after it take its extension.
  char pendingExtension[kExtensionSize];
  Handle list;
  uint32_t kind;
  const char* location;
  const clap_preset_discovery_provider* provider;
};
// The indexer and receiver tables are constant and carry no data pointer, so the callbacks find
// the run here.
DiscoveryRun gRun;

// Applies to the location declared last, or to pendingExtension while there is none. A second file
// type for the same target replaces the first. A missing extension is stored as empty text, which
// later means no filter.
bool DeclareFiletype(const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype* filetype) {
  if (filetype == nullptr) return false;
  const char* extension = filetype->file_extension != nullptr ? filetype->file_extension : "";
  // An extension of 32 bytes or more is refused, not shortened; that leaves room for the
  // terminator and keeps the strcpy below within its array.
  if (std::strlen(extension) >= kExtensionSize) return false;
  std::strcpy(gRun.locationCount == 0 ? gRun.pendingExtension : gRun.locations[gRun.locationCount - 1].extension,
              extension);
  return true;
}

// Fills the next free slot and counts it last, so a refused location is never read. A fifth
// location is refused, as is a path of 344 bytes or more; a null path is kept as empty text.
bool DeclareLocation(const clap_preset_discovery_indexer*, const clap_preset_discovery_location* location) {
  if (location == nullptr || gRun.locationCount >= kMaxLocations) return false;
  DeclaredLocation& declared = gRun.locations[gRun.locationCount];
  declared = {};
  if (location->location != nullptr) {
    if (std::strlen(location->location) >= kLocationPathSize) return false;
    std::strcpy(declared.path, location->location);
  }
  declared.kind = location->kind;
  std::strcpy(declared.extension, gRun.pendingExtension);
  ++gRun.locationCount;
  return true;
}

bool DeclareSoundpack(const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return false; }
const void* IndexerExtension(const clap_preset_discovery_indexer*, const char*) { return nullptr; }

const clap_preset_discovery_indexer kIndexer = {
    kClapHostVersion, "Kestel", "Tavrel Technology", "https://www.tavrel.com", "7.51", nullptr,
    DeclareFiletype,  DeclareLocation, DeclareSoundpack, IndexerExtension,
};

// The preset's name, or the location's file name without its extension.
void PresetName(const char* name, uint8_t* out) {
  // "/p/Bass.one.xyz" without a given name becomes "Bass.one": the text after the last slash, cut
  // at its last dot. A name such as ".init" stays whole, because its dot is at index 0.
  std::string text = name != nullptr ? name : "";
  if (name == nullptr || name[0] == '\0') {
    text = gRun.location != nullptr ? gRun.location : "";
    text = text.substr(text.find_last_of('/') == std::string::npos ? 0 : text.find_last_of('/') + 1);
    const size_t dot = text.find_last_of('.');
    if (dot != std::string::npos && dot > 0) text.resize(dot);
  }
  // The limit counts bytes, leaving the first of the field's 32 for the length.
  const size_t length = std::min(text.size(), kPresetNameLimit);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text.data(), length);
}

// Runs inside get_metadata, once per preset, and takes the kind and path from gRun, where
// ReadMetadata put them. One file can therefore give several records that differ in load key.
bool BeginPreset(const clap_preset_discovery_metadata_receiver*, const char* name, const char* loadKey) {
  if (gRun.list == 0) return false;
  PresetEntry record{};
  PresetName(name, record.name);
  const std::string location = gRun.location != nullptr ? gRun.location : "";
  const std::string key = loadKey != nullptr ? loadKey : "";
  // The block is the kind, the path and the load key, each text with its terminator. The path
  // "/a/b.x" with no key takes 4 + 7 + 1 = 12 bytes. Null texts become empty ones, so both
  // terminators are there for ReadLocation.
  const auto bytes = int32_t(sizeof(uint32_t) + location.size() + 1 + key.size() + 1);
  record.data = TbHandleNewZeroed(bytes);
  if (record.data == 0) return false;
  auto* block = static_cast<uint8_t*>(TbHandleDeref(record.data));
  std::memcpy(block, &gRun.kind, sizeof(uint32_t));
  std::memcpy(block + sizeof(uint32_t), location.c_str(), location.size() + 1);
  std::memcpy(block + sizeof(uint32_t) + location.size() + 1, key.c_str(), key.size() + 1);
  // Once appended, the record's block belongs to the list; until then it is ours to dispose of.
  if (TbHandleAppendBytes(&record, gRun.list, int32_t(sizeof record)) != 0) {
    TbHandleDispose(record.data);
    return false;
  }
  // Counted after the append, so the header never claims a record that is not there. The list is
  // dereferenced afresh because growing it may move its bytes.
  ++static_cast<PresetList*>(TbHandleDeref(gRun.list))->count;
  return true;
}

// These details are not kept, but a provider may call any of the receiver's functions, so each
// needs a body.
void ReceiverError(const clap_preset_discovery_metadata_receiver*, int32_t, const char*) {}
void AddPluginId(const clap_preset_discovery_metadata_receiver*, const clap_universal_plugin_id*) {}
void SetText(const clap_preset_discovery_metadata_receiver*, const char*) {}
void SetFlags(const clap_preset_discovery_metadata_receiver*, uint32_t) {}
void SetTimestamps(const clap_preset_discovery_metadata_receiver*, uint64_t, uint64_t) {}
void AddExtraInfo(const clap_preset_discovery_metadata_receiver*, const char*, const char*) {}

// SetText fills four slots of the same shape: sound pack id, creator, description and feature.
const clap_preset_discovery_metadata_receiver kReceiver = {
    nullptr, ReceiverError, BeginPreset, AddPluginId, SetText,      SetFlags,
    SetText, SetText,       SetTimestamps, SetText,  AddExtraInfo,
};

void ReadMetadata(uint32_t kind, const char* location) {
  gRun.kind = kind;
  gRun.location = location;
  gRun.provider->get_metadata(gRun.provider, kind, location, &kReceiver);
  // The path belongs to the caller and may be gone after this call, so the pointer is not kept.
  gRun.location = nullptr;
}

OSErr ReadPresetFile(ScanContext* context) {
  ReadMetadata(CLAP_PRESET_DISCOVERY_LOCATION_FILE, context->fileInfo->path);
  return 0;
}

// A file location names one preset file or a folder of them.
void ReadFileLocation(const DeclaredLocation& location) {
  // A path that cannot be examined adds no presets. stat follows links, so a link to a folder is
  // walked as a folder.
  struct stat status {};
  if (stat(location.path, &status) != 0) return;
  if (!S_ISDIR(status.st_mode)) return ReadMetadata(CLAP_PRESET_DISCOVERY_LOCATION_FILE, location.path);
  ScanContext context{};
  context.callback = ReadPresetFile;
  const char* filter = location.extension;
  // An empty extension passes a filter count of 0, otherwise the one extension is the filter.
  WalkFolderTree(location.path, &context, 0, kPresetFolderDepth, &filter, location.extension[0] != '\0' ? 1 : 0);
}

// The header is marked discovered with a count of 0, so a library without presets still leaves a
// list behind. Returns 0 when memory runs out.
Handle NewPresetList() {
  PresetList header{};
  header.discovered = 1;
  Handle list = 0;
  return TbHandleFromBytes(&header, &list, int32_t(sizeof header)) == 0 ? list : 0;
}

// The location block of a record: kind, path and load key.
struct PresetLocation {
  uint32_t kind;
  const char* path;
  const char* loadKey;
};
// The texts in out point into the block, so they hold only while the block is neither moved nor
// disposed of.
bool ReadLocation(Handle block, PresetLocation* out) {
  int32_t size = 0;
  const auto* bytes = static_cast<const char*>(TbHandleDerefSized(block, &size));
  // Six bytes is the least: the kind and two terminators. The zero at the end also guarantees that
  // the load key is terminated.
  if (bytes == nullptr || size < int32_t(sizeof(uint32_t)) + 2 || bytes[size - 1] != '\0') return false;
  std::memcpy(&out->kind, bytes, sizeof(uint32_t));
  out->path = bytes + sizeof(uint32_t);
  const size_t pathLength = strnlen(out->path, size_t(size) - sizeof(uint32_t));
  // A path that reaches the last byte leaves no load key. In the 12-byte example the path has 6
  // characters, 4 + 6 + 1 = 11 is below 12, and the key starts at byte 11.
  if (sizeof(uint32_t) + pathLength + 1 >= size_t(size)) return false;
  out->loadKey = out->path + pathLength + 1;
  return true;
}

}  // namespace

namespace {

void DiscoverPresets(PluginInstance* instance) {
  const clap_plugin_entry* entry = instance->clapEntry;
  if (entry == nullptr || entry->get_factory == nullptr) return;
  const auto* factory =
      static_cast<const clap_preset_discovery_factory*>(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
  if (factory == nullptr || factory->count == nullptr || factory->get_descriptor == nullptr ||
      factory->create == nullptr || factory->count(factory) == 0)
    return;
  const clap_preset_discovery_provider_descriptor* descriptor = factory->get_descriptor(factory, 0);
  if (descriptor == nullptr || descriptor->id == nullptr) return;
  // Cleared before create, as the provider gets the indexer there and may call back from then on.
  gRun = {};
  const clap_preset_discovery_provider* provider = factory->create(factory, &kIndexer, descriptor->id);
  if (provider == nullptr) return;
  gRun.provider = provider;
  if (provider->init != nullptr && provider->get_metadata != nullptr && provider->init(provider)) {
    // The old list goes only after init succeeded; a provider that fails to start leaves the
    // instance's presets as they were.
    DisposePresetList(&instance->presetList);
    gRun.list = NewPresetList();
    for (int32_t i = 0; i < gRun.locationCount && gRun.list != 0; ++i) {
      const DeclaredLocation& location = gRun.locations[i];
      if (location.kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE) ReadMetadata(location.kind, location.path);
      else ReadFileLocation(location);
    }
    // The instance owns the list from here, so the clearing of gRun below drops the handle without
    // disposing of it.
    instance->presetList = gRun.list;
  }
  if (provider->destroy != nullptr) provider->destroy(provider);
  gRun = {};
}

}  // namespace

// The factory and the provider are the plug-in's code.
void DiscoverClapPresets(PluginInstance* instance) {
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { DiscoverPresets(instance); });
}

// Leaves the current program alone; that changes in ClapPresetLoaded, when the plug-in reports the
// load.
void LoadClapPreset(PluginInstance* instance, const PresetEntry* preset) {
  const auto* load = static_cast<const clap_plugin_preset_load*>(instance->extPresetLoad);
  PresetLocation location{};
  if (load == nullptr || preset == nullptr || instance->clapPlugin == nullptr || !ReadLocation(preset->data, &location))
    return;
  // The path and load key still point into the preset's block, which must stay in place until the
  // call returns.
  CallIntoPlugin(instance, PluginCallLock::kFree,
                 [&] { load->from_location(instance->clapPlugin, location.kind, location.path, location.loadKey); });
}

// The preset with the kind and load key becomes the current program; file
// presets, whose load keys are mostly empty, are told apart by their file.
void ClapPresetLoaded(const clap_host* host, uint32_t kind, const char* location, const char* loadKey) {
  PluginInstance* instance = ResolveClapHost(host);
  if (instance == nullptr || instance->presetList == 0) return;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(instance->presetList, &size));
  if (bytes == nullptr || size < int32_t(sizeof(PresetList))) return;
  PresetList header{};
  std::memcpy(&header, bytes, sizeof header);
  // Bounded by the records that fit the bytes: a header count of 10 over room for 3 reads 3.
  const int32_t count =
      std::min<int32_t>(header.count, (size - int32_t(sizeof header)) / int32_t(sizeof(PresetEntry)));
  const std::string key = loadKey != nullptr ? loadKey : "";
  const std::string path = location != nullptr ? location : "";
  for (int32_t i = 0; i < count; ++i) {
    PresetEntry record{};
    std::memcpy(&record, bytes + sizeof header + size_t(i) * sizeof record, sizeof record);
    PresetLocation stored{};
    if (!ReadLocation(record.data, &stored) || stored.kind != kind || key != stored.loadKey) continue;
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && path != stored.path) continue;
    // The current settings are read first and written back with just the program's name and index
    // changed, so the rest of them survives.
    PluginInstanceSettings settings{};
    SavePluginSettings(instance, &settings);
    // The stored length is bounded before it is used to copy out of the record.
    const size_t length = std::min<size_t>(record.name[0], kPresetNameLimit);
    std::memset(settings.programName, 0, sizeof settings.programName);
    std::memcpy(settings.programName, record.name + 1, length);
    settings.program = i;
    RestorePluginSettings(instance, &settings);
    return;
  }
}
