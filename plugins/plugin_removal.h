// Removing plug-ins from racks: one position (undoable or inside a step
// already recorded), every plug-in of a channel, the ones the effects
// window marked, and the shift of everything that names a rack position.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginListEntry;

// Removes the plug-in at position n of the channel's rack, inside a step
// the caller records for undo.
void RemovePluginFromChannel(Handle channelData, int32_t n);
// The same as one undoable step; 0, or -50 when the channel has no rack.
OSErr RemovePluginUndoable(Handle channelData, int32_t n);
// Detaches the rack (the channel's when chain is null) and releases every
// plug-in of it.
void RemoveAllPluginsOfChannel(Handle channelData, PluginInstance* chain);
// Removes position n of the chain and releases it; with lastUse the
// entry (the instance's list entry) counts one live instance less. The new
// head.
PluginInstance* RemoveChainPluginAndTimers(bool lastUse, PluginListEntry* entry, PluginInstance* chain, int32_t n);
// The same for the instance's own list entry; the new head.
PluginInstance* ReleaseRackPlugin(bool lastUse, int32_t n, PluginInstance* chain, int32_t synthPort);
// Unlinks and releases position n (stopping the engine first when the
// list counts no live instance of the plug-in); the new head.
PluginInstance* RemoveNthInstance(PluginInstance* chain, int32_t n, bool* closed, int32_t listIndex);
// Every plug-in of the channel's rack marked for removal, as one undoable
// step.
void RemoveMarkedRackPlugins(Handle channelData);
// Kind-3 automation events above rack position n move down by one.
void ReindexAutomationAfterRemoval(Handle automation, int32_t n);
// Lanes that show a parameter of the rack above position n move down.
void ReindexLanesAfterRemoval(Handle channelData, int32_t n);
