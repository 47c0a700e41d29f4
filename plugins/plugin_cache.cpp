#include "plugins/plugin_cache.h"

// STAND-IN(plugins): there is no cache yet.
int32_t FindOrStorePluginInfo(PluginListEntry*, int32_t, PluginInfo*, Handle) { return -1; }
// STAND-IN(plugins): there is no recently-used list yet.
void NoteRecentlyUsedPlugin(int32_t) {}
