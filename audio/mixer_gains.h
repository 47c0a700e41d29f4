// An output's mixer values handed to the engine while it runs: every node
// that plays through the output takes them at its next block. User-
// interface thread only.
#pragma once
#include <cstdint>

// Whether the running engine plays the output: it runs and the output's
// device type has an audio driver.
bool EnginePlaysOutput(int32_t outputIndex);
// The output's level and pan to its nodes (page 0), or its send to aux bus
// `page` (1-based) to the nodes of its tracks; an aux bus or the master
// takes its own level and pan into its bus node. Nothing while the engine
// does not play the output.
void PostOutputToEngine(int32_t outputIndex, int32_t page);
