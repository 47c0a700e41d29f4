// STAND-IN(plugins): automation of plug-in parameters and side-chain
// inputs come later: an automated parameter reaches no instance, and no
// input pair of a rack takes a side-chain source.
#include "plugins/plugin_chain.h"

void SetPluginAutomationValue(PluginInstance*, int32_t, float, int32_t) {}
int32_t ChainSideChainSource(const PluginInstance*, int32_t, bool* preFader) {
  *preFader = false;
  return 0;
}
