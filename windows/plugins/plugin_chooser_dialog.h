// The ShellChooser dialog: the user picks one of the plug-ins a library
// holds (the members of a VST 2 shell, the descriptors of a CLAP factory).
#pragma once
#include <cstdint>

#include "plugins/plugin_screen_hooks.h"

// The index of the chosen name, or -1 when cancelled.
int32_t RunPluginChooser(const char (*names)[kPluginChooserNameLimit], int32_t count);
