// From a list entry to a running plug-in: the library is loaded (through
// the bridge proxy when it cannot be loaded directly), the instance made,
// and what the plug-in says of itself (vendor, version, category) kept in
// the entry and its cache record. A library that cannot be loaded turns its
// entry invalid for the rest of the run.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_references.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/printed_output.h"
#include "plugins/vst2_host.h"

namespace {

// A CLAP library's entry.
constexpr char kClapEntryName[] = "clap_entry";
// The longest library path handed to the loader.
constexpr size_t kMaxLibraryPath = 256;

// The bridge proxy and what it exports.
constexpr char kBridgeKey[] = "HKEY_LOCAL_MACHINE\\Software\\JBridge";
constexpr char kBridgeValue[] = "Proxy32";
constexpr int32_t kBridgePathSize = 1024;
constexpr char kBridgeMainName[] = "BridgeMain";
constexpr char kBootstrapName[] = "JBridgeBootstrap";
constexpr char kNoProxyText[] = "Unable to locate proxy DLL";
using BridgeMainProc = AEffect* (*)(audioMasterCallback host, const char* libraryPath);

// Plug-ins that keep their presets themselves, and plug-ins known to need
// a floating editor kept open, or to be resumed before a program is set.
constexpr uint32_t kManagesPresetsIds[] = {0x434C416D, 0x37333764};
constexpr uint32_t kFloatingEditorId = 0x004D324F;
constexpr uint32_t kResumeFirstId = 0x47536950;

// Vendor versions: one that uses the top byte is a version shifted by a
// byte; one vendor counts in 256ths of a thousand, another in tenths.
constexpr uint32_t kShiftedVersion = 0x01000000;
constexpr uint32_t kTenthsVersion = 10000;
// The longest name a vendor part may join (with its hyphen) in an entry.
constexpr size_t kMaxNameWithVendor = 56;

// Keeps the list block where it is for the whole instantiation, and gives
// it back its lock state afterwards.
class ListLock {
 public:
  ListLock() : state_(gPluginList != 0 ? TbHandleStateGet(gPluginList) : 0) {
    if (gPluginList != 0) TbHandleLock(gPluginList);
  }
  ~ListLock() {
    if (gPluginList != 0) TbHandleStateSet(gPluginList, state_);
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  uint8_t state_;
};

// A plug-in may change the current track while it is made; the user's
// current track is put back afterwards.
class CurrentTrackKeeper {
 public:
  CurrentTrackKeeper() : track_(GetCurrentTrackIndex()) {}
  ~CurrentTrackKeeper() {
    if (GetCurrentTrackIndex() != track_) SetCurrentTrackIndex(track_);
  }
  CurrentTrackKeeper(const CurrentTrackKeeper&) = delete;
  CurrentTrackKeeper& operator=(const CurrentTrackKeeper&) = delete;

