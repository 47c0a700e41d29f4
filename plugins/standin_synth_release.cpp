// STAND-IN(soft-synth ports): the port table is not kept yet, so no port
// plays an instance that is being closed.
#include "plugins/synth_ports.h"

void HideSynthPortsOfInstance(const PluginInstance*) {}
