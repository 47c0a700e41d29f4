// The plug-in list as instances and menus reach it: the entries by index,
// their kinds and the file each one names.
#include "plugins/plugin_list.h"

#include <algorithm>
#include <cstring>

#include "core/alias_records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_instance.h"

// Entries are reached through PluginEntryAt, which turns an index into a pointer inside the
// relocatable list block. GetPluginListEntry reduces an instance to its list index first, and
// GetPluginDisplayName builds on that to choose between the instance's own name, the whole listed
// name and its plug-in part. Since the pointers lead into the block itself, growing or disposing
// the list can leave them stale: keep the index across such calls and look the entry up again.
Handle gPluginList = 0;
int32_t gPluginCount = 0;
bool gPluginMenusNeedRebuild = false;

PluginListEntry* PluginEntryAt(int32_t index) {
  if (gPluginList == 0 || index < 0 || index >= gPluginCount) return nullptr;
  int32_t bytes = 0;
  auto* entries = static_cast<PluginListEntry*>(TbHandleDerefSized(gPluginList, &bytes));
  // The block must hold the whole entry, whatever the count says: index 2 needs three entries'
  // bytes. The 64-bit product cannot overflow.
  if (entries == nullptr || int64_t(bytes) < int64_t(index + 1) * int64_t(sizeof(PluginListEntry))) return nullptr;
  return entries + index;
}

bool IsVstFamilyKind(int32_t kind) {
  return kind == kPluginKindVst || kind == kPluginKindCakewalk || kind == kPluginKindVstOsx ||
         kind == kPluginKindBridgedVst || kind == kPluginKindBridgedVstInstrument;
}
bool IsBridgedKind(int32_t kind) { return kind == kPluginKindBridgedVst || kind == kPluginKindBridgedVstInstrument; }
// The mask has bits 5 to 9, 11 and 12 set, so kind 10, a VST kind, is left out. The range test
// keeps the shift defined.
bool IsAudioUnitKind(int32_t kind) { return kind >= 0 && kind < 32 && ((0x1BE0u >> kind) & 1) != 0; }

bool ResolvePluginEntryFile(const PluginListEntry* entry, FileSpec* spec) {
  bool changed = false;
  return entry != nullptr && entry->fileReference != 0 && ResolveAliasToSpec(entry->fileReference, spec, &changed) == noErr;
}

// Leaves vendorSplit alone, so a caller that changes the vendor part must set it too.
void SetPluginEntryName(PluginListEntry* entry, const std::string& text) {
  const size_t length = std::min(text.size(), sizeof entry->name - 1);
  entry->name[0] = uint8_t(length);
  memcpy(entry->name + 1, text.data(), length);
}

int32_t GetDisplayKind(const PluginListEntry* entry) {
  if ((entry->stateFlags & kPluginStateInstrument) != 0) {
    if (entry->kind == kPluginKindVst) return kPluginKindVstInstrument;
    if (entry->kind == kPluginKindBridgedVst) return kPluginKindBridgedVstInstrument;
  }
  return entry->kind;
}

const PluginListEntry* GetPluginListEntry(intptr_t identifier, int16_t lookup) {
  if (lookup == kPluginEntryByInstance) {
    const auto* instance = reinterpret_cast<const PluginInstance*>(identifier);
    return instance != nullptr ? PluginEntryAt(instance->listIndex) : nullptr;
  }
  // Checked before narrowing, or a 64-bit value such as 2^32 would become index 0.
  return identifier >= INT32_MIN && identifier <= INT32_MAX ? PluginEntryAt(int32_t(identifier)) : nullptr;
}

ConstStringPtr PluginListEntryName(const PluginListEntry* entry) {
  return entry != nullptr ? entry->name : reinterpret_cast<ConstStringPtr>("\0");
}

namespace {

// A list name longer than this is shown whole in the short form only when
// its entry keeps long names.
constexpr uint8_t kShortNameLimit = 11;

}  // namespace

void GetPluginDisplayName(StringPtr out, const PluginInstance* instance, int16_t form) {
  out[0] = 0;
  if (instance == nullptr) return;
  const size_t ownLength = strnlen(instance->name, sizeof instance->name);
  if (form != kPluginNameShort && ownLength > 0) {
    out[0] = uint8_t(std::min<size_t>(ownLength, 255));
    memcpy(out + 1, instance->name, out[0]);
    return;
  }
  const PluginListEntry* entry = GetPluginListEntry(intptr_t(instance), kPluginEntryByInstance);
  if (entry == nullptr) return;
  const uint8_t listedLength = std::min<uint8_t>(entry->name[0], sizeof entry->name - 1);
  // In the short form, 11 characters still go to the split below; 12 are shown whole if the flag
  // is set.
  const bool listed = form == kPluginNameListed || (form == kPluginNameShort && listedLength > kShortNameLimit &&
                                                     (entry->stateFlags & kPluginStateLongNames) != 0);
  if (listed) {
    out[0] = listedLength;
    memcpy(out + 1, entry->name + 1, listedLength);
    if (form == kPluginNameShort)
      for (uint8_t i = 1; i <= listedLength; ++i)
        if (out[i] < ' ' || out[i] == 0x7F) out[i] = ' ';
    return;
  }
  // The split may correct the copy's vendor length; the list keeps its own.
  PluginListEntry copy = *entry;
  Str255 vendor;
  // With a vendorSplit of 5, "Acme-Reverb" gives "Reverb"; with 0, a separator is searched for
  // according to the kind.
  SplitPluginName(&copy, vendor, out, copy.kind);
}

