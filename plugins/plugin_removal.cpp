// Taking plug-ins out of racks: one position, a whole rack, or the marked
// ones, with everything that names a rack position shifted down past the
// removed one, and the new head taking over the removed head's routing.
#include "plugins/plugin_removal.h"

#include <cstring>

#include "docs/automation_list.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/midi_hooks.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/synth_ports.h"

namespace {

// The routing of a pin as GetPluginOutputRouting gives it.
struct PinRouting {
  uint8_t channel = 0;
  uint8_t kind = kPinNotRouted;
  uint8_t extra = 0;
};

// The removal an undoable step runs.
struct RemoveRequest {
  Handle channelData;
  int32_t position;
};
RemoveRequest gRemove{};

void RemoveOperation() {
  SetCurrentUndoKind(kUndoKindClear);
  RemovePluginFromChannel(gRemove.channelData, gRemove.position);
}

// The effects window marks positions of its rack with the instance's marked
// option: each goes, from the first.
void RemoveMarkedOperation() {
  SetCurrentUndoKind(kUndoKindClear);
  for (;;) {
    int32_t position = 0;
    PluginInstance* marked = ChannelRackHead(gRemove.channelData);
    while (marked != nullptr && (marked->optionFlags & kInstanceOptionMarked) == 0) {
      marked = marked->next;
      ++position;
    }
    if (marked == nullptr) return;
    RemovePluginFromChannel(gRemove.channelData, position);
  }
}

// Whether the list still lends an instance to a snapshot.
bool EntryHasLiveInstance(int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  return entry != nullptr && entry->liveInstances > 0;
}

}  // namespace

void ReindexAutomationAfterRemoval(Handle automation, int32_t n) {
  if (automation == 0 || n < 0) return;
  const int32_t count = TbHandleSize(automation) / kAutomationEventSize;
  auto* events = static_cast<AutomationEvent*>(TbHandleDeref(automation));
  for (int32_t i = 0; i < count; ++i) {
    AutomationEvent event;
    std::memcpy(&event, &events[i], sizeof event);
    if (event.time >= kAutomationScanLimit) break;
    if (event.kind != kAutomationEffect || AutomationEffectPosition(event) <= uint32_t(n)) continue;
    SetAutomationEffectPosition(&event, AutomationEffectPosition(event) - 1);
    std::memcpy(&events[i], &event, sizeof event);
  }
}

// The lanes belong to the editors, which lie above the host.
void ReindexLanesAfterRemoval(Handle channelData, int32_t n) { gEditors.ShiftEffectLanes(channelData, n); }

PluginInstance* RemoveNthInstance(PluginInstance* chain, int32_t n, bool* closed, int32_t listIndex) {
  if (chain == nullptr) return nullptr;
  // The engine reads racks while it runs: an instance the list no longer
  // counts as live may be the last the engine knows of, so it stops first.
  if (!EntryHasLiveInstance(listIndex) && gAudioEngine.AudioEngineMode() >= 0)
    gAudioEngine.StopAudioEngine(kAudioStopRelease, false);
  return RemoveNthPluginFromChain(chain, n, closed, false);
}

PluginInstance* RemoveChainPluginAndTimers(bool lastUse, PluginListEntry* entry, PluginInstance* chain, int32_t n) {
  PluginInstance* removed = GetNthPluginInChain(chain, n);
  if (removed == nullptr) return chain;
  bool closed = false;
  // A plug-in library reaches no timer of the program's queue here (it
  // cannot set one), so the release leaves none behind to stop.
  chain = RemoveNthInstance(chain, n, &closed, removed->listIndex);
  // A rack's last use of an instance ends one of the entry's live
  // instances: a plug-in with none left is no longer loaded.
  if (lastUse && entry != nullptr && entry->liveInstances > 0) --entry->liveInstances;
  RestoreOleAfterUnload(entry);
  return chain;
}

PluginInstance* ReleaseRackPlugin(bool lastUse, int32_t n, PluginInstance* chain, int32_t synthPort) {
  (void)synthPort;
  const PluginInstance* removed = GetNthPluginInChain(chain, n);
  if (removed == nullptr) return chain;
  return RemoveChainPluginAndTimers(lastUse, PluginEntryAt(removed->listIndex), chain, n);
}

void RemovePluginFromChannel(Handle channelData, int32_t n) {
  AudioChannelData* channel = AudioChannelDataOf(channelData);
  PluginInstance* head = ChannelRackHead(channelData);
  if (channel == nullptr || head == nullptr || n < 0 || n >= CountPluginChain(head)) return;
  gDocumentDirty = 1;
  gPlayEngine.StopPlaybackForEdit(0);
  ReindexAutomationAfterRemoval(channel->automation, n);

  PinRouting routing;
  GetPluginOutputRouting(head, 0, &routing.channel, &routing.kind, &routing.extra, false);
  const uint8_t port = head->synthPortId;
  SetChannelRackHead(channelData, nullptr);
  head = ReleaseRackPlugin(true, n, head, port);
  SetChannelRackHead(channelData, head);
  channel = AudioChannelDataOf(channelData);

  if (head != nullptr && n == 0) SetChainOutputRouting(head, 0, routing.channel, routing.kind, routing.extra);
  if (PluginInstance* instrument = FindChainInstrument(head)) {
    int32_t number = port != 0 ? port : -1;
    AssignSynthPort(channelData, &number, -1);
    instrument->synthPortId = uint8_t(number > 0 ? number : 0);
  } else {
    channel->flags &= uint8_t(~kAudioDataHoldsInstrument);
    RebuildSynthPorts();
  }
  ReindexLanesAfterRemoval(channelData, n);
  gWindows.InvalidateMixerWindow();
  gWindows.InvalidateTracksWindow();
}

OSErr RemovePluginUndoable(Handle channelData, int32_t n) {
  if (ChannelRackHead(channelData) == nullptr) return kErrParam;
  gRemove = RemoveRequest{channelData, n};
  return RunUndoableKeepLocators(RemoveOperation) != 0 ? noErr : OSErr(kErrMemFull);
}

void RemoveAllPluginsOfChannel(Handle channelData, PluginInstance* chain) {
  if (chain == nullptr) chain = ChannelRackHead(channelData);
  if (chain == nullptr) return;
  SetChannelRackHead(channelData, nullptr);
  while (chain != nullptr) chain = ReleaseRackPlugin(true, 0, chain, chain->synthPortId);
  if (AudioChannelData* channel = AudioChannelDataOf(channelData))
    channel->flags &= uint8_t(~kAudioDataHoldsInstrument);
}

void RemoveMarkedRackPlugins(Handle channelData) {
  if (ChannelRackHead(channelData) == nullptr) return;
  gRemove = RemoveRequest{channelData, -1};
  RunUndoableKeepLocators(RemoveMarkedOperation);
}
