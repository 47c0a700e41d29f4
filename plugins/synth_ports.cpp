// No soft-synth ports exist in this build: nothing to rebuild.
#include "plugins/synth_ports.h"

void RebuildSynthPortsIfNeeded(int32_t) {}
