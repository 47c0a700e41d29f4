// STAND-IN(plugins): no plug-in host exists yet, so racks stay empty and
// the engine never reaches these with work: a rack produces nothing, takes
// no MIDI, has no latency, channels, side-chain or CLAP instance, its gains
// are the defaults, and an automated parameter has no instance to reach.
#include "plugins/plugin_chain.h"

void ProcessPluginChain(PluginInstance*, float**, float**, int32_t, int32_t, AudioChannelNode*, uint8_t* produced) {
  if (produced != nullptr) *produced = 0;
}
void DeliverChainMidi(VstEvents*, PluginInstance*, void*, bool) {}
int32_t ClapNodePass(AudioChannelNode*, ClapPassContext*) { return 0; }
OSErr PrepareClapProcessing(PluginInstance*) { return 0; }
void SetPluginAutomationValue(PluginInstance*, int32_t, float, int32_t) {}
ChainGains ReadChainGains(const PluginInstance*) { return {1.0f / 32768.0f, 32768.0f, 256}; }
ChainChannels ReadChainChannels(const PluginInstance*) { return {0, 0, 0}; }
int32_t ChainSideChainSource(const PluginInstance*, int32_t, bool* preFader) {
  *preFader = false;
  return 0;
}
