// A song's references to its plug-ins: what becomes of an instance a rack
// snapshot lent when the snapshot goes.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

// Hands an instance a snapshot held back to the owner it was taken from
// (a channel's data); the argument is the snapshot releaser's. The
// snapshot's use of the instance ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle owner, int32_t argument);
