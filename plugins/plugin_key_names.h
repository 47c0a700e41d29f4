// The names an instrument plug-in gives its keys (for drum sets made from
// them). User-interface thread.
#pragma once
#include <vector>

#include "model/drum_set_store.h"

struct PluginInstance;
// A CLAP plug-in's names through its note-name extension, in its order,
// keys outside 0..127 left out; none for a plug-in that names no key, one
// that throws, or another format.
std::vector<DrumKeyName> ReadPluginKeyNames(PluginInstance* instance);
