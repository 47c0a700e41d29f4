// The recently used plug-ins and the plug-in manager's settings: both kept
// as stored records of the preferences, read with the plug-in list and
// saved at each change. A stored record of the wrong size is not taken:
// the list then starts empty and the settings keep their defaults.
#include <cstring>

#include "core/pascal_strings.h"
#include "docs/preferences_resources.h"
#include "platform/memory.h"
#include "plugins/plugin_cache.h"

RecentPluginEntry gRecentPlugins[kRecentPluginCount];
PluginWindowSettings gPluginWindowSettings = {};

namespace {

constexpr int16_t kRecentRecord = 140, kSettingsRecord = 137;
constexpr int16_t kOlderRecentRecords[] = {139, 138};
constexpr int32_t kOlderRecentSize = 240;
constexpr uint8_t kStale = 0xFF;
constexpr auto kRecentName = PStringLiteral("Rec");

void ReadRecentList() {
  std::memset(gRecentPlugins, 0, sizeof gRecentPlugins);
  bool present = false;
  // A current record of the wrong size leaves the list empty; the older
  // forms count only while there is no current one.
  if (LoadBmidRecordOfSize(kRecentRecord, gRecentPlugins, sizeof gRecentPlugins, &present) || present) return;
  for (int16_t id : kOlderRecentRecords) {
    if (LoadBmidRecordOfSize(id, gRecentPlugins, kOlderRecentSize)) return;
  }
}

bool SameFamily(int32_t a, int32_t b) { return (IsVstFamilyKind(a) && IsVstFamilyKind(b)) || a == b; }

// The index of the list entry of the recent entry's plug-in, looked for
// from its stored index on and then from the start; -1 none.
int32_t FindRecentInList(const RecentPluginEntry& recent) {
  const int32_t start = recent.listIndex >= 0 && recent.listIndex <= gPluginCount ? recent.listIndex : 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t from = pass == 0 ? start : 0;
    const int32_t to = pass == 0 ? gPluginCount : start;
    for (int32_t i = from; i < to; ++i) {
      const PluginListEntry* entry = PluginEntryAt(i);
      if (entry != nullptr && entry->uniqueId == recent.uniqueId && SameFamily(entry->kind, recent.kind)) return i;
    }
  }
  return -1;
}

}  // namespace

void ReadPluginWindowSettings() {
  LoadBmidRecordOfSize(kSettingsRecord, &gPluginWindowSettings, sizeof gPluginWindowSettings);
  ReadRecentList();
}

OSErr SavePluginWindowSettings(int16_t topRow) {
  gPluginWindowSettings.valid = 1;
  gPluginWindowSettings.topRow = topRow;
  return SaveBmidRecord(kSettingsRecord, &gPluginWindowSettings, sizeof gPluginWindowSettings, nullptr);
}

void NoteRecentlyUsedPlugin(int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (gPluginWindowSettings.valid == 0 || entry == nullptr) return;
  int32_t kept = 0;
  for (const RecentPluginEntry& recent : gRecentPlugins) {
    if (recent.uniqueId == entry->uniqueId && recent.kind == entry->kind) continue;
    gRecentPlugins[kept++] = recent;
  }
  for (int32_t i = kept; i < kRecentPluginCount; ++i) gRecentPlugins[i] = RecentPluginEntry{};
  std::memmove(gRecentPlugins + 1, gRecentPlugins, sizeof(RecentPluginEntry) * (kRecentPluginCount - 1));
  gRecentPlugins[0] = RecentPluginEntry{entry->uniqueId, entry->kind, 0, {0, 0}, listIndex};
  SaveBmidRecord(kRecentRecord, gRecentPlugins, sizeof gRecentPlugins, kRecentName);
}

void MatchRecentPluginsToList() {
  for (int32_t i = kRecentPluginCount - 1; i >= 0; --i) {
    RecentPluginEntry& recent = gRecentPlugins[i];
    if (recent.uniqueId == 0) continue;
    const int32_t index = FindRecentInList(recent);
    if (index >= 0) {
      recent.listIndex = index;
      recent.stale = 0;
    } else {
      recent.stale = kStale;
    }
  }
}
