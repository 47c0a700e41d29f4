// The blocks an output channel record owns in a document: its two stored
// SysEx records (and, with plug-in hosting, its effect-slot list).
#pragma once

#include "model/output_channel.h"

// Frees the record's blocks and clears their fields.
void FreeChannelHandles(OutputChannel* record);
