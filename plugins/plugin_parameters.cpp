// STAND-IN(plugins): parameters, programs and properties are built by their
// own change; until then no category is asked and no properties are kept.
#include "plugins/plugin_parameters.h"

void MatchPluginCategoryFromVst(PluginListEntry*, PluginInstance*) {}
OSErr AccessParameterPropertyFile(PluginInstance*, int32_t, bool) { return -43; }
