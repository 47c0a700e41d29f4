// The plug-in list as instances and menus reach it: the entries by index,
// their kinds, and the one road from an entry to a new instance. Scanning
// folders, the cache file and probing come later; until then an entry is
// made for a file on request and holds its kind and name only.
#include "plugins/plugin_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_menus.h"
#include "plugins/vst2_host.h"
#include "ui/alerts.h"

Handle gPluginList = 0;
int32_t gPluginCount = 0;

namespace {

// The entry names the plug-ins' libraries export: the current one, then
// the one older hosts looked for.
constexpr const char* kEntryNames[] = {"VSTPluginMain", "main"};
// A CLAP library's entry is a record of that name.
constexpr const char* kClapEntryName = "clap_entry";
constexpr int32_t kSilentFailure = 1 << 2;
constexpr size_t kMaxEntryName = sizeof(PluginListEntry::name) - 1;

// The native path of the entry's library; empty when its reference does
// not resolve.
std::string EntryPath(const PluginListEntry* entry) {
  FileSpec spec = {};
  bool changed = false;
  if (entry->fileReference == 0 || ResolveAliasToSpec(entry->fileReference, &spec, &changed) != noErr) return {};
  return SpecPath(&spec);
}

// The entry's library loaded once more (each instance holds one load of
// it, which its release gives back) and its entry found; 77 when either
// fails, with the load given back.
OSErr LoadEntryModule(PluginListEntry* entry) {
  const std::string path = EntryPath(entry);
  void* module = LoadLibraryA(path.c_str());
  if (module == nullptr) return kMsgPluginNotLoaded;
  entry->module = module;
  entry->entryPoint = nullptr;
  if (entry->kind == kPluginKindClap) {
    entry->entryPoint = GetProcAddress(module, kClapEntryName);
  } else {
    for (const char* name : kEntryNames)
      if (entry->entryPoint == nullptr) entry->entryPoint = GetProcAddress(module, name);
  }
  if (entry->entryPoint != nullptr) return noErr;
  FreeLibrary(module);
  return kMsgPluginNotLoaded;
}

}  // namespace

PluginListEntry* PluginEntryAt(int32_t index) {
  if (gPluginList == 0 || index < 0 || index >= gPluginCount) return nullptr;
  int32_t bytes = 0;
  auto* entries = static_cast<PluginListEntry*>(TbHandleDerefSized(gPluginList, &bytes));
  if (entries == nullptr || int64_t(bytes) < int64_t(index + 1) * int64_t(sizeof(PluginListEntry))) return nullptr;
  return entries + index;
}

bool IsVstFamilyKind(int32_t kind) {
  return kind == kPluginKindVst || kind == kPluginKindCakewalk || kind == kPluginKindVstOsx ||
         kind == kPluginKindBridgedVst || kind == kPluginKindBridgedVstInstrument;
}
bool IsBridgedKind(int32_t kind) { return kind == kPluginKindBridgedVst || kind == kPluginKindBridgedVstInstrument; }
bool IsAudioUnitKind(int32_t kind) { return kind >= 0 && kind < 32 && ((0x1BE0u >> kind) & 1) != 0; }

int32_t GetDisplayKind(const PluginListEntry* entry) {
  if ((entry->stateFlags & kPluginStateInstrument) != 0) {
    if (entry->kind == kPluginKindVst) return kPluginKindVstInstrument;
    if (entry->kind == kPluginKindBridgedVst) return kPluginKindBridgedVstInstrument;
  }
  return entry->kind;
}

