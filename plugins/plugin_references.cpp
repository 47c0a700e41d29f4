#include "plugins/plugin_references.h"

#include "plugins/plugin_instance.h"

// STAND-IN(plugin references): a song keeps no references to its plug-ins
// yet, so there is nothing to update in the owner: the snapshot's use of
// the instance simply ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle, int32_t) {
  if (instance != nullptr) ReleasePluginInstance(instance);
}

// STAND-IN(plugin references): nobody has been asked about a plug-in yet.
bool IsPluginIdAsked(uint32_t) { return false; }
void AddAskedPluginId(uint32_t) {}
void ClearAskedPluginIds() {}
int32_t AskKeepPluginReference(ConstStringPtr, uint32_t, bool) { return 0; }
