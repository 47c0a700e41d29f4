// The track context menu.
#include "windows/track_context_menu.h"

// STAND-IN(windows): the menu is not built yet: nothing is chosen.
int16_t RunTrackContextMenu(int16_t) { return kTrackMenuDone; }
HMENU BuildTrackOutputsSubmenu() { return 0; }