 private:
  int32_t track_;
};

std::string EntryLibraryPath(const PluginListEntry* entry) {
  FileSpec spec = {};
  if (!ResolvePluginEntryFile(entry, &spec)) return {};
  const std::string path = SpecPath(&spec);
  return path.size() <= kMaxLibraryPath ? path : std::string();
}

// The entry's library loaded once more (each instance holds one load) and
// the way into it: its entry point, or the effect the bridge made. 77 with
// the entry invalid when neither is there.
OSErr LoadEntryLibrary(PluginListEntry* entry, int32_t flags, AEffect** bridged, void** entryPoint) {
  if (entry->kind == kPluginKindInvalid) return kMsgPluginNotLoaded;
  const std::string path = EntryLibraryPath(entry);
  if (path.empty()) {
    entry->kind = kPluginKindInvalid;
    return kMsgPluginNotLoaded;
  }
  void* module = nullptr;
  {
    // What the library's own constructors print.
    const CatchPrintedOutput catching;
    module = LoadPluginLibrary(path.c_str());
  }
  bool throughBridge = false;
  if (module == nullptr && (flags & kInstantiateProbeOnly) == 0) {
    *bridged = LoadPluginThroughJBridge(path.c_str(), &module);
    entry->kind = kPluginKindBridgedVst;
    if (*bridged != nullptr) entry->optionFlags |= kPluginOptionBridged;
    throughBridge = true;
  }
  entry->module = module;
  if (module == nullptr) {
    entry->kind = kPluginKindInvalid;
    return kMsgPluginNotLoaded;
  }
  // The bridge's effect needs no entry; the proxy's own entry is never
  // the plug-in.
  entry->entryPoint = nullptr;
  if (*bridged != nullptr) return noErr;
  if (!throughBridge) {
    if (entry->kind == kPluginKindClap) {
      *entryPoint = GetProcAddress(module, kClapEntryName);
    } else {
      for (const char* name : kVstEntryNames)
        if (*entryPoint == nullptr) *entryPoint = GetProcAddress(module, name);
    }
  }
  entry->entryPoint = *entryPoint;
  if (*entryPoint != nullptr) return noErr;
  entry->kind = kPluginKindInvalid;
  FreePluginLibrary(module);
  entry->module = nullptr;
  return kMsgPluginNotLoaded;
}

// The version a plug-in reports, as the list keeps it; 0 when it reports
// none.
uint32_t ListedVendorVersion(uint32_t reported, const std::string& name) {
  if (reported == 0) return 0;
  uint32_t version = reported;
  if (reported >= kShiftedVersion) version = reported >> 8;
  else if (name.compare(0, 6, "GForce") == 0) version = uint32_t((uint64_t(reported) * 1000 + 128) / 256);
  if (version > kTenthsVersion && name.size() >= 2 && (name[0] == 'K' || name[0] == 'k') &&
      (name[1] == 'V' || name[1] == 'v'))
    version /= 10;
  return version;
}

// The vendor part of the entry's name: one a folder gave that only says
// the plug-in is bridged or disabled goes; without one the plug-in's own
// vendor is put before the name.
void ProbeVendorName(PluginListEntry* entry, PluginInstance* instance) {
  Str255 vendor = {}, name = {};
  SplitPluginName(entry, vendor, name, entry->kind);
  std::string vendorText = StringFromPascal(vendor);
  if (!vendorText.empty() && (FindSubstringNoCase(vendorText.c_str(), "bridge") != nullptr ||
                              FindSubstringNoCase(vendorText.c_str(), "disable") != nullptr)) {
    SetPluginEntryName(entry, StringFromPascal(name));
    entry->vendorSplit = 0;
    vendorText.clear();
  }
  if (!vendorText.empty() && entry->vendorSplit != 0) return;
  // Room for plug-ins that write past the interface's limit; the answer is
  // cut at the limit whatever they wrote.
  char answer[kShellNameRoom] = {};
  CallPluginDispatcher(instance, effGetVendorString, 0, 0, answer, 0);
  answer[kVstMaxVendorStrLen - 1] = '\0';
  const size_t nameLength = entry->name[0];
  const size_t room = nameLength < kMaxNameWithVendor ? kMaxNameWithVendor - nameLength : 0;
  const size_t length = std::min(strlen(answer), room);
  if (answer[0] == '\0' || answer[0] == '-' || length == 0) return;
  SetPluginEntryName(entry, std::string(answer, length) + "-" + StringFromPascal(entry->name));
  entry->vendorSplit = uint8_t(length + 1);
  entry->optionFlags |= kPluginOptionVendorFromPlugin;
}

// What a new instance tells about its plug-in: its vendor's version, its
// vendor and its category.
void ProbeNewInstance(PluginListEntry* entry, PluginInstance* instance) {
  const auto reported = uint32_t(CallPluginDispatcher(instance, effGetVendorVersion, 0, 0, nullptr, 0));
  const uint32_t version = ListedVendorVersion(reported, StringFromPascal(entry->name));
  if (version != 0) {
    entry->version = version;
    entry->optionFlags |= kPluginOptionVendorVersion;
  }
  if (entry->version == 0 && entry->kind != kPluginKindShellMember) {
    FileSpec spec = {};
    if (ResolvePluginEntryFile(entry, &spec)) ReadPluginFileVersion(&spec, entry);
  }
  ProbeVendorName(entry, instance);
  if (entry->category == 0) MatchPluginCategoryFromVst(entry, instance);
}

void ReportFailure(OSErr status, const PluginListEntry* entry) {
  if (status == kMsgPluginNotLoaded && entry != nullptr)
    AskKeepPluginReference(entry->name, entry->uniqueId, entry->kind == kPluginKindInvalid);
  else
    ReportError(status);
}

}  // namespace

bool FindJBridgeProxyPath(char* buffer) {
  buffer[0] = '\0';
  return RegistryGetString(kBridgeKey, kBridgeValue, buffer, kBridgePathSize) == noErr && buffer[0] != '\0';
}

AEffect* LoadPluginThroughJBridge(const char* libraryPath, void** module) {
  *module = nullptr;
  // A library that carries the bridge's own bootstrap is bridged already.
  if (void* direct = LoadPluginLibrary(libraryPath); direct != nullptr) {
    const bool bootstrap = GetProcAddress(direct, kBootstrapName) != nullptr;
    FreePluginLibrary(direct);
    if (bootstrap) return nullptr;
  }
  char proxyPath[kBridgePathSize];
  if (!FindJBridgeProxyPath(proxyPath)) {
    gPluginScreen.Warn(kNoProxyText, PluginWarning::kError);
    return nullptr;
  }
  void* proxy = LoadPluginLibrary(proxyPath);
  if (proxy == nullptr) return nullptr;
  const auto bridgeMain = reinterpret_cast<BridgeMainProc>(GetProcAddress(proxy, kBridgeMainName));
  if (bridgeMain == nullptr) {
    FreePluginLibrary(proxy);
    return nullptr;
  }
  *module = proxy;
  AEffect* effect = nullptr;
  CallIntoPluginCode([&] { effect = bridgeMain(HostCallbackVst2, libraryPath); });
  // The proxy's answer is input: only a whole effect record is used.
  if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr) return nullptr;
  return effect;
}

