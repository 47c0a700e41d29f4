// STAND-IN(plugins): the CLAP passes of the engine, automation of plug-in
// parameters and side-chain inputs come later: no rack holds a CLAP
// instance that needs a pass or preparation, an automated parameter
// reaches no instance, and no input pair of a rack takes a side-chain
// source.
#include "plugins/plugin_chain.h"

int32_t ClapNodePass(AudioChannelNode*, ClapPassContext*) { return 0; }
OSErr PrepareClapProcessing(PluginInstance*) { return 0; }
void SetPluginAutomationValue(PluginInstance*, int32_t, float, int32_t) {}
int32_t ChainSideChainSource(const PluginInstance*, int32_t, bool* preFader) {
  *preFader = false;
  return 0;
}
