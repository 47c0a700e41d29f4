// Saved effect racks. No plug-in host runs in this build, so a saved rack
// holds no live plug-ins and freeing it frees only its block.
#pragma once
#include "platform/types.h"

// Frees a saved rack with what its records hold and clears the variable.
void DisposeSavedRack(Handle* rack);
