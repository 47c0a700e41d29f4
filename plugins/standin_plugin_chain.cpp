// STAND-IN(plugins): automation of plug-in parameters comes later: an
// automated parameter reaches no instance.
#include "plugins/plugin_chain.h"

void SetPluginAutomationValue(PluginInstance*, int32_t, float, int32_t) {}
