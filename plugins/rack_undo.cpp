// A kept rack is a chain snapshot that adds a use to each of its
// instances, so removing a plug-in from the live rack never releases an
// instance that an undo step can still put back.
#include "plugins/rack_undo.h"

#include "platform/memory.h"
#include "plugins/plugin_instance.h"

Handle KeepRackForUndo(PluginInstance* chain) { return SnapshotPluginChain(chain, true, false, nullptr); }

Handle ParkRackForUndo(PluginInstance* chain) {
  const Handle rack = KeepRackForUndo(chain);
  if (rack == 0) return 0;
  // The rack's own uses go; the kept ones hold every instance.
  for (PluginInstance* instance = chain; instance != nullptr;) {
    PluginInstance* const next = instance->next;
    ReleasePluginInstance(instance);
    instance = next;
  }
  return rack;
}

PluginInstance* RestoreRackFromUndo(Handle rack, Handle owner) {
  PluginInstance* const head = RelinkPluginChain(rack);
  // The relinked chain took its own uses: the kept ones go with the handle.
  ReleaseChainSnapshot(rack, owner, 0);
  if (head != nullptr) LinkChainToOwner(head, 0, owner);
  return head;
}

void RemoveRackPlugins(Handle rack) {
  if (rack != 0) ReleaseChainSnapshot(rack, 0, 0);
}
