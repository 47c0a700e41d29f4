// What the transport asks of plug-in hosting at the end of play.
#pragma once
#include <cstdint>

// Rebuilds the soft-synth port table when it needs it (flag 1: end of play).
void RebuildSynthPortsIfNeeded(int32_t flag);
