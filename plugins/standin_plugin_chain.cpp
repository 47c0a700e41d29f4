// STAND-IN(plugins): the CLAP passes of the engine, automation of plug-in
// parameters, side-chain inputs and soft-synth ports come later: no rack
// holds a CLAP instance that needs a pass or preparation, an automated
// parameter reaches no instance, no input pair of a rack takes a
// side-chain source, and no track plays through a soft-synth port, which
// plays no instrument.
#include "plugins/plugin_chain.h"

int32_t ClapNodePass(AudioChannelNode*, ClapPassContext*) { return 0; }
OSErr PrepareClapProcessing(PluginInstance*) { return 0; }
void SetPluginAutomationValue(PluginInstance*, int32_t, float, int32_t) {}
SynthPort* GetCurrentTrackSynthPort() { return nullptr; }
SynthPort* FindSynthPortById(int32_t, uint32_t) { return nullptr; }
PluginInstance* SynthPortInstrument(SynthPort*) { return nullptr; }
int32_t ChainSideChainSource(const PluginInstance*, int32_t, bool* preFader) {
  *preFader = false;
  return 0;
}
