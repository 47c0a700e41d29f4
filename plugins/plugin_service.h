// The plug-in host's share of the user interface's service pass: the idle
// work of the plug-in editors and the main-thread calls plug-ins asked for,
// and the count of the soft-synth ports.
#pragma once
#include <cstdint>

// Every open editor's idle call (the current port kept), then the
// main-thread service of every instance.
void ServicePluginsOnMainThread();
// The number of soft-synth ports (the hidden port 254 only when asked).
int32_t CountSynthPorts(bool includeHidden);
// Inserts the plug-in a drag carried (the bytes of its pseudo name) into
// the effect chain or soft-synth port of the window kind and row it was
// dropped on, as an undoable edit.
void DropPluginData(int16_t kind, int16_t row, const uint8_t* data, int32_t size);
