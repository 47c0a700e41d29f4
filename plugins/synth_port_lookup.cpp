// No plug-in is hosted in this build: no soft-synth port exists and no
// instance has one.
#include "plugins/synth_port_lookup.h"

SynthPort* FindSynthPortById(int32_t, uint32_t) { return nullptr; }
int32_t GetPluginSynthPortId(uint32_t) { return -1; }
