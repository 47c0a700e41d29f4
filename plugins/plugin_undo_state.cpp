// No plug-in host runs in this build: no editor windows, no plug-in state.
#include "plugins/plugin_undo_state.h"

void CapturePluginWindowPlacements(Handle*) {}

int32_t SavePluginStateForUndo(void*, Track*) { return 0; }

void RestorePluginStateFromUndo(Handle) {}