// STAND-IN(plugins): the list is not scanned or cached yet. An entry is
// appended for the file with its kind, its name (the file name without its
// extension when none is given) and its shell member's id; an existing
// entry and the cache block are not used.
OSErr AddPluginFile(const FileSpec* spec, Handle fileReference, int32_t, uint8_t kind, Handle,
                    ConstStringPtr fileName, const char* fullPath, uint32_t shellMemberId, double fileTime) {
  FileSpec resolved = {};
  if (spec == nullptr && fullPath != nullptr) {
    const OSErr status = TbPathToFileSpec(fullPath, &resolved);
    if (status != noErr) return status;
    spec = &resolved;
  }
  if (spec == nullptr && fileReference == 0) return kErrParam;
  Handle reference = fileReference;
  if (reference == 0) {
    const OSErr status = OpenFileWithShortPathRetry(spec, &reference);
    if (status != noErr) return status;
  }
  PluginListEntry entry = {};
  entry.fileReference = reference;
  entry.windowSlot = -1;
  entry.kind = kind;
  entry.uniqueId = shellMemberId;
  entry.discoveredTime = fileTime;
  Str255 name = {};
  if (fileName != nullptr && fileName[0] != 0) CopyPascalString(fileName, name);
  else if (spec != nullptr) GetFileSpecPathPString(spec, name, sizeof name, 1);
  const size_t length = std::min<size_t>(name[0], kMaxEntryName);
  entry.name[0] = uint8_t(length);
  memcpy(entry.name + 1, name + 1, length);

  if (gPluginList == 0) {
    gPluginList = TbHandleNewZeroed(0);
    if (gPluginList == 0) return kErrMemFull;
  }
  const OSErr status = TbHandleAppendBytes(&entry, gPluginList, int32_t(sizeof entry));
  if (status != noErr) return status;
  ++gPluginCount;
  return noErr;
}

// STAND-IN(plugins): no bridge is used yet; a VST 2 library is loaded (its
// entry "VSTPluginMain", else "main"), or a CLAP library (its "clap_entry"),
// and created.
OSErr InstantiatePlugin(const PluginReference* reference, int32_t listIndex, float sampleRate, int32_t blockSize,
                        PluginInstance** chainHead, int32_t flags) {
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return kMsgPluginNotLoaded;
  OSErr status = LoadEntryModule(entry);
  if (status == noErr) {
    const auto main = reinterpret_cast<VstPluginMainProc>(entry->entryPoint);
    CreateVst2Instance(reference, main, sampleRate, blockSize, chainHead, listIndex, entry, flags | kSilentFailure,
                       nullptr, &status);
    if (status == noErr) ++entry->instantiationCount;
    // A refused plug-in's effects are closed by now: its load goes back.
    else FreeLibrary(entry->module);
  }
  if (status == kMsgPluginNotLoaded) entry->kind = kPluginKindInvalid;
  if (status != noErr && (flags & kSilentFailure) == 0 && status != kErrUserCanceled) ShowErrorAlert(status);
  return status;
}


const PluginListEntry* GetPluginListEntry(intptr_t identifier, int16_t lookup) {
  if (lookup == kPluginEntryByInstance) {
    const auto* instance = reinterpret_cast<const PluginInstance*>(identifier);
    return instance != nullptr ? PluginEntryAt(instance->listIndex) : nullptr;
  }
  return identifier >= INT32_MIN && identifier <= INT32_MAX ? PluginEntryAt(int32_t(identifier)) : nullptr;
}

ConstStringPtr PluginListEntryName(const PluginListEntry* entry) {
  return entry != nullptr ? entry->name : reinterpret_cast<ConstStringPtr>("\0");
}

// STAND-IN(plugins): no bridge, version resources or file lookup yet.
AEffect* LoadPluginThroughJBridge(const char*, void** module) {
  *module = nullptr;
  return nullptr;
}
void CheckPluginLoadable(PluginListEntry*) {}
int32_t FindPluginEntryByFile(const FileSpec*) { return -1; }
void RestoreOleAfterUnload(PluginListEntry*) {}

// STAND-IN(plugins): the list's preset handling comes with loading; until
// then a preset list is the one CLAP discovery builds.
void DisposePresetList(Handle* slot) {
  if (*slot == 0) return;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(*slot, &size));
  if (bytes != nullptr && size >= int32_t(sizeof(ClapPresetListHeader))) {
    ClapPresetListHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    const int32_t whole = (size - int32_t(sizeof header)) / int32_t(sizeof(ClapPresetRecord));
    for (int32_t i = 0; i < std::min(header.count, whole); ++i) {
      ClapPresetRecord record{};
      std::memcpy(&record, bytes + sizeof header + size_t(i) * sizeof record, sizeof record);
      if (record.location != 0) TbHandleDispose(record.location);
    }
  }
  TbHandleDispose(*slot);
  *slot = 0;
}
