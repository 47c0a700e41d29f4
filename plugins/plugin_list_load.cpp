// The plug-in list's lifecycle as far as the list itself goes: after a
// scan or an addition, what depends on the list is brought up to date
// (the asked list emptied, the settings and the recently used list read,
// categories from names, the recent list matched); disposing frees every
// entry's file reference and the list block. The start-up builds the list
// this way, and the quit backs up the cache.
#include <cstring>

#include "platform/memory.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"

namespace {
constexpr int16_t kModeAfterScan = 1, kModeAfterRescan = 2;
constexpr uint8_t kFirstMenuView = 1, kLastMenuView = 4;
}  // namespace

uint32_t gPluginListGeneration = 0;

void LoadPluginList(int16_t mode, bool) {
  ++gPluginListGeneration;
  ClearAskedPluginIds();
  if (gPluginList != 0 && gPluginCount > 0) {
    const uint8_t state = TbHandleStateGet(gPluginList);
    TbHandleLock(gPluginList);
    if (mode == kModeAfterRescan || (mode == kModeAfterScan && gPluginWindowSettings.valid == 0))
      ReadPluginWindowSettings();
    Str255 scratch;
    for (int32_t i = 0; i < gPluginCount; ++i) {
      PluginListEntry* entry = PluginEntryAt(i);
      if (entry != nullptr && entry->category == 0) MatchCategoryFromText(entry, scratch, entry->name);
    }
    TbHandleStateSet(gPluginList, state);
  }
  if (gPluginWindowSettings.menuView < kFirstMenuView || gPluginWindowSettings.menuView > kLastMenuView)
    gPluginWindowSettings.menuView = kFirstMenuView;
  MatchRecentPluginsToList();
  if (mode == kModeAfterScan) gPluginWindowSettings.valid = 1;
}

void DisposePluginList(int32_t count) {
  ++gPluginListGeneration;
  if (count > gPluginCount) count = gPluginCount;
  for (int32_t i = 0; i < count; ++i) {
    PluginListEntry* entry = PluginEntryAt(i);
    if (entry == nullptr) continue;
    if (entry->fileReference != 0) TbHandleDispose(entry->fileReference);
    entry->fileReference = 0;
    // Every instance holds and gives back its own load of the library: the
    // entry only forgets the handle.
    entry->module = nullptr;
    entry->entryPoint = nullptr;
  }
  if (gPluginList != 0) TbHandleDispose(gPluginList);
  gPluginList = 0;
  gPluginCount = 0;
}

void BuildPluginList(int16_t, int16_t) { LoadPluginList(kModeAfterScan, false); }

void SavePluginInfo() { BackupPluginCache(); }
