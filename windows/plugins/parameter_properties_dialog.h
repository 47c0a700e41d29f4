// The dialog that edits the host-side properties of one parameter of a
// VST 2 plug-in: its range, its kind and whether the plug-in's values are
// rounded; OK stores them in the instance and its ".PPP" file.
#pragma once
#include <cstdint>

struct PluginInstance;

// The dialog for one parameter (null instance: the defaults shown, nothing
// stored); the item that ended it.
int32_t RunParameterPropertiesDialog(PluginInstance* instance, int32_t parameter);
