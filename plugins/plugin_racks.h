// Releasing the plug-ins of racks and chains. No plug-in host runs in this
// build: racks hold no live plug-ins, so only their blocks are freed.
#pragma once
#include "platform/types.h"

// Removes the plug-ins a rack handle lists from the host and frees it.
void RemoveRackPlugins(Handle rack);
// Detaches the data's live plug-in chain and removes its plug-ins.
void ReleasePluginChain(Handle data, void* chain);
