// STAND-IN(plugins): the cache file, categories and the recent list are
// built by the cache module's own change; until then there is no cache.
#include "plugins/plugin_cache.h"

#include <cstring>

#include "platform/memory.h"

Handle LoadPluginCache(OSErr* status, bool) {
  if (status != nullptr) *status = 0;
  return TbHandleNewZeroed(0);
}
OSErr WritePluginCache(Handle, int32_t) { return -50; }
int32_t FindPluginInfoRecord(Handle, PluginListEntry*, PluginInfo* record, StringPtr) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
  return -1;
}
int32_t FindOrStorePluginInfo(PluginListEntry*, int32_t, PluginInfo*, Handle) { return -1; }
void GetCategoryName(StringPtr out, int32_t) { out[0] = 0; }
int32_t FindCategoryIndex(ConstStringPtr) { return 0; }
void MatchCategoryFromText(PluginListEntry*, StringPtr, ConstStringPtr) {}
void NoteRecentlyUsedPlugin(int32_t) {}
