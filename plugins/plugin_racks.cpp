// With no plug-in host a rack is only its block, and no chain is live.
#include "plugins/plugin_racks.h"

#include "platform/memory.h"

void RemoveRackPlugins(Handle rack) {
  if (rack) TbHandleDispose(rack);
}

void ReleasePluginChain(Handle, void*) {}