void CheckPluginLoadable(PluginListEntry* entry) {
  if (entry == nullptr || entry->kind == kPluginKindInvalid || entry->module != nullptr) return;
  const std::string path = EntryLibraryPath(entry);
  if (path.empty()) return;
  if (void* module = LoadPluginLibrary(path.c_str()); module != nullptr) {
    FreePluginLibrary(module);
    return;
  }
  void* proxy = nullptr;
  AEffect* effect = LoadPluginThroughJBridge(path.c_str(), &proxy);
  entry->kind = kPluginKindBridgedVst;
  if (effect != nullptr) {
    entry->optionFlags |= kPluginOptionBridged;
    CloseUnkeptEffect(effect);
  }
  if (proxy != nullptr) FreePluginLibrary(proxy);
}

PluginListEntry* FindListEntryByUniqueId(PluginInstance* instance, PluginListEntry* entry, uint32_t uniqueId) {
  for (int32_t index = 0; index < gPluginCount; ++index) {
    PluginListEntry* candidate = PluginEntryAt(index);
    if (candidate == nullptr || candidate->uniqueId != uniqueId) continue;
    if (instance != nullptr) instance->pearlListIndex = index + 1;
    return candidate;
  }
  return entry;
}

void RestoreOleAfterUnload(PluginListEntry* entry) {
  // The platform has no per-thread component initialisation a plug-in
  // could undo: only the entry forgets its library.
  if (entry != nullptr && entry->liveInstances <= 0 && entry->module != nullptr) entry->module = nullptr;
}

