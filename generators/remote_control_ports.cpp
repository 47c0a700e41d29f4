// No remote-control entries exist in this build: nothing refers to a port.
#include "generators/remote_control_ports.h"

void RefreshRemoteControlPorts(int32_t) {}
