// STAND-IN(plugins): the list's lifecycle is built by the cache module's
// own change; until then nothing depends on a loaded list.
#include "plugins/plugin_list.h"

void LoadPluginList(int16_t, bool) {}
void DisposePluginList(int32_t) {}