OSErr InstantiatePlugin(const PluginReference* reference, int32_t listIndex, float sampleRate, int32_t blockSize,
                        PluginInstance** chainHead, int32_t flags) {
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr || chainHead == nullptr) return kMsgPluginNotLoaded;
  ListLock lock;
  CurrentTrackKeeper track;
  OSErr status = noErr;
  AEffect* bridged = nullptr;
  void* entryPoint = nullptr;
  // Kinds of other systems load nothing here.
  if (IsAudioUnitKind(entry->kind)) status = kMsgPluginNotLoaded;
  else status = LoadEntryLibrary(entry, flags, &bridged, &entryPoint);

  PluginInstance* instance = nullptr;
  if (status == noErr) {
    const int32_t before = CountPluginChain(*chainHead);
    const int32_t id = CreateVst2Instance(reference, reinterpret_cast<VstPluginMainProc>(entryPoint), sampleRate,
                                          blockSize, chainHead, listIndex, entry, flags | kInstantiateSilent,
                                          bridged, &status);
    const int32_t after = CountPluginChain(*chainHead);
    if (id == 0 && status == noErr) status = kMsgPluginNotLoaded;
    if (after > before) instance = GetNthPluginInChain(*chainHead, after - 1);
    if (status != noErr && instance == nullptr) {
      // Creation closes only the effects it made; the bridge's is ours.
      CloseUnkeptEffect(bridged);
      if (status != kErrUserCanceled) entry->kind = kPluginKindInvalid;
      FreePluginLibrary(entry->module);
      entry->module = nullptr;
    } else if (status == noErr) {
      entry->uniqueId = uint32_t(id);
      ++entry->liveInstances;
      for (const uint32_t known : kManagesPresetsIds)
        if (uint32_t(id) == known) entry->optionFlags |= kPluginOptionManagesPresets;
      if ((entry->stateFlags & kPluginStateInstrument) != 0) entry->optionFlags |= kPluginOptionInstrument;
      if (reference != nullptr && reference->shellMemberId != 0)
        entry = FindListEntryByUniqueId(instance, entry, reference->shellMemberId);
      int32_t inputs = 0, outputs = 0, largestOutputs = 0, lastOutputs = 0, largestInputs = 0;
      GetChainChannelCounts(instance, &inputs, &outputs, &largestOutputs, &lastOutputs, &largestInputs);
      entry->inputCount = int16_t(inputs);
      entry->outputCount = int16_t(outputs);
      if ((flags & kInstantiateNoProbing) == 0 && after > 1 && inputs == 0) status = kMsgPluginNoAudioInputs;
      // STAND-IN(presets): a new instance's saved preset or default
      // settings are applied once presets exist.
      RequestWindowUpdate(kKindEffects);
      if ((flags & kInstantiateNoProbing) == 0) {
        // STAND-IN(preferences): the per-category display classes of the
        // effects window come with its preferences; the class stays.
        ProbeNewInstance(entry, instance);
      }
    }
  }

  if (instance != nullptr && (flags & kInstantiateProbeOnly) != 0) {
    entry->instantiationCount = 0;
  } else if (instance != nullptr) {
    if (entry->instantiationCount == 0) {
      if (entry->uniqueId == kFloatingEditorId)
        entry->optionFlags |= kPluginOptionFloatingEditor | kPluginOptionRetainEditor;
      if (entry->uniqueId == kResumeFirstId)
        entry->optionFlags |= kPluginOptionRetainEditor | kPluginOptionResumeBeforeProgram;
    }
    if (status == noErr) {
      ++entry->instantiationCount;
      // The record keeps the file time of its version: the next scan must
      // not take the library for a changed one.
      FindOrStorePluginInfo(entry, kPluginCacheStore, nullptr, 0);
      // The Plug-Ins window shows the new count when it next draws the row
      // and orders by it at its next sort.
    }
  }
  if (instance != nullptr && instance->effect != nullptr && uint32_t(instance->effect->uniqueID) != entry->uniqueId)
    entry = FindListEntryByUniqueId(instance, entry, uint32_t(instance->effect->uniqueID));

  if (status != noErr && status != kErrUserCanceled && (flags & kInstantiateSilent) == 0) ReportFailure(status, entry);
  return status;
}
