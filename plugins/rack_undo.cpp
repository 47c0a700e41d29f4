// A kept rack lends its instances: each keeps one use and one lent use for
// the handle, so removing a plug-in from the live rack never releases an
// instance that an undo step can still put back.
#include "plugins/rack_undo.h"

#include <cstring>

#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"

namespace {

constexpr int32_t kSnapshotHeader = int32_t(offsetof(PluginChainSnapshot, entries));
constexpr uint8_t kBypassRestored = 2;

int32_t SnapshotCount(Handle rack) {
  if (rack == 0 || TbHandleSize(rack) < kSnapshotHeader) return 0;
  const auto* snapshot = static_cast<const PluginChainSnapshot*>(TbHandleDeref(rack));
  const int32_t room = (TbHandleSize(rack) - kSnapshotHeader) / int32_t(sizeof(PluginChainSnapshotEntry));
  return snapshot->count >= 0 && snapshot->count <= room ? snapshot->count : 0;
}

PluginChainSnapshotEntry EntryAt(Handle rack, int32_t i) {
  PluginChainSnapshotEntry entry;
  std::memcpy(&entry, static_cast<const PluginChainSnapshot*>(TbHandleDeref(rack))->entries + i, sizeof entry);
  return entry;
}

}  // namespace

Handle KeepRackForUndo(PluginInstance* chain) {
  const int32_t count = CountPluginChain(chain);
  const Handle rack = TbHandleNewZeroed(kSnapshotHeader + (count + 1) * int32_t(sizeof(PluginChainSnapshotEntry)));
  if (rack == 0) return 0;
  auto* snapshot = static_cast<PluginChainSnapshot*>(TbHandleDeref(rack));
  snapshot->count = count;
  int32_t i = 0;
  for (PluginInstance* instance = chain; instance != nullptr && i < count; instance = instance->next, ++i) {
    const PluginChainSnapshotEntry entry{instance, instance->position, instance->bypassed, {}};
    std::memcpy(snapshot->entries + i, &entry, sizeof entry);
    ++instance->useCount;
    ++instance->lentCount;
  }
  return rack;
}

Handle ParkRackForUndo(PluginInstance* chain) {
  const Handle rack = KeepRackForUndo(chain);
  if (rack == 0) return 0;
  for (int32_t i = 0; i < SnapshotCount(rack); ++i) ReleasePluginInstance(EntryAt(rack, i).instance);
  return rack;
}

PluginInstance* RestoreRackFromUndo(Handle rack, Handle owner) {
  const int32_t count = SnapshotCount(rack);
  PluginInstance* head = nullptr;
  PluginInstance* last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const PluginChainSnapshotEntry entry = EntryAt(rack, i);
    PluginInstance* instance = entry.instance;
    instance->next = nullptr;
    if (last != nullptr) last->next = instance;
    else head = instance;
    last = instance;
    // The handle's use becomes the rack's own.
    --instance->lentCount;
    if (instance->bypassed != entry.bypassed) SetPluginBypass(instance, entry.bypassed != 0, kBypassRestored);
  }
  if (rack != 0) TbHandleDispose(rack);
  if (head != nullptr) LinkChainToOwner(head, 0, owner);
  return head;
}

void RemoveRackPlugins(Handle rack) {
  for (int32_t i = 0; i < SnapshotCount(rack); ++i) {
    PluginInstance* instance = EntryAt(rack, i).instance;
    --instance->lentCount;
    ReleasePluginInstance(instance);
  }
  if (rack != 0) TbHandleDispose(rack);
}
