// The racks the undo store keeps: a rack handle (a chain snapshot whose
// every instance carries one use and one lent use of it) made from a live
// rack, the live rack given back from one, and the release of one that no
// step needs any more.
#pragma once
#include "platform/types.h"

struct PluginInstance;

// A rack handle of the chain (an empty one for no chain); 0 without memory.
Handle KeepRackForUndo(PluginInstance* chain);
// The same, with the chain taken out of play (its live uses dropped).
Handle ParkRackForUndo(PluginInstance* chain);
// The live chain of the rack handle, owned by the channel data; the handle
// is freed.
PluginInstance* RestoreRackFromUndo(Handle rack, Handle owner);
// Drops the uses the rack handle holds (an instance used nowhere else is
// released) and frees it.
void RemoveRackPlugins(Handle rack);
