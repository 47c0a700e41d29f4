// What the port table asks of the remote control: its entries name MIDI
// ports and inputs, which move when the port table is reconciled.
#pragma once
#include <cstdint>

// Re-reads the remote-control entries' port references against the port and
// input tables and, unless the program quits, redraws its window.
void RefreshRemoteControlPorts(int32_t flag);
