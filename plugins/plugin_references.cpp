#include "plugins/plugin_references.h"

#include "plugins/plugin_instance.h"

// STAND-IN(plugin references): a song keeps no references to its plug-ins
// yet, so there is nothing to update in the owner: the snapshot's use of
// the instance simply ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle, int32_t) {
  if (instance != nullptr) ReleasePluginInstance(instance);
}
