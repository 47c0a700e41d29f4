// STAND-IN(plugins): the probing child is built by the folder scan's own
// change; until then no library is probed.
#include "plugins/plugin_probe.h"

#include <cstring>

#include "plugins/plugin_list.h"

OSErr ProbePluginLibrary(const char*, PluginProbeResult* result) {
  std::memset(result, 0, sizeof *result);
  result->kind = kPluginKindInvalid;
  return -50;
}
void EndPluginProbes() {}
