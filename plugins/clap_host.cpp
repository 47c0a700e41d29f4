// STAND-IN(plugins): the CLAP host is built by its own change; until then
// no CLAP library is created.
#include "plugins/clap_host.h"

PluginInstance* CreateClapInstance(const PluginReference*, const clap_plugin_entry*, float, int32_t, int32_t, char*,
                                   PluginListEntry*, OSErr* error) {
  if (error != nullptr) *error = 77;
  return nullptr;
}
void TeardownClapPlugin(PluginInstance*) {}
