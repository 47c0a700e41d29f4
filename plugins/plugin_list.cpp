// The list of known plug-ins: one relocatable block of entries, named
// everywhere by index.
#include "plugins/plugin_list.h"

#include "platform/memory.h"

Handle gPluginList = 0;
int32_t gPluginCount = 0;

PluginListEntry* PluginEntryAt(int32_t index) {
  if (gPluginList == 0 || index < 0 || index >= gPluginCount) return nullptr;
  int32_t bytes = 0;
  auto* entries = static_cast<PluginListEntry*>(TbHandleDerefSized(gPluginList, &bytes));
  if (entries == nullptr || int64_t(bytes) < int64_t(index + 1) * int64_t(sizeof(PluginListEntry))) return nullptr;
  return entries + index;
}
