// What the outputs table asks of plug-in hosting about soft-synth ports:
// whether a port still exists, and the port of the plug-in that feeds an
// output.
#pragma once
#include <cstdint>

struct SynthPort;  // a record of the soft-synth port table

// The port with the id whose flags do not match the mask, or null.
SynthPort* FindSynthPortById(int32_t id, uint32_t flagMask);
// The soft-synth port id of a plug-in instance, or -1 when it has none.
int32_t GetPluginSynthPortId(uint32_t instance);
